/*
 * Follows coordinates from doubles to the bytes of a form-encoded request body. coordinateText
 * turns a value into text, pointList joins a flat list of latitudes and longitudes into one item a
 * point, and requestBody strings the items together in the encoding that formEncode is tested for.
 * The steps are checked singly and then as a chain from a stored run. The last test reads the
 * server and tile addresses from an ini file.
 */
#include "map/map_request.h"
#include "map/map_settings.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace
{

// Czech writes 49,5 where English writes 49.5, so the pair shows whether a locale's comma leaks
// into the texts.
const QLocale kCzech(QLocale::Czech, QLocale::CzechRepublic);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// An empty optional is a coordinate without a value, whose expected text is empty.
struct CoordCase {
    std::optional<double> value;
    const char *text; // the same in a comma and a point locale
};

TEST(MapRequest, CoordinateTextsInCommaAndPointLocales)
{
    // 0.1 + 0.2 is 0.30000000000000004 as a double, and the 15-digit limit makes it 0.3.
    // 999999999999999.9 has 15 integer digits, but rounds up to a 16-digit number and so takes the
    // exponent form.
    const CoordCase cases[] = {
        {49.1234, "49.1234"},
        {16.5678, "16.5678"},
        {-16.5678, "-16.5678"},
        {49.0, "49"},
        {0.0, "0"},
        {100.5, "100.5"},
        {std::nullopt, ""},
        // 15 significant digits at most, then no trailing zeros.
        {49.123456789012345678, "49.1234567890123"},
        {1.0 / 3.0, "0.333333333333333"},
        {0.1 + 0.2, "0.3"},
        {-0.999999999999999999, "-1"},
        // Fixed notation from 0.00001 up to 15 integer digits.
        {0.00001, "0.00001"},
        {0.000012, "0.000012"},
        {-0.0001234, "-0.0001234"},
        {123456789012345.0, "123456789012345"},
        // Exponent notation outside: "E", a minus only for a negative
        // exponent, no leading zeros.
        {1.2e-6, "1.2E-6"},
        {-1.5e-7, "-1.5E-7"},
        {9.99e-6, "9.99E-6"},
        {1e-300, "1E-300"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        // Rounding to 15 digits decides the notation.
        {9.9999999999999999e-6, "0.00001"},
        {999999999999999.9, "1E15"},
    };
    for (const CoordCase &c : cases) {
        // The message prints -1 for the case without a value, because an empty optional must not
        // be dereferenced.
        EXPECT_EQ(mapreq::coordinateText(c.value, kCzech), QLatin1String(c.text))
            << "cs " << (c.value ? *c.value : -1);
        EXPECT_EQ(mapreq::coordinateText(c.value, kEnglish), QLatin1String(c.text))
            << "en " << (c.value ? *c.value : -1);
    }
}

TEST(MapRequest, ADecimalSeparatorOtherThanCommaOrPointStays)
{
    // Arabic uses U+066B; only a comma is turned into a point.
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const QString dp = arabic.decimalPoint();
    // With a point or a comma as separator the checks below would not reach the case of a third
    // one.
    if (dp == QLatin1String(".") || dp == QLatin1String(","))
        GTEST_SKIP() << "this system's Arabic locale uses " << dp.toStdString();
    // Only the separator follows the locale here; the digits are still expected as 0 to 9.
    EXPECT_EQ(mapreq::coordinateText(49.5, arabic), QLatin1String("49") + dp + QLatin1String("5"));
    // The separator is escaped byte by byte from its UTF-8 form with upper-case hex digits: U+066B
    // gives 1%D9%AB5.
    EXPECT_EQ(mapreq::formEncode(QLatin1String("1") + dp + QLatin1String("5")),
              QByteArray("1") + QByteArray(dp.toUtf8()).toPercentEncoding().toUpper() + "5");
}

struct BodyCase {
    const char *name;
    QStringList items;
    const char *body;
};

TEST(MapRequest, BodyBytes)
{
    // Each item ends with "&", the last one too, and the key's brackets stay raw although brackets
    // inside a value are escaped. An empty list gives an empty body, without a key.
    const BodyCase cases[] = {
        {"one point",
         {QStringLiteral("new GLatLng(49.1234, 16.5678)")},
         "latlngs[]=new+GLatLng(49.1234%2C+16.5678)&"},
        {"three points",
         {QStringLiteral("new GLatLng(49.1, 16.5)"), QStringLiteral("new GLatLng(49.2, 16.6)"),
          QStringLiteral("new GLatLng(49.3, 16.7)")},
         "latlngs[]=new+GLatLng(49.1%2C+16.5)&latlngs[]=new+GLatLng(49.2%2C+16.6)&"
         "latlngs[]=new+GLatLng(49.3%2C+16.7)&"},
        {"negative",
         {QStringLiteral("new GLatLng(-33.8688, -151.2093)")},
         "latlngs[]=new+GLatLng(-33.8688%2C+-151.2093)&"},
        {"empty place", {QStringLiteral("new GLatLng(, 16.5678)")}, "latlngs[]=new+GLatLng(%2C+16.5678)&"},
        {"exponent", {QStringLiteral("new GLatLng(1.2E-6, 16)")}, "latlngs[]=new+GLatLng(1.2E-6%2C+16)&"},
        {"no points", {}, ""},
    };
    for (const BodyCase &c : cases)
        EXPECT_EQ(mapreq::requestBody(c.items), QByteArray(c.body)) << c.name;
}

TEST(MapRequest, FormEncodingOfEveryKindOfByte)
{
    EXPECT_EQ(mapreq::formEncode(QStringLiteral("AZaz09!$'()*-._@")), QByteArray("AZaz09!$'()*-._@"));
    // A space becomes "+", so a real plus has to be %2B to stay distinct. The tab shows that a
    // byte below 16 keeps its leading zero.
    EXPECT_EQ(mapreq::formEncode(QStringLiteral(" ,~/&=[]+%\"#:;<>?\t")),
              QByteArray("+%2C%7E%2F%26%3D%5B%5D%2B%25%22%23%3A%3B%3C%3E%3F%09"));
    EXPECT_EQ(mapreq::formEncode(QString()), QByteArray());
}

TEST(MapRequest, PointListOfARunInPointOrderWithLocaleTexts)
{
    testsupport::TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const QDate d(2024, 5, 1);
    // Runs 1 and 3 surround run 2, so a point taken from a neighbouring run would show up in the
    // list.
    store.appendPoints({
        testsupport::trackPoint(1, 1, d, QTime(10, 0), 1, 2),
        testsupport::trackPoint(2, 2, d, QTime(11, 0), 49.1234, 16.5678),
        testsupport::trackPoint(3, 2, d, QTime(11, 0, 1), -49.5, 0.000012),
        testsupport::trackPoint(4, 2, d, QTime(11, 0, 2), 49.25, 1.2e-6),
        testsupport::trackPoint(5, 3, d, QTime(12, 0), 3, 4),
    });
    // Flattens a run to latitude, longitude, latitude and so on; the three points of run 2 give
    // six doubles, which pointList pairs up again.
    const auto latLngs = [&](qint32 run) {
        std::vector<double> v;
        for (const TrackPoint &p : store.points(run))
            v.insert(v.end(), {p.lat, p.lon});
        return v;
    };
    const QStringList items = mapreq::pointList(latLngs(2), kCzech);
    EXPECT_EQ(items, QStringList({QStringLiteral("new GLatLng(49.1234, 16.5678)"),
                                  QStringLiteral("new GLatLng(-49.5, 0.000012)"),
                                  QStringLiteral("new GLatLng(49.25, 1.2E-6)")}));
    EXPECT_EQ(mapreq::requestBody(items), QByteArray("latlngs[]=new+GLatLng(49.1234%2C+16.5678)&"
                                                     "latlngs[]=new+GLatLng(-49.5%2C+0.000012)&"
                                                     "latlngs[]=new+GLatLng(49.25%2C+1.2E-6)&"));
    // A run number that has no points gives an empty vector and from it an empty list.
    EXPECT_TRUE(mapreq::pointList(latLngs(9), kCzech).isEmpty());
}

TEST(MapSettings, ReadFromTheMapSectionWithDefaults)
{
    testsupport::TempDir dir;
    const QString ini = dir.file(QStringLiteral("setting.ini"));
    MapSettings none = MapSettings::read(ini);
    EXPECT_TRUE(none.mapServer.isEmpty());
    EXPECT_EQ(none.tileUrl, MapSettings::kDefaultTileUrl);
    EXPECT_FALSE(QFile::exists(ini)); // reading creates nothing

    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[PORT]\nCOM=3\n[MAP]\nMapServer = http://mapy.example.cz:8080/\n"
            "TileUrl=http://tiles.example.cz/{z}/{x}/{y}.png\n");
    // Closing flushes the buffered text to disk, where the read below opens the file by its path.
    f.close();
    const MapSettings s = MapSettings::read(ini);
    EXPECT_EQ(s.mapServer, QStringLiteral("http://mapy.example.cz:8080/"));
    // The server's own trailing slash is not doubled, and its port is kept.
    EXPECT_EQ(s.mapPageUrl(), QStringLiteral("http://mapy.example.cz:8080/map/index.php"));
    EXPECT_EQ(s.tileUrl, QStringLiteral("http://tiles.example.cz/{z}/{x}/{y}.png"));

    MapSettings bare;
    bare.mapServer = QStringLiteral("mapy.example.cz");
    EXPECT_EQ(bare.mapPageUrl(), QStringLiteral("http://mapy.example.cz/map/index.php"));
}

} // namespace
