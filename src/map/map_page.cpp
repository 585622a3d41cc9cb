#include "map/map_page.h"

#include "base/app_error.h"
#include "map/map_settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <charconv>
#include <string>

namespace
{

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Form decoding ('+' is a space, %XX a byte); false for a broken escape.
// Decoded text is never longer, so it is written through a pointer into room
// made beforehand: a long run has hundreds of thousands of items.
bool formDecode(const char *p, const char *end, std::string &out)
{
    out.resize(size_t(end - p));
    char *o = out.data();
    for (; p < end; ++p) {
        if (*p == '+') {
            *o++ = ' ';
        } else if (*p == '%') {
            if (end - p < 3)
                return false;
            const int hi = hexValue(p[1]), lo = hexValue(p[2]);
            if (hi < 0 || lo < 0)
                return false;
            *o++ = char(hi * 16 + lo);
            p += 2;
        } else {
            *o++ = *p;
        }
    }
    out.resize(size_t(o - out.data()));
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char *skipDigits(const char *p, const char *end)
{
    while (p < end && isDigit(*p))
        ++p;
    return p;
}

enum class Place { Empty, Number, Bad, OutOfRange };

// One place of the item: an optional minus, digits, an optional fraction and
// an optional exponent, or nothing at all.
Place readPlace(const char *&p, const char *end, double &value)
{
    const char *start = p;
    if (p < end && *p == '-')
        ++p;
    const char *digits = p;
    p = skipDigits(p, end);
    if (p == digits)
        return p == start ? Place::Empty : Place::Bad;
    if (p < end && *p == '.') {
        const char *frac = ++p;
        p = skipDigits(p, end);
        if (p == frac)
            return Place::Bad;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        const char *exp = p;
        p = skipDigits(p, end);
        if (p == exp)
            return Place::Bad;
    }
    const auto r = std::from_chars(start, p, value);
    if (r.ec == std::errc::result_out_of_range)
        return Place::OutOfRange;
    return r.ec == std::errc() && r.ptr == p ? Place::Number : Place::Bad;
}

bool startsWith(const char *&p, const char *end, std::string_view s)
{
    if (size_t(end - p) < s.size() || std::string_view(p, s.size()) != s)
        return false;
    p += s.size();
    return true;
}

// A JSON string literal that is also safe inside a <script> element.
QByteArray scriptString(const QString &s)
{
    QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    json = json.mid(1, json.size() - 2);
    json.replace("</", "<\\/");
    return json;
}

QString htmlEscaped(const QString &s)
{
    return s.toHtmlEscaped();
}

} // namespace

MapPage::Parsed MapPage::parse(QByteArrayView body)
{
    Parsed result;
    const char *p = body.data();
    const char *const end = p + body.size();
    std::string name, item;
    int index = 0;
    auto fail = [&](const QString &text) {
        result.ok = false;
        result.latLngs.clear();
        result.error = text;
        return result;
    };
    while (p < end) {
        const char *seg = p;
        while (p < end && *p != '&')
            ++p;
        const char *segEnd = p;
        if (p < end)
            ++p;
        if (seg == segEnd)
            continue;
        ++index;
        const char *eq = seg;
        while (eq < segEnd && *eq != '=')
            ++eq;
        if (!formDecode(seg, eq, name) || name != "latlngs[]")
            return fail(QStringLiteral("Část %1 požadavku není pole latlngs[].").arg(index));
        if (eq == segEnd || !formDecode(eq + 1, segEnd, item))
            return fail(QStringLiteral("Položka %1 je chybně zakódovaná.").arg(index));
        const char *q = item.data();
        const char *const qEnd = q + item.size();
        double lat = 0, lon = 0;
        Place a = Place::Bad, b = Place::Bad;
        const bool shaped = startsWith(q, qEnd, "new GLatLng(") &&
                            (a = readPlace(q, qEnd, lat)) != Place::Bad && startsWith(q, qEnd, ", ") &&
                            (b = readPlace(q, qEnd, lon)) != Place::Bad && startsWith(q, qEnd, ")") &&
                            q == qEnd;
        if (!shaped)
            return fail(QStringLiteral("Položka %1 není ve tvaru new GLatLng(šířka, délka) s desetinnými "
                                       "čísly.")
                            .arg(index));
        if (a == Place::OutOfRange || b == Place::OutOfRange)
            return fail(QStringLiteral("Číslo v položce %1 je mimo rozsah.").arg(index));
        if (a == Place::Number && b == Place::Number) {
            result.latLngs.push_back(lat);
            result.latLngs.push_back(lon);
        }
    }
    result.ok = true;
    return result;
}

QByteArray MapPage::leafletFile(const QString &name)
{
    QFile f(QDir(QLatin1String(kLeafletDir)).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray MapPage::messagePage(const QString &title, const QString &text)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"cs\"><head><meta charset=\"utf-8\"><title>%1</title>"
                          "</head>\n<body><h1>%1</h1>\n<p>%2</p></body></html>\n")
        .arg(htmlEscaped(title), htmlEscaped(text))
        .toUtf8();
}

QByteArray MapPage::html(const std::vector<double> &latLngs, const QString &tileUrl, Leaflet leaflet)
{
    QByteArray head, script;
    if (leaflet == Leaflet::Served) {
        head = "<link rel=\"stylesheet\" href=\"/leaflet/leaflet.css\">\n";
        script = "<script src=\"/leaflet/leaflet.js\"></script>\n";
    } else {
        QByteArray css = leafletFile(QStringLiteral("leaflet.css"));
        QByteArray js = leafletFile(QStringLiteral("leaflet.js"));
        if (css.isEmpty() || js.isEmpty())
            throw AppError(QStringLiteral("Nelze načíst Leaflet z %1 (balíček libjs-leaflet).")
                               .arg(QLatin1String(kLeafletDir)));
        // Only a string or a regular expression can hold these, where the
        // escaped form means the same.
        js.replace("</script", "<\\/script");
        css.replace("</style", "<\\/style");
        head = "<style>\n" + css + "\n</style>\n";
        script = "<script>\n" + js + "\n</script>\n";
    }

    QString attribution;
    if (tileUrl == MapSettings::kDefaultTileUrl)
        attribution = QStringLiteral(
            "&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> contributors");
    else
        attribution = htmlEscaped(QUrl(tileUrl).host());

    QByteArray out;
    out.reserve(script.size() + head.size() + qsizetype(latLngs.size()) * 20 + 4096);
    out += "<!DOCTYPE html>\n<html lang=\"cs\"><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Trasa běhu</title>\n";
    out += head;
    out += "<style>html,body,#map{height:100%;margin:0}#map{background:#eeeee4}"
           "#empty{position:absolute;top:40%;width:100%;text-align:center;font:16px sans-serif;z-index:1000}"
           "</style>\n</head>\n<body><div id=\"map\"></div>\n";
    out += script;
    out += "<script>\nconst route = [";
    {
        // At most 24 characters and a comma per number.
        const qsizetype start = out.size();
        out.resize(start + qsizetype(latLngs.size()) * 25);
        char *p = out.data() + start;
        char *const end = out.data() + out.size();
        for (size_t i = 0; i < latLngs.size(); ++i) {
            if (i)
                *p++ = ',';
            p = std::to_chars(p, end, latLngs[i]).ptr;
        }
        out.resize(p - out.constData());
    }
    out += "];\nconst tileUrl = ";
    out += scriptString(tileUrl);
    out += ";\nconst attribution = ";
    out += scriptString(attribution);
    out += ";\n"
           "(function () {\n"
           "  const map = L.map('map');\n"
           "  L.tileLayer(tileUrl, {maxZoom: 19, attribution: attribution}).addTo(map);\n"
           "  L.control.scale({imperial: false}).addTo(map);\n"
           "  const pts = [];\n"
           "  for (let i = 0; i + 1 < route.length; i += 2) pts.push([route[i], route[i + 1]]);\n"
           "  if (pts.length === 0) {\n"
           "    map.setView([49.8, 15.5], 7);\n"
           "    const note = document.createElement('div');\n"
           "    note.id = 'empty';\n"
           "    note.textContent = 'Záznam nemá žádný bod se souřadnicemi.';\n"
           "    document.body.appendChild(note);\n"
           "    return;\n"
           "  }\n"
           "  const line = L.polyline(pts, {color: '#d7191c', weight: 4, opacity: 1}).addTo(map);\n"
           "  const mark = (at, fill, title) => L.circleMarker(at, {radius: 8, color: '#ffffff', weight: 2,\n"
           "      fillColor: fill, fillOpacity: 1}).bindTooltip(title).addTo(map);\n"
           "  mark(pts[0], '#1a9641', 'Start');\n"
           "  mark(pts[pts.length - 1], '#000000', 'Cíl');\n"
           "  if (pts.length > 1) map.fitBounds(line.getBounds(), {padding: [24, 24]});\n"
           "  else map.setView(pts[0], 16);\n"
           "})();\n"
           "</script>\n</body></html>\n";
    return out;
}
