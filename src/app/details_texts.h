#pragma once
// The words of the run details' pictures: the profiles, the small map, the
// run's fastest stretches and the note on how its climb is counted.
#include "chart/chart_series.h"

#include <QLocale>
#include <QString>

namespace detailsview
{

// Over the three profiles against distance and over the small map.
inline constexpr char kProfilesCaption[] = "Průběh podle vzdálenosti";
inline constexpr char kMapCaption[] = "Trasa";

// In a profile's plot when the run has nothing of its quantity.
inline QString noValues(ChartQuantity q)
{
    switch (q) {
    case ChartQuantity::HeartRate:
        return QStringLiteral("Záznam nemá měření tepové frekvence.");
    case ChartQuantity::Altitude:
        return QStringLiteral("Záznam nemá nadmořskou výšku.");
    case ChartQuantity::Pace:
        return QStringLiteral("Bez tempa: v záznamu se nikde neběželo rychleji než %1 km/h.")
            .arg(kPaceMinSpeedKmh);
    case ChartQuantity::Speed:
    case ChartQuantity::Cadence:
    case ChartQuantity::Power:
        break;
    }
    return QStringLiteral("Záznam nemá žádné hodnoty této veličiny.");
}

// Under the figures: the grid's "Maximální převýšení" is the highest minus
// the lowest point, the details' "Stoupání" every climb added up.
inline constexpr char kClimbNote[] =
    "Stoupání je součet všech stoupání, „Maximální převýšení“ v seznamu je rozdíl nejvyšší a nejnižší výšky.";

// The run's fastest stretches over the distances of the personal bests.
inline constexpr char kBestsCaption[] = "Nejrychlejší úseky";
// "Nejrychlejší 5 km: 3,20–8,20 km (23:20)": the distance's name, where the
// stretch starts and ends along the route, and its time.
inline QString bestStretch(const QString &name, double fromKm, double toKm, const QString &time,
                           const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // A name is the start of the sentence's object: "půlmaraton", not "Půlmaraton".
    QString object = name;
    if (!object.isEmpty())
        object[0] = object[0].toLower();
    return QStringLiteral("Nejrychlejší %1: %2–%3 km (%4)")
        .arg(object, l.toString(fromKm, 'f', 2), l.toString(toKm, 'f', 2), time);
}
// Without any fastest stretch: the run is too short, or every stretch of
// 1 km crosses a jump of the position that no runner makes.
inline constexpr char kNoBestsShort[] = "Záznam je kratší než 1 km.";
inline constexpr char kNoBestsJumps[] = "Každý úsek 1 km obsahuje skok polohy GPS.";

} // namespace detailsview
