#pragma once
// Every text of the built-in map page: its title, its notes and marks, the
// route colouring, and the refusals of a request the page's server gets.
#include "map/route_colours.h"
#include "runs/runs_texts.h"

#include <QString>

namespace maptexts
{
inline QString colourChoice()
{
    return QStringLiteral("Barva trasy");
}
inline QString colouringName(RouteColouring c)
{
    switch (c) {
    case RouteColouring::None:
        return QStringLiteral("Jednou barvou");
    case RouteColouring::Speed:
        return QStringLiteral("Podle rychlosti");
    case RouteColouring::HeartRate:
        return QStringLiteral("Podle tepu");
    }
    return {};
}
inline QString speedLegend()
{
    return QString::fromUtf8(runstext::kSpeedKmh);
}
inline QString heartRateLegend()
{
    return QString::fromUtf8(runstext::kHeartRatePerMin);
}
inline QString noHeartRate()
{
    return QStringLiteral("Běh nemá zaznamenaný tep.");
}
// The ends of the heart-rate legend by zones: the warmest zone and its
// lowest rate.
inline QString warmestZone(const QString &zone, const QString &from)
{
    return zone + QStringLiteral(" (od ") + from + QLatin1Char(')');
}

inline QString pageTitle()
{
    return QStringLiteral("Trasa běhu");
}
// The title that names the run: %1 its number, %2 its date.
inline QString runTitle(qint32 run, const QString &date)
{
    return QStringLiteral("Trasa běhu – záznam č. %1, %2").arg(run).arg(date);
}
// The tiles' owners, as OpenStreetMap asks to be credited.
inline QString osmAttribution()
{
    return QStringLiteral(
        "© <a href=\"https://www.openstreetmap.org/copyright\">přispěvatelé OpenStreetMap</a>");
}
// The map's own buttons.
inline QString zoomIn()
{
    return QStringLiteral("Přiblížit");
}
inline QString zoomOut()
{
    return QStringLiteral("Oddálit");
}
// A whole kilometre's marker: %1 the kilometre.
inline QString kmMark()
{
    return QStringLiteral("%1. km");
}
// What a click on the route shows of the nearest point, each followed by its
// value.
inline QString clickTime()
{
    return QString::fromUtf8(runstext::kTime);
}
inline QString clickDistance()
{
    return QString::fromUtf8(runstext::kDistance);
}
inline QString clickSpeed()
{
    return QStringLiteral("Rychlost");
}
inline QString clickHeartRate()
{
    return QString::fromUtf8(runstext::kHeartRate);
}
inline QString noValue()
{
    return QStringLiteral("–");
}
// The heart-rate zones' legend: the swatch below Z1.
inline QString belowZones()
{
    return QStringLiteral("Pod Z1");
}
inline QString noPoints()
{
    return QStringLiteral("Záznam nemá žádný bod se souřadnicemi.");
}
inline QString startMark()
{
    return QStringLiteral("Start");
}
inline QString finishMark()
{
    return QStringLiteral("Cíl");
}
// %1 the folder the page's scripts come from.
inline QString noLeaflet(const QString &dir)
{
    return QStringLiteral("Nelze načíst Leaflet z %1 (balíček libjs-leaflet).").arg(dir);
}

// A request's body refused, by the place of the part or item in it.
inline QString notLatLngs(int index)
{
    return QStringLiteral("Část %1 požadavku není pole latlngs[].").arg(index);
}
inline QString badlyEncoded(int index)
{
    return QStringLiteral("Položka %1 je chybně zakódovaná.").arg(index);
}
inline QString notLatLng(int index)
{
    return QStringLiteral("Položka %1 není ve tvaru new GLatLng(šířka, délka) s desetinnými čísly.")
        .arg(index);
}
inline QString outOfRange(int index)
{
    return QStringLiteral("Číslo v položce %1 je mimo rozsah.").arg(index);
}

inline QString badMapServer(const QString &iniPath)
{
    return QStringLiteral("Nastavení MapServer v oddílu [MAP] souboru %1 není platná adresa mapového serveru "
                          "(například http://mapy.example.cz:8080). Opravte ho, nebo ho smažte a mapu "
                          "zobrazí program sám.")
        .arg(iniPath);
}
} // namespace maptexts
