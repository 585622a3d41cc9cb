#pragma once
// The texts of the built-in map page's route colouring.
#include "map/route_colours.h"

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
    return QStringLiteral("Rychlost [km/h]");
}
inline QString heartRateLegend()
{
    return QStringLiteral("Tep [1/min]");
}
inline QString noHeartRate()
{
    return QStringLiteral("Běh nemá zaznamenaný tep.");
}
inline QString badMapServer(const QString &iniPath)
{
    return QStringLiteral("Nastavení MapServer v oddílu [MAP] souboru %1 není platná adresa mapového serveru "
                          "(například http://mapy.example.cz:8080). Opravte ho, nebo ho smažte a mapu "
                          "zobrazí program sám.")
        .arg(iniPath);
}
} // namespace maptexts
