#pragma once
// What the map window sends: the coordinate texts of a run's points, one
// "new GLatLng(lat, lon)" item per point, and the form-encoded POST body that
// carries them to the map page.
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace mapreq
{

// The page every map server answers, after the MapServer address.
inline constexpr const char *kMapPagePath = "/map/index.php";
// The one extra header line the browser is asked to send, CR LF included.
inline constexpr const char *kContentTypeHeaderLine = "Content-type: application/x-www-form-urlencoded\r\n";

// A latitude or longitude as the map page expects it: the shortest text with
// at most 15 significant digits, fixed notation from 0.00001 up to 15 integer
// digits and "1.2E-6" style outside that range, written with the locale's
// decimal separator and then with the first comma turned into a point, so
// that a comma locale and a point locale send the same text. No value gives
// an empty text.
QString coordinateText(std::optional<double> value, const QLocale &locale);
// The same with the locale's decimal separator looked up once for many.
QString coordinateText(std::optional<double> value, const QString &decimalPoint);

// "new GLatLng(<lat>, <lon>)".
QString pointItem(const QString &latText, const QString &lonText);

// The items of a route's points: latitude, longitude, latitude, … in point
// order, one item per pair.
QStringList pointList(std::span<const double> latLngs, const QLocale &locale);

// One item form-encoded: letters, digits and ! $ ' ( ) * - . _ @ pass as they
// are, a space becomes '+', every other byte %XX with upper-case digits.
QByteArray formEncode(const QString &item);

// "latlngs[]=" + the encoded item + "&" for every item, nothing else.
QByteArray requestBody(const QStringList &items);

} // namespace mapreq
