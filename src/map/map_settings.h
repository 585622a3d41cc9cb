#pragma once
// The map's settings in section [MAP] of setting.ini. The program only reads
// them, at every opening of the map, so a change by the user takes effect
// without a restart.
#include <QString>

struct MapSettings {
    // Scheme, host and optional port of the user's own map server, such as
    // "http://mapy.example.cz:8080"; empty: the page server built into the
    // program.
    QString mapServer;
    // A Leaflet URL template of the map tiles.
    QString tileUrl;

    static const QString kDefaultTileUrl;

    // Reads both keys; a missing file, section or key gives the default.
    static MapSettings read(const QString &iniPath);

    // mapServer + "/map/index.php"; a server named without a scheme is taken
    // as plain HTTP, and a trailing '/' is dropped so the path is not doubled.
    QString mapPageUrl() const;
};
