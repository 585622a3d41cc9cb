#pragma once
// The route page: the map window reads its own point list back with parse()
// and shows the page html() builds, which morvika-cli also writes as a
// standalone file.
#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <vector>

struct RouteColours;
struct RouteFacts;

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

    // The page that draws the route over the tiles of tileUrl (a Leaflet URL
    // template), which goes into the script as a JSON string only. The
    // coordinates are written as numbers by this function, never copied from
    // a request. Throws AppError when Leaflet's files cannot be read. With
    // colours (one per point of latLngs), the page offers "Barva trasy": one
    // colour, by speed or by heart rate, with a legend, starting with
    // colours->initial.
    // Leaflet is placed into the page, which then needs nothing else.
    // With facts (one entry per point of latLngs), the page is titled by the
    // run and its date, marks every whole kilometre, and a click on the
    // route tells the time, distance, speed and heart rate at the nearest
    // point, with numbers in `locale`.
    static QByteArray html(const std::vector<double> &latLngs, const QString &tileUrl,
                           const RouteColours *colours = nullptr, const RouteFacts *facts = nullptr,
                           const QLocale &locale = QLocale());
    // The script object that carries the facts into the page (JSON).
    static QByteArray factsData(const RouteFacts &facts, const QLocale &locale);

    // The script object that carries the colours into the page (JSON).
    static QByteArray colourData(const RouteColours &colours);

    // A file of the installed Leaflet (leaflet.js, leaflet.css); empty when it
    // cannot be read.
    static QByteArray leafletFile(const QString &name);
};
