// The route page that morvika-cli map writes and the map window shows.
#include "map/map_page.h"
#include "map/route_colours.h"
#include "map/route_facts.h"
#include "track_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QSet>
#include <gtest/gtest.h>

namespace
{

// A TileUrl reaches the script only as a JSON string: quotes, a line break
// and an end of the script element stay inside it.
TEST(MapPage, PageWritesTheSettingsAsScriptStrings)
{
    // The second URL has a single quote, which may stay as it is because the script string is in
    // double quotes. Its line break becomes \n, and "</" gets a backslash whatever the case of the
    // tag name, while the opening tag is left alone.
    const struct {
        QString tileUrl;
        const char *script;
    } cases[] = {
        {QStringLiteral("http://t.example/</script>{z}/{x}/{y}\""),
         "const tileUrl = \"http://t.example/<\\/script>{z}/{x}/{y}\\\"\";"},
        {QStringLiteral("x';alert(1);//\n</SCRIPT><script>alert(2)</script>"),
         "const tileUrl = \"x';alert(1);//\\n<\\/SCRIPT><script>alert(2)<\\/script>\";"},
    };
    for (const auto &c : cases) {
        const QByteArray html = MapPage::html({49.5, 16.25}, c.tileUrl);
        // The escaped form is matched as it stands in the HTML, before a script engine would read
        // it.
        EXPECT_TRUE(html.contains(c.script)) << c.script;
        // Two script elements, Leaflet's and the route's, and no third end.
        EXPECT_EQ(html.toLower().count("</script"), 2) << c.script;
    }
    const QByteArray html =
        MapPage::html({49.5, 16.25}, QStringLiteral("http://t.example/</script>{z}/{x}/{y}\""));
    // For a tile server other than OpenStreetMap the credit is the host name taken from the tile
    // URL.
    EXPECT_TRUE(html.contains("const attribution = \"t.example\";"));
    EXPECT_TRUE(html.contains("const route = [49.5,16.25];"));
    EXPECT_TRUE(html.contains("L.control.scale"));
    EXPECT_TRUE(html.contains("L.polyline"));
}

TEST(MapPage, StandalonePageHoldsLeaflet)
{
    // With just the route and the tile URL given, Leaflet is written into the page, so the file
    // needs no server beside it.
    const QByteArray html = MapPage::html({49.5, 16.25, 49.6, 16.3},
                                          QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
    EXPECT_FALSE(html.contains("src=\"/leaflet"));
    EXPECT_FALSE(html.contains("href=\"/leaflet"));
    EXPECT_TRUE(html.contains(MapPage::leafletFile(QStringLiteral("leaflet.css"))));
    // The tiles' owners are credited in Czech, and no English is left in the
    // map's own buttons and credit.
    EXPECT_TRUE(html.contains("\"© <a href=\\\"https://www.openstreetmap.org/copyright\\\">přispěvatelé "
                              "OpenStreetMap<\\/a>\""))
        << html.mid(html.indexOf("const attribution")).left(200).constData();
    // The search for the English word is confined to the line of this constant, because the page
    // also holds Leaflet's own text.
    const QByteArray attribution = html.mid(html.indexOf("const attribution"));
    EXPECT_FALSE(attribution.left(attribution.indexOf('\n')).contains("contributors"));
    EXPECT_TRUE(html.contains("zoomInTitle: zoomTitles[0]"));
    EXPECT_TRUE(html.contains("const zoomTitles = [\"Přiblížit\", \"Oddálit\"];"));
    EXPECT_TRUE(html.contains("setPrefix("));
    EXPECT_TRUE(html.contains("const route = [49.5,16.25,49.6,16.3];"));
}

namespace
{

// Three points 700 m apart northwards, a minute each, with heart rates of
// 0 (none), 150 and 180.
std::vector<TrackPoint> threePoints()
{
    std::vector<TrackPoint> pts;
    for (int i = 0; i < 3; ++i) {
        // One degree of latitude is taken as 111.195 km, so adding 0.7 / 111.195 degrees moves a
        // point 700 m north. The fixed longitude keeps the distances easy to work out.
        TrackPoint p =
            testsupport::trackPoint(i + 1, 5, QDate(2024, 5, 1), QTime(7, i), 49.0 + i * 0.7 / 111.195, 16.0);
        p.speed = 10.0 + i;
        // For i = 1 this gives 150 + 0 and for i = 2 it gives 150 + 30.
        p.hr = i == 0 ? 0 : 150 + 30 * (i - 1);
        pts.push_back(p);
    }
    return pts;
}

// The JSON object the page's script gets as `name`.
QJsonObject scriptObject(const QByteArray &html, const char *name)
{
    // Takes the text between "const name = " and the end of the statement. A constant that is
    // missing or null gives an empty object, so callers can test isEmpty().
    const QByteArray start = QByteArray("const ") + name + " = ";
    const qsizetype from = html.indexOf(start);
    if (from < 0)
        return {};
    // JSON cannot contain this pair: a semicolon occurs only within a string, where a line break
    // has to be escaped. The first match is therefore the end of the statement.
    const qsizetype end = html.indexOf(";\n", from);
    QByteArray json = html.mid(from + start.size(), end - from - start.size());
    json.replace("<\\/", "</");
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(RouteFacts, TimesDistancesAndWholeKilometres)
{
    const std::vector<TrackPoint> pts = threePoints();
    // Times and distances run on from the first point, so both start at 0 and are not lengths of
    // single legs.
    const RouteFacts f = routeFacts(pts);
    EXPECT_EQ(f.run, 5);
    EXPECT_EQ(f.date, QDate(2024, 5, 1));
    EXPECT_EQ(f.elapsedS, (std::vector<double>{0, 60, 120}));
    ASSERT_EQ(f.km.size(), 3u);
    // The tolerance doubles for the second distance, as a small difference in the Earth radius
    // used adds up over the legs.
    EXPECT_NEAR(f.km[1], 0.7, 0.002);
    EXPECT_NEAR(f.km[2], 1.4, 0.004);
    EXPECT_EQ(f.hr, (std::vector<int>{0, 150, 180}));
    EXPECT_EQ(f.speedKmh, (std::vector<double>{10, 11, 12}));
    // Km 1 falls on the second leg, 3/7 of the way along it.
    ASSERT_EQ(f.kmMarks.size(), 2u);
    // Marks are stored flat as latitude, longitude, so two values are one mark. Km 1 lies 0.3 km
    // into a leg of 0.7 km, at about 49.00899 degrees; 1.4 km has no second whole kilometre.
    EXPECT_NEAR(f.kmMarks[0], 49.0 + 1.0 / 111.195, 1e-4);
    EXPECT_NEAR(f.kmMarks[1], 16.0, 1e-9);
    // An empty route has to give empty facts instead of reading a first point.
    EXPECT_TRUE(routeFacts({}).km.empty());
}

TEST(MapPage, NamesTheRunMarksStartFinishAndKilometresAndTellsAClickedPoint)
{
    const std::vector<TrackPoint> pts = threePoints();
    // Flat latitude, longitude pairs, in the order of the points. The facts are matched to the
    // route by position, so both must come from the same points.
    std::vector<double> latLngs;
    for (const TrackPoint &p : pts)
        latLngs.insert(latLngs.end(), {p.lat, p.lon});
    const RouteFacts facts = routeFacts(pts);
    // The locale is fixed so that the date and the decimal comma do not depend on the machine
    // running the test.
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    const QByteArray html = MapPage::html(
        latLngs, QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"), nullptr, &facts, cs);
    EXPECT_TRUE(html.contains("<title>Trasa běhu – záznam č. 5, 01.05.2024</title>"));
    // The same title is available without building a page, and the two must agree.
    EXPECT_EQ(routeTitle(facts, cs), QStringLiteral("Trasa běhu – záznam č. 5, 01.05.2024"));

    // Start and finish: each its own shape and colour, and its word.
    EXPECT_TRUE(html.contains(".endpin.start:before{background:#1a9641;border-radius:50%}"));
    EXPECT_TRUE(html.contains(".endpin.finish:before{background:#000}"));
    EXPECT_TRUE(html.contains("end(pts[0], 'start', \"Start\");"));
    EXPECT_TRUE(html.contains("end(pts[pts.length - 1], 'finish', \"Cíl\");"));

    // The data a click and the kilometre marks read, in Czech words and the
    // locale's decimal comma.
    const QJsonObject f = scriptObject(html, "facts");
    // Stops here if the constant is missing, as the lookups below would otherwise fail one after
    // another with no hint of the cause.
    ASSERT_FALSE(f.isEmpty());
    EXPECT_EQ(f.value("elapsed").toArray(), (QJsonArray{0, 60, 120}));
    EXPECT_EQ(f.value("hr").toArray(), (QJsonArray{0, 150, 180}));
    EXPECT_EQ(f.value("speed").toArray(), (QJsonArray{10, 11, 12}));
    // Counts are enough here, since the distances themselves are not round numbers and are
    // compared with a tolerance in the RouteFacts test.
    EXPECT_EQ(f.value("km").toArray().size(), 3);
    EXPECT_EQ(f.value("kmMarks").toArray().size(), 2);
    const QJsonObject labels = f.value("labels").toObject();
    EXPECT_EQ(labels.value("time").toString(), QStringLiteral("Čas"));
    EXPECT_EQ(labels.value("distance").toString(), QStringLiteral("Vzdálenost"));
    EXPECT_EQ(labels.value("speed").toString(), QStringLiteral("Rychlost"));
    EXPECT_EQ(labels.value("hr").toString(), QStringLiteral("Tep"));
    EXPECT_EQ(labels.value("bpm").toString(), QStringLiteral(" tepů/min"));
    EXPECT_EQ(labels.value("decimal").toString(), QStringLiteral(","));
    EXPECT_EQ(labels.value("kmMark").toString(), QStringLiteral("%1. km"));
    EXPECT_TRUE(html.contains("line.on('click', (e) => showPoint(map, pts, e.latlng));"));
    EXPECT_TRUE(html.contains("className: 'kmmark'"));

    // Facts of another route are left out rather than misplaced.
    const QByteArray other = MapPage::html({49.0, 16.0}, QStringLiteral("x"), nullptr, &facts, cs);
    // The route has one point and the facts have three. The title falls back too, so the page does
    // not name a run it does not show.
    EXPECT_TRUE(other.contains("const facts = null;"));
    EXPECT_TRUE(other.contains("<title>Trasa běhu</title>"));
}

TEST(MapPage, HeartRateZonesHaveALegendOfSwatchesNotAGradient)
{
    std::vector<TrackPoint> pts = threePoints();
    pts[0].hr = 100; // below Z1
    // Six bounds make five zones. A zone ends one beat below the next bound, so Z1 is 114–132
    // because Z2 starts at 133; the last one includes its upper bound, 190–200.
    const std::array<int, 6> bounds{114, 133, 152, 171, 190, 200};
    std::vector<double> latLngs;
    for (const TrackPoint &p : pts)
        latLngs.insert(latLngs.end(), {p.lat, p.lon});
    // Zones without points are still listed: rates of 120, 150 and 180 fall in Z1, Z2 and Z4, yet
    // five labels are expected. The entry below Z1 appears only when a point needs it.
    const struct {
        const char *why;
        int firstHr;
        QStringList labels;
    } cases[] = {
        {"no point below Z1: five swatches",
         120,
         {"Z1 114–132", "Z2 133–151", "Z3 152–170", "Z4 171–189", "Z5 190–200"}},
        {"a point below Z1 adds its own",
         100,
         {"Pod Z1", "Z1 114–132", "Z2 133–151", "Z3 152–170", "Z4 171–189", "Z5 190–200"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // Has to be set before routeColours(), which works out the colours from these points.
        pts[0].hr = c.firstHr;
        const RouteColours colours = routeColours(pts, RouteColouring::HeartRate, &bounds);
        const QByteArray html = MapPage::html(latLngs, QStringLiteral("x"), &colours);
        const QJsonArray zones =
            scriptObject(html, "colouring").value("hr").toObject().value("zones").toArray();
        QStringList labels, swatchColours;
        for (const QJsonValue &z : zones) {
            labels << z.toObject().value("label").toString();
            swatchColours << z.toObject().value("colour").toString();
        }
        EXPECT_EQ(labels, c.labels);
        // Each swatch in the colour its zone's points are drawn with.
        for (int i = 0; i < swatchColours.size(); ++i) {
            // Zone 0 is the one below Z1. With six labels the first swatch is zone 0; with five it
            // is zone 1, so the index shifts by one.
            const int zone = i + (c.labels.size() == 6 ? 0 : 1);
            EXPECT_EQ(swatchColours[i], QLatin1String(routeLevelColours()[size_t(zoneLevel(zone))]));
        }
        // A set drops duplicates, so equal sizes prove that no two zones share a colour.
        EXPECT_EQ(QSet<QString>(swatchColours.begin(), swatchColours.end()).size(), swatchColours.size());
        EXPECT_TRUE(html.contains("if (s.zones) {"));
    }
    // Speed keeps its scale from slow to fast.
    const RouteColours bySpeed = routeColours(pts, RouteColouring::Speed, &bounds);
    // The heart rate bounds were passed for speed as well, and must not turn its scale into zones.
    EXPECT_FALSE(scriptObject(MapPage::html(latLngs, QStringLiteral("x"), &bySpeed), "colouring")
                     .value("speed")
                     .toObject()
                     .contains("zones"));
}

} // namespace
