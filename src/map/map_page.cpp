/*
 * Turns a posted form of GLatLng items into a flat list of coordinates, and turns such a list into
 * an HTML page that draws the route with Leaflet. The list holds latitude and longitude in turn,
 * and the page's script pairs them up again. Route, colours, measured facts and labels are written
 * into the page as JavaScript constants, which the script at the end of the page reads. Text
 * crosses into the page through JSON with "</" escaped, or through HTML escaping, depending on
 * where it lands. Numbers meant for the script are written without a locale, those meant for the
 * reader with one.
 */
#include "map/map_page.h"

#include "base/app_error.h"
#include "map/map_settings.h"
#include "map/map_texts.h"
#include "map/route_colours.h"
#include "map/route_facts.h"
#include "runs/zones.h"
#include "runs/zones_texts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>
#include <charconv>
#include <string>

namespace
{

// Value 0 to 15 of one hex digit in either case, -1 for any other character, which formDecode
// takes as a broken escape.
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
    // The input's length is the upper bound for the output, so the writes through the pointer need
    // no check of their own. On failure the string keeps this length with only part of it filled,
    // so its content must not be used.
    out.resize(size_t(end - p));
    char *o = out.data();
    for (; p < end; ++p) {
        if (*p == '+') {
            *o++ = ' ';
        } else if (*p == '%') {
            // The count includes the '%' itself: "%4" at the end leaves 2 characters and fails
            // here, before the two digits are read past the end.
            if (end - p < 3)
                return false;
            // For example "%2C" gives 2 and 12, so 2 * 16 + 12 = 44, a comma.
            const int hi = hexValue(p[1]), lo = hexValue(p[2]);
            if (hi < 0 || lo < 0)
                return false;
            *o++ = char(hi * 16 + lo);
            // Passes over the two digits' worth of input; the loop's own step takes the third
            // character.
            p += 2;
        } else {
            *o++ = *p;
        }
    }
    // Cuts the room made beforehand down to what was written: "a%20b" asked for 5 bytes and keeps
    // 3.
    out.resize(size_t(o - out.data()));
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns the first position that holds no digit. A result equal to the p passed in means there
// were no digits, which is how readPlace notices a missing part.
const char *skipDigits(const char *p, const char *end)
{
    while (p < end && isDigit(*p))
        ++p;
    return p;
}

// Empty is a place left blank, which parse accepts but makes no point of. OutOfRange is well
// formed, yet its value does not fit a double, so it gets an error of its own.
enum class Place { Empty, Number, Bad, OutOfRange };

// One place of the item: an optional minus, digits, an optional fraction and
// an optional exponent, or nothing at all.
Place readPlace(const char *&p, const char *end, double &value)
{
    // Kept from before the minus, so that the conversion at the end sees the sign too.
    const char *start = p;
    if (p < end && *p == '-')
        ++p;
    const char *digits = p;
    p = skipDigits(p, end);
    // Nothing consumed is an empty place, while a minus with no digits is bad. ".5" also comes
    // back as Empty with p still at the dot, and parse then refuses it because no separator
    // follows.
    if (p == digits)
        return p == start ? Place::Empty : Place::Bad;
    if (p < end && *p == '.') {
        // Once there is a dot, at least one digit must follow: "5." is bad.
        const char *frac = ++p;
        p = skipDigits(p, end);
        if (p == frac)
            return Place::Bad;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        // Taken after the sign, so "1e+" counts as an exponent without digits.
        const char *exp = p;
        p = skipDigits(p, end);
        if (p == exp)
            return Place::Bad;
    }
    // The scan above has already fixed the extent and the form, so words that from_chars would
    // accept, such as "inf" and "nan", never reach it. "1e999" passes the scan and ends as
    // OutOfRange.
    const auto r = std::from_chars(start, p, value);
    if (r.ec == std::errc::result_out_of_range)
        return Place::OutOfRange;
    return r.ec == std::errc() && r.ptr == p ? Place::Number : Place::Bad;
}

// Moves p past the text only when it matches; on a mismatch p stays where it was. This lets parse
// chain the pieces of an item with &&.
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
    // QJsonDocument holds an array or an object but no bare string, so the string travels in an
    // array of one and the brackets are cut off: ["a"] becomes "a".
    QByteArray json = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    json = json.mid(1, json.size() - 2);
    // The HTML parser ends a script at "</script" even inside a string literal. In a JSON string
    // "\/" means the same as "/", so the value is unchanged.
    json.replace("</", "<\\/");
    return json;
}

QString htmlEscaped(const QString &s)
{
    return s.toHtmlEscaped();
}

} // namespace

// Reads a body such as "latlngs[]=new+GLatLng(50.1,+14.4)&latlngs[]=...", giving 50.1, 14.4 and so
// on. It is all or nothing: the first bad item ends the reading with an error that carries its
// number. An empty body is valid and gives an empty route.
MapPage::Parsed MapPage::parse(QByteArrayView body)
{
    Parsed result;
    const char *p = body.data();
    const char *const end = p + body.size();
    std::string name, item;
    int index = 0;
    // Drops the points read so far, so that a failed result never carries part of a route.
    auto fail = [&](const QString &text) {
        result.ok = false;
        result.latLngs.clear();
        result.error = text;
        return result;
    };
    while (p < end) {
        // The body is split at '&' before anything is decoded, so an encoded "%26" inside a value
        // does not divide it.
        const char *seg = p;
        while (p < end && *p != '&')
            ++p;
        const char *segEnd = p;
        if (p < end)
            ++p;
        // A doubled or trailing '&' is passed over and not counted, so the numbers in the errors
        // start at 1 and count only the items that hold something.
        if (seg == segEnd)
            continue;
        ++index;
        // Stops at the first '='; later ones belong to the value.
        const char *eq = seg;
        while (eq < segEnd && *eq != '=')
            ++eq;
        // The name is compared after decoding, so "latlngs%5B%5D" matches as well.
        if (!formDecode(seg, eq, name) || name != "latlngs[]")
            return fail(maptexts::notLatLngs(index));
        // An item without '=' is reported here as well; the test comes first because eq + 1 would
        // otherwise lie beyond the segment.
        if (eq == segEnd || !formDecode(eq + 1, segEnd, item))
            return fail(maptexts::badlyEncoded(index));
        const char *q = item.data();
        const char *const qEnd = q + item.size();
        double lat = 0, lon = 0;
        Place a = Place::Bad, b = Place::Bad;
        // Each step moves q on and && stops at the first mismatch, so the order spells the item
        // out from left to right. The final test refuses text after the closing bracket.
        const bool shaped = startsWith(q, qEnd, "new GLatLng(") &&
                            (a = readPlace(q, qEnd, lat)) != Place::Bad && startsWith(q, qEnd, ", ") &&
                            (b = readPlace(q, qEnd, lon)) != Place::Bad && startsWith(q, qEnd, ")") &&
                            q == qEnd;
        if (!shaped)
            return fail(maptexts::notLatLng(index));
        if (a == Place::OutOfRange || b == Place::OutOfRange)
            return fail(maptexts::outOfRange(index));
        // Both values go in or neither does: "new GLatLng(, )", or one with a single blank place,
        // is accepted and adds no point. The list's length therefore stays even.
        if (a == Place::Number && b == Place::Number) {
            result.latLngs.push_back(lat);
            result.latLngs.push_back(lon);
        }
    }
    result.ok = true;
    return result;
}

// An empty result stands both for a file that cannot be opened and for one without content; html
// treats the two alike.
QByteArray MapPage::leafletFile(const QString &name)
{
    QFile f(QDir(QLatin1String(kLeafletDir)).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Builds the object that addColouring reads as c. The script looks a mode up by name, and "none"
// has no entry of its own, which is how it knows to show the plain line.
QByteArray MapPage::colourData(const RouteColours &c)
{
    // One character a point, the level's digit or '-' for none: a run of
    // 100,000 points adds 100 kB, not a megabyte of numbers.
    auto levels = [](const std::vector<qint8> &v) {
        // The script takes the character at a point's index, so each level must be a single digit:
        // levels -1, 0 and 3 become "-03".
        QString s;
        s.reserve(qsizetype(v.size()));
        for (qint8 l : v)
            s += l < 0 ? QLatin1Char('-') : QLatin1Char(char('0' + l));
        return s;
    };
    // The legend's numbers are text to be read by people, so they follow the default locale and
    // are not parsed by the script.
    const QLocale locale;
    auto number = [&](double v, int decimals) { return locale.toString(v, 'f', decimals); };
    QJsonArray palette, breaks;
    // The order matters: the script uses a level's digit as the index into this array.
    for (const char *colour : routeLevelColours())
        palette.append(QLatin1String(colour));
    // Indexes of points that begin a new stretch: the script draws no leg from the point before to
    // such a point.
    for (quint32 b : c.breaks)
        breaks.append(qint64(b));
    // Indexed by the enum's value, so the order here must agree with it. The same words are the
    // keys of the choices and of the level data, and appear again in the script.
    static const char *const modes[] = {"none", "speed", "hr"};
    QJsonObject choices;
    for (RouteColouring m : {RouteColouring::None, RouteColouring::Speed, RouteColouring::HeartRate})
        choices.insert(QLatin1String(modes[int(m)]), maptexts::colouringName(m));
    QJsonObject o{
        {QStringLiteral("initial"), QLatin1String(modes[int(c.initial)])},
        {QStringLiteral("label"), maptexts::colourChoice()},
        {QStringLiteral("choices"), choices},
        {QStringLiteral("palette"), palette},
        {QStringLiteral("breaks"), breaks},
        {QStringLiteral("speed"), QJsonObject{{QStringLiteral("levels"), levels(c.speedLevel)},
                                              {QStringLiteral("title"), maptexts::speedLegend()},
                                              {QStringLiteral("low"), number(c.speedLow, 1)},
                                              {QStringLiteral("high"), number(c.speedHigh, 1)}}},
        {QStringLiteral("hr"),
         QJsonObject{{QStringLiteral("levels"), levels(c.hrLevel)},
                     {QStringLiteral("title"), maptexts::heartRateLegend()},
                     // By zones the ends are the coldest and the warmest zone.
                     {QStringLiteral("low"), c.hrByZones ? zonetext::zoneName(0) : number(c.hrLow, 0)},
                     {QStringLiteral("high"),
                      c.hrByZones ? maptexts::warmestZone(zonetext::zoneName(5), number(c.hrHigh, 0))
                                  : number(c.hrHigh, 0)},
                     {QStringLiteral("missing"), c.hasHeartRate ? QString() : maptexts::noHeartRate()}}},
    };
    // The key is present only when colouring goes by zones; the script draws swatches if it finds
    // it and a gradient with two ends if not.
    if (c.hrByZones) {
        // One swatch per zone, each in the colour its points are drawn with:
        // a zone is a band, not a point on a scale.
        QJsonArray swatches;
        // Zone 0 stands for below the zones and gets a swatch only when some point lies there.
        for (int zone = c.anyBelowZones ? 0 : 1; zone < zones::kZoneCount; ++zone)
            swatches.append(QJsonObject{
                {QStringLiteral("colour"), QLatin1String(routeLevelColours()[size_t(zoneLevel(zone))])},
                {QStringLiteral("label"), zone == 0 ? maptexts::belowZones()
                                                    : zonetext::zoneName(zone) + QLatin1Char(' ') +
                                                          zones::rangeText(c.zoneBounds, zone)}});
        // toObject gives a copy, so the extended object has to be put back under its key.
        QJsonObject hr = o.value(QStringLiteral("hr")).toObject();
        hr.insert(QStringLiteral("zones"), swatches);
        o.insert(QStringLiteral("hr"), hr);
    }
    QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    // Inside a script element: no text of ours may close it.
    json.replace("</", "<\\/");
    return json;
}

namespace
{

// Numbers with a fixed count of decimals, written without a locale: the
// page's script reads them.
void appendNumbers(QByteArray &out, const auto &values, int decimals)
{
    // With one decimal the values 1.5 and 2 come out as [1.5,2.0].
    out += '[';
    char buf[64];
    bool first = true;
    for (const auto v : values) {
        if (!first)
            out += ',';
        first = false;
        const auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, decimals);
        out.append(buf, r.ptr - buf);
    }
    out += ']';
}

} // namespace

// The elapsed, km, speed and hr arrays are indexed by point: the script finds the nearest point
// and reads the same index in each. The object is put together by hand so that the arrays keep
// their fixed decimals; only the labels go through QJsonDocument.
QByteArray MapPage::factsData(const RouteFacts &f, const QLocale &locale)
{
    QJsonObject labels{
        {QStringLiteral("time"), maptexts::clickTime()},
        {QStringLiteral("distance"), maptexts::clickDistance()},
        {QStringLiteral("speed"), maptexts::clickSpeed()},
        {QStringLiteral("hr"), maptexts::clickHeartRate()},
        {QStringLiteral("km"), QString::fromUtf8(runstext::kUnitKm)},
        {QStringLiteral("kmh"), QString::fromUtf8(runstext::kUnitKmh)},
        {QStringLiteral("bpm"), QLatin1Char(' ') + zonetext::bpm()},
        {QStringLiteral("none"), maptexts::noValue()},
        {QStringLiteral("kmMark"), maptexts::kmMark()},
        {QStringLiteral("decimal"), locale.decimalPoint()},
    };
    QByteArray out = "{\"labels\":";
    out += QJsonDocument(labels).toJson(QJsonDocument::Compact);
    out += ",\"elapsed\":";
    appendNumbers(out, f.elapsedS, 1);
    out += ",\"km\":";
    appendNumbers(out, f.km, 3);
    out += ",\"speed\":";
    appendNumbers(out, f.speedKmh, 1);
    out += ",\"hr\":";
    appendNumbers(out, f.hr, 0);
    out += ",\"kmMarks\":";
    // Latitude and longitude in turn, unlike the arrays above. Six decimals of a degree are about
    // 0.1 m of latitude.
    appendNumbers(out, f.kmMarks, 6);
    out += '}';
    out.replace("</", "<\\/");
    return out;
}

// Throws AppError when Leaflet's style or script cannot be read or is empty. Colours and facts may
// each be null, and the page then goes without that part. Facts must hold one entry per point,
// half as many as there are numbers in latLngs.
QByteArray MapPage::html(const std::vector<double> &latLngs, const QString &tileUrl,
                         const RouteColours *colours, const RouteFacts *facts, const QLocale &locale)
{
    // Facts of another route than this one's would be misplaced.
    if (facts && facts->km.size() * 2 != latLngs.size())
        facts = nullptr;
    // Kept apart because they go to different places: the style into the head, the script into the
    // body after the map's element.
    QByteArray head, script;
    {
        QByteArray css = leafletFile(QStringLiteral("leaflet.css"));
        QByteArray js = leafletFile(QStringLiteral("leaflet.js"));
        if (css.isEmpty() || js.isEmpty())
            throw AppError(maptexts::noLeaflet(QLatin1String(kLeafletDir)));
        // Only a string or a regular expression can hold these, where the
        // escaped form means the same.
        js.replace("</script", "<\\/script");
        css.replace("</style", "<\\/style");
        head = "<style>\n" + css + "\n</style>\n";
        script = "<script>\n" + js + "\n</script>\n";
    }

    // Leaflet shows an attribution as HTML, so the host name is escaped for that here;
    // scriptString later only makes it a valid script literal. The text for the default tiles is
    // passed on as HTML.
    QString attribution;
    if (tileUrl == MapSettings::kDefaultTileUrl)
        attribution = maptexts::osmAttribution();
    else
        attribution = htmlEscaped(QUrl(tileUrl).host());

    QByteArray out;
    // Only an estimate to save reallocations; the array still grows if it is too small.
    out.reserve(script.size() + head.size() + qsizetype(latLngs.size()) * 20 + 4096);
    out += "<!DOCTYPE html>\n<html lang=\"cs\"><head><meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>";
    out += (facts ? routeTitle(*facts, locale) : maptexts::pageTitle()).toHtmlEscaped().toUtf8();
    out += "</title>\n";
    out += head;
    out += "<style>html,body,#map{height:100%;margin:0}#map{background:#eeeee4}"
           "#empty{position:absolute;top:40%;width:100%;text-align:center;font:16px sans-serif;z-index:1000}"
           ".choice,.legend{background:#fff;padding:4px 8px;font:13px sans-serif;border-radius:4px;"
           "box-shadow:0 1px 4px rgba(0,0,0,.4)}"
           ".legend .scale{width:180px;height:10px;margin:4px 0}.legend .ends{display:flex;"
           "justify-content:space-between}"
           ".legend .zone{display:flex;align-items:center;margin:2px 0}"
           ".legend .swatch{display:inline-block;width:18px;height:12px;margin-right:6px;"
           "border:1px solid rgba(0,0,0,.3)}"
           ".endpin{width:0;height:0}"
           ".endpin:before{content:'';position:absolute;left:-6px;top:-6px;width:8px;height:8px;"
           "border:2px solid #fff;box-shadow:0 1px 3px rgba(0,0,0,.5)}"
           ".endpin.start:before{background:#1a9641;border-radius:50%}"
           ".endpin.finish:before{background:#000}"
           ".endmark{position:absolute;top:-11px;color:#fff;font:bold 12px sans-serif;padding:2px 6px;"
           "white-space:nowrap;border:2px solid #fff;box-shadow:0 1px 4px rgba(0,0,0,.5)}"
           ".endpin.start .endmark{left:8px;background:#1a9641;border-radius:10px}"
           ".endpin.finish .endmark{right:8px;background:#000;border-radius:0}"
           ".kmmark{box-sizing:border-box;background:#fff;color:#000;font:10px sans-serif;"
           "border:1px solid #333;border-radius:8px;text-align:center;line-height:14px}"
           "</style>\n</head>\n<body><div id=\"map\"></div>\n";
    // Leaflet has to come before the page's own script, which uses its L object at once, and after
    // the map element, which that script looks up.
    out += script;
    out += "<script>\nconst route = [";
    {
        // At most 24 characters and a comma per number.
        const qsizetype start = out.size();
        // The longest shortest-form double has a sign, 17 digits, a point and an exponent such as
        // e-308, 24 characters in all. The pointers are taken after the resize because it may move
        // the buffer.
        out.resize(start + qsizetype(latLngs.size()) * 25);
        char *p = out.data() + start;
        char *const end = out.data() + out.size();
        for (size_t i = 0; i < latLngs.size(); ++i) {
            if (i)
                *p++ = ',';
            // Writes the shortest text that reads back to the same double, so the route loses no
            // precision on its way to the script.
            p = std::to_chars(p, end, latLngs[i]).ptr;
        }
        // Drops the unused room, which would otherwise remain in the middle of the script.
        out.resize(p - out.constData());
    }
    out += "];\nconst tileUrl = ";
    out += scriptString(tileUrl);
    out += ";\nconst attribution = ";
    out += scriptString(attribution);
    out += ";\nconst facts = ";
    // With null the script shows no popup on a click and sets no kilometre marks.
    out += facts ? factsData(*facts, locale) : QByteArray("null");
    out += ";\nconst zoomTitles = [";
    out += scriptString(maptexts::zoomIn()) + ", " + scriptString(maptexts::zoomOut());
    out += "];\nconst colouring = ";
    out += colours ? colourData(*colours) : QByteArray("null");
    // A point's level colours the leg that ends at it. With levels "-1122" points 0 to 2 form one
    // polyline and points 2 to 4 the next, sharing point 2 so that no hole shows; a break at 3
    // starts the second at point 3 instead. The plain line is made transparent, not removed, so
    // choosing "none" can bring it back. showPoint scales longitude by the cosine of the latitude,
    // as degrees of longitude shrink away from the equator, and compares squared distances, which
    // order the same. clock turns 3725 into 1:02:05.
    out += ";\n"
           "function addColouring(map, line, pts) {\n"
           "  const c = colouring, gap = new Set(c.breaks);\n"
           "  const layer = L.featureGroup().addTo(map);\n"
           "  layer.on('click', (e) => showPoint(map, pts, e.latlng));\n"
           "  const legend = L.control({position: 'bottomright'});\n"
           "  legend.onAdd = () => L.DomUtil.create('div', 'legend');\n"
           "  legend.addTo(map);\n"
           "  const box = legend.getContainer();\n"
           "  // Consecutive legs of one colour make one polyline; a gap ends it.\n"
           "  const draw = (mode) => {\n"
           "    layer.clearLayers();\n"
           "    const s = c[mode];\n"
           "    if (!s) { line.setStyle({opacity: 1}); box.style.display = 'none'; return; }\n"
           "    line.setStyle({opacity: 0});\n"
           "    let run = null, colour = null;\n"
           "    for (let i = 1; i < pts.length; i++) {\n"
           "      const l = s.levels.charAt(i);\n"
           "      const want = l === '-' || l === '' ? '#808080' : c.palette[+l];\n"
           "      if (gap.has(i) || want !== colour) {\n"
           "        if (run) L.polyline(run, {color: colour, weight: 4, opacity: 1}).addTo(layer);\n"
           "        run = gap.has(i) ? [pts[i]] : [pts[i - 1], pts[i]];\n"
           "        colour = want;\n"
           "      } else run.push(pts[i]);\n"
           "    }\n"
           "    if (run && run.length > 1) L.polyline(run, {color: colour, weight: 4, opacity: "
           "1}).addTo(layer);\n"
           "    box.style.display = '';\n"
           "    box.textContent = '';\n"
           "    const title = L.DomUtil.create('div', 'title', box);\n"
           "    title.textContent = s.missing || s.title;\n"
           "    if (s.missing) return;\n"
           "    if (s.zones) {\n"
           "      for (const z of s.zones) {\n"
           "        const row = L.DomUtil.create('div', 'zone', box);\n"
           "        const swatch = L.DomUtil.create('span', 'swatch', row);\n"
           "        swatch.style.background = z.colour;\n"
           "        L.DomUtil.create('span', '', row).textContent = z.label;\n"
           "      }\n"
           "      return;\n"
           "    }\n"
           "    const scale = L.DomUtil.create('div', 'scale', box);\n"
           "    scale.style.background = 'linear-gradient(to right,' + c.palette.join(',') + ')';\n"
           "    const ends = L.DomUtil.create('div', 'ends', box);\n"
           "    L.DomUtil.create('span', '', ends).textContent = s.low;\n"
           "    L.DomUtil.create('span', '', ends).textContent = s.high;\n"
           "  };\n"
           "  const choice = L.control({position: 'topright'});\n"
           "  choice.onAdd = () => {\n"
           "    const div = L.DomUtil.create('div', 'choice');\n"
           "    const label = L.DomUtil.create('label', '', div);\n"
           "    label.textContent = c.label + ' ';\n"
           "    const select = L.DomUtil.create('select', '', label);\n"
           "    select.id = 'colouring';\n"
           "    for (const m of ['none', 'speed', 'hr']) {\n"
           "      const o = L.DomUtil.create('option', '', select);\n"
           "      o.value = m;\n"
           "      o.textContent = c.choices[m];\n"
           "    }\n"
           "    select.value = c.initial;\n"
           "    L.DomEvent.disableClickPropagation(div);\n"
           "    select.addEventListener('change', () => draw(select.value));\n"
           "    return div;\n"
           "  };\n"
           "  choice.addTo(map);\n"
           "  draw(c.initial);\n"
           "}\n"
           "function clock(s) {\n"
           "  s = Math.round(s);\n"
           "  const h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60, r = s % 60;\n"
           "  return h + ':' + String(m).padStart(2, '0') + ':' + String(r).padStart(2, '0');\n"
           "}\n"
           "function number(v, decimals) {\n"
           "  return v.toFixed(decimals).replace('.', facts.labels.decimal);\n"
           "}\n"
           "// The point of the route nearest to where it was clicked, and what was\n"
           "// measured there.\n"
           "function showPoint(map, pts, at) {\n"
           "  if (!facts) return;\n"
           "  const k = Math.cos(at.lat * Math.PI / 180);\n"
           "  let best = 0, bestD = Infinity;\n"
           "  for (let i = 0; i < pts.length; i++) {\n"
           "    const dy = pts[i][0] - at.lat, dx = (pts[i][1] - at.lng) * k;\n"
           "    const d = dx * dx + dy * dy;\n"
           "    if (d < bestD) { bestD = d; best = i; }\n"
           "  }\n"
           "  const l = facts.labels, hr = facts.hr[best];\n"
           "  const rows = [[l.time, clock(facts.elapsed[best])],\n"
           "                [l.distance, number(facts.km[best], 2) + l.km],\n"
           "                [l.speed, number(facts.speed[best], 1) + l.kmh],\n"
           "                [l.hr, hr > 0 ? hr + l.bpm : l.none]];\n"
           "  const div = document.createElement('div');\n"
           "  div.className = 'point';\n"
           "  for (const [name, value] of rows) {\n"
           "    const row = document.createElement('div');\n"
           "    row.textContent = name + ': ' + value;\n"
           "    div.appendChild(row);\n"
           "  }\n"
           "  L.popup().setLatLng(pts[best]).setContent(div).openOn(map);\n"
           "}\n"
           "(function () {\n"
           "  const map = L.map('map', {zoomControl: false});\n"
           "  L.control.zoom({zoomInTitle: zoomTitles[0], zoomOutTitle: zoomTitles[1]}).addTo(map);\n"
           "  // Leaflet's own credit, without its English tooltip.\n"
           "  map.attributionControl.setPrefix('<a href=\"https://leafletjs.com\">Leaflet</a>');\n"
           "  L.tileLayer(tileUrl, {maxZoom: 19, attribution: attribution}).addTo(map);\n"
           "  L.control.scale({imperial: false}).addTo(map);\n"
           "  const pts = [];\n"
           "  for (let i = 0; i + 1 < route.length; i += 2) pts.push([route[i], route[i + 1]]);\n"
           "  if (pts.length === 0) {\n"
           "    map.setView([49.8, 15.5], 7);\n"
           "    const note = document.createElement('div');\n"
           "    note.id = 'empty';\n"
           "    note.textContent = ";
    out += scriptString(maptexts::noPoints());
    // A route without points ends here with only the map and the note, so the code below can rely
    // on pts[0]. The line must exist before addColouring, which changes its style. The marks come
    // as pairs, so index 4 is kilometre 4 / 2 + 1 = 3.
    out += ";\n"
           "    document.body.appendChild(note);\n"
           "    return;\n"
           "  }\n"
           "  const line = L.polyline(pts, {color: '#d7191c', weight: 4, opacity: 1}).addTo(map);\n"
           "  line.on('click', (e) => showPoint(map, pts, e.latlng));\n"
           "  if (colouring) addColouring(map, line, pts);\n"
           "  // A small numbered mark at every whole kilometre.\n"
           "  if (facts) {\n"
           "    const m = facts.kmMarks;\n"
           "    for (let i = 0; i + 1 < m.length; i += 2) {\n"
           "      const km = i / 2 + 1;\n"
           "      // Centred on the route, room for three digits.\n"
           "      L.marker([m[i], m[i + 1]], {icon: L.divIcon({className: 'kmmark', html: String(km),\n"
           "          iconSize: [22, 16]}), keyboard: false}).bindTooltip(facts.labels.kmMark.replace('%1', "
           "km))\n"
           "          .addTo(map);\n"
           "    }\n"
           "  }\n"
           "  // Start and finish told apart by shape, colour and word, also where\n"
           "  // the route ends where it began.\n"
           "  // The start's label stands right of its round dot, the finish's left of\n"
           "  // its square one.\n"
           "  const end = (at, kind, text) => L.marker(at, {icon: L.divIcon({className: 'endpin ' + kind,\n"
           "      html: '<span class=\"endmark\">' + text + '</span>', iconSize: [0, 0]}),\n"
           "      zIndexOffset: kind === 'start' ? 1000 : 900, keyboard: false}).addTo(map);\n"
           "  end(pts[0], 'start', ";
    // This word becomes part of the icon's HTML, whereas the note above is set as plain text.
    out += scriptString(maptexts::startMark());
    out += ");\n"
           "  end(pts[pts.length - 1], 'finish', ";
    out += scriptString(maptexts::finishMark());
    // A single point has bounds of no size to fit, so the map is centred on it at a fixed zoom.
    // Both end marks then share the place, with the start's drawn on top by its higher offset.
    out += ");\n"
           "  if (pts.length > 1) map.fitBounds(line.getBounds(), {padding: [24, 24]});\n"
           "  else map.setView(pts[0], 16);\n"
           "})();\n"
           "</script>\n</body></html>\n";
    return out;
}
