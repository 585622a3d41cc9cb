#pragma once
// The route page: what the built-in map page server reads from a request and
// the page it answers with, which morvika-cli also writes as a standalone file.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

class MapPage
{
  public:
    // Where Debian's libjs-leaflet installs Leaflet.
    static constexpr const char *kLeafletDir = "/usr/share/javascript/leaflet";

    struct Parsed {
        bool ok = false;
        // Latitude, longitude, latitude, … of the points that have both
        // coordinates, in request order.
        std::vector<double> latLngs;
        QString error; // a short Czech sentence when not ok
    };
    // Reads a form body of repeated latlngs[] fields, each, once decoded,
    // exactly "new GLatLng(A, B)" with A and B decimal numbers or empty. An
    // item with an empty place is left out; anything else fails with a text
    // that names the item by its number and never repeats the request's text.
    static Parsed parse(QByteArrayView body);

    enum class Leaflet {
        Served, // linked from /leaflet/ on the same server
        Inline, // placed into the page, for a file that stands alone
    };
    // The page that draws the route over the tiles of tileUrl (a Leaflet URL
    // template). The coordinates are written as numbers by this function,
    // never copied from a request. Throws AppError when Leaflet is inlined
    // and its files cannot be read.
    static QByteArray html(const std::vector<double> &latLngs, const QString &tileUrl, Leaflet leaflet);

    // A short Czech page with a title and one sentence, for error answers.
    static QByteArray messagePage(const QString &title, const QString &text);

    // A file of the installed Leaflet (leaflet.js, leaflet.css); empty when it
    // cannot be read.
    static QByteArray leafletFile(const QString &name);
};
