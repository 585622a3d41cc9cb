#pragma once
// Every text the comparison chart shows, in one place.
#include "chart/chart_series.h"
#include "runs/runs_texts.h"

#include <QString>

namespace charttexts
{
// The choices under the chart, in the order of the enums.
inline QString quantityName(ChartQuantity q)
{
    switch (q) {
    case ChartQuantity::Speed:
        return QString::fromUtf8(runstext::kSpeedKmh);
    case ChartQuantity::Pace:
        return QStringLiteral("Tempo [min/km]");
    case ChartQuantity::HeartRate:
        return QString::fromUtf8(runstext::kHeartRatePerMin);
    case ChartQuantity::Altitude:
        return QStringLiteral("Nadmořská výška [m]");
    case ChartQuantity::Cadence:
        return QStringLiteral("Kadence [kroky/min]");
    case ChartQuantity::Power:
        return QStringLiteral("Výkon [W]");
    }
    return {};
}
inline QString axisName(ChartAxisX a)
{
    return QString::fromUtf8(a == ChartAxisX::Time ? runstext::kTime : runstext::kDistanceKm);
}
inline QString quantityLabel()
{
    return QStringLiteral("Veličina:");
}
inline QString axisLabel()
{
    return QStringLiteral("Osa X:");
}

// The chart's own title and axis titles.
inline QString title(ChartQuantity q, ChartAxisX a)
{
    const bool time = a == ChartAxisX::Time;
    switch (q) {
    case ChartQuantity::Speed:
        return time ? QStringLiteral("Časový záznam rychlosti pohybu")
                    : QStringLiteral("Rychlost pohybu podle vzdálenosti");
    case ChartQuantity::Pace:
        return time ? QStringLiteral("Časový záznam tempa") : QStringLiteral("Tempo podle vzdálenosti");
    case ChartQuantity::HeartRate:
        return time ? QStringLiteral("Časový záznam tepu") : QStringLiteral("Tep podle vzdálenosti");
    case ChartQuantity::Altitude:
        return time ? QStringLiteral("Časový záznam nadmořské výšky")
                    : QStringLiteral("Nadmořská výška podle vzdálenosti");
    case ChartQuantity::Cadence:
        return time ? QStringLiteral("Časový záznam kadence") : QStringLiteral("Kadence podle vzdálenosti");
    case ChartQuantity::Power:
        return time ? QStringLiteral("Časový záznam výkonu") : QStringLiteral("Výkon podle vzdálenosti");
    }
    return {};
}
inline QString xTitle(ChartAxisX a)
{
    return a == ChartAxisX::Time ? QStringLiteral("Čas záznamu") : QString::fromUtf8(runstext::kDistanceKm);
}
// In the empty plot area when no point has a value of the quantity.
inline QString noValues(ChartQuantity q)
{
    switch (q) {
    case ChartQuantity::Pace:
        return QStringLiteral("Bez tempa: v zobrazených bězích se nikde neběželo rychleji než %1 km/h.")
            .arg(kPaceMinSpeedKmh);
    case ChartQuantity::HeartRate:
        return QStringLiteral("Bez tepu: zobrazené běhy nemají žádné měření tepové frekvence.");
    case ChartQuantity::Cadence:
        return QStringLiteral("Bez kadence: zobrazené běhy nemají žádné měření kadence.");
    case ChartQuantity::Power:
        return QStringLiteral("Bez výkonu: zobrazené běhy nemají žádné měření výkonu.");
    case ChartQuantity::Speed:
    case ChartQuantity::Altitude:
        break;
    }
    return QStringLiteral("Zobrazené běhy nemají žádné hodnoty této veličiny.");
}
inline QString yTitle(ChartQuantity q)
{
    // The choice's name, but speed is named in full as the chart always had it.
    return q == ChartQuantity::Speed ? QStringLiteral("Rychlost pohybu [km/h]") : quantityName(q);
}

// A run in the legend and over the hovered point: its number and the date
// of its first point, as the run list shows them.
inline QString runName(qint32 run, const QString &date)
{
    return QStringLiteral("%1 – %2").arg(run).arg(date);
}
// After the name of a run that has nothing to draw for the quantity.
inline QString noData()
{
    return QStringLiteral("(bez dat)");
}
// The check box under the chart that shows or hides the legend.
inline QString legendToggle()
{
    return QStringLiteral("Legenda");
}
// One line of the hover text: the choice's name and the value.
inline QString hoverLine(const QString &name, const QString &value)
{
    return QStringLiteral("%1: %2").arg(name, value);
}
} // namespace charttexts
