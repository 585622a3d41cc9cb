/*
 * Builds the map's settings from the [MAP] section, then the map page's address from them.
 */
#include "map/map_settings.h"

#include "base/ini_file.h"
#include "map/map_request.h"

const QString MapSettings::kDefaultTileUrl = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");

MapSettings MapSettings::read(const QString &iniPath)
{
    const IniFile ini(iniPath);
    MapSettings s;
    s.mapServer = ini.readString(QStringLiteral("MAP"), QStringLiteral("MapServer")).trimmed();
    s.tileUrl = ini.readString(QStringLiteral("MAP"), QStringLiteral("TileUrl")).trimmed();
    // Trimming comes first, so a value of blanks only also gets the default.
    if (s.tileUrl.isEmpty())
        s.tileUrl = kDefaultTileUrl;
    return s;
}

QString MapSettings::mapPageUrl() const
{
    QString base = mapServer;
    if (!base.contains(QLatin1String("://")))
        base.prepend(QLatin1String("http://"));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1String(mapreq::kMapPagePath);
}
