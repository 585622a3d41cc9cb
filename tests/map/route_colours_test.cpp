// The route's colours on the built-in map page.
#include "map/map_page.h"
#include "map/route_colours.h"
#include "track_fixtures.h"

#include <gtest/gtest.h>
#include <set>

using testsupport::trackPoint;

namespace
{
// A run that speeds up from 6 to 17.4 km/h, a point a second, with one
// glitch of 90 km/h, a pause of a minute before point 40 and no heart rate
// at point 20.
std::vector<TrackPoint> speedingUp()
{
    std::vector<TrackPoint> pts;
    QTime t(7, 0);
    for (int i = 0; i < 60; ++i) {
        if (i == 40)
            t = t.addSecs(60);
        const double speed = i == 30 ? 90 : 6 + i * 0.2;
        pts.push_back(trackPoint(i + 1, 1, QDate(2024, 5, 1), t, 49 + i * 1e-4, 16.6, 250, speed,
                                 i == 20 ? 0 : 120 + i));
        t = t.addSecs(1);
    }
    return pts;
}
} // namespace

TEST(RouteColours, ARunThatSpeedsUpGoesFromColdToWarm)
{
    const RouteColours c = routeColours(speedingUp(), RouteColouring::Speed);
    ASSERT_EQ(c.speedLevel.size(), 60u);
    // The scale's ends are the 5th and 95th percentiles: the glitch does not
    // stretch it, so the rest still spans every level.
    EXPECT_LT(c.speedHigh, 20);
    EXPECT_GT(c.speedLow, 6);
    EXPECT_EQ(c.speedLevel.front(), 0);
    EXPECT_EQ(c.speedLevel.back(), RouteColours::kLevels - 1);
    for (size_t i = 1; i < c.speedLevel.size(); ++i) {
        if (i != 30 && i != 31) {
            EXPECT_GE(c.speedLevel[i], c.speedLevel[i - 1]) << i;
        }
    }
    EXPECT_EQ(c.speedLevel[30], RouteColours::kLevels - 1);
    std::set<int> distinct(c.speedLevel.begin(), c.speedLevel.end());
    EXPECT_EQ(distinct.size(), size_t(RouteColours::kLevels));
    // The heart rate over its own range; a point without one has no level.
    EXPECT_TRUE(c.hasHeartRate);
    EXPECT_EQ(c.hrLow, 120);
    EXPECT_EQ(c.hrHigh, 179);
    EXPECT_EQ(c.hrLevel[20], -1);
    EXPECT_EQ(c.hrLevel.front(), 0);
    EXPECT_EQ(c.hrLevel.back(), RouteColours::kLevels - 1);
    // The line breaks at the pause of more than 30 s, and only there.
    EXPECT_EQ(c.breaks, (std::vector<quint32>{40}));
}

TEST(RouteColours, PageCarriesTheLevelsTheLegendAndTheChoice)
{
    const std::vector<TrackPoint> pts = speedingUp();
    const RouteColours c = routeColours(pts, RouteColouring::Speed);
    std::vector<double> latLngs;
    for (const TrackPoint &p : pts)
        latLngs.insert(latLngs.end(), {p.lat, p.lon});
    const QByteArray data = MapPage::colourData(c);
    // One character a point: the speed's levels rise from 0 to 9.
    EXPECT_TRUE(data.contains("\"levels\":\"0000000001"));
    EXPECT_TRUE(data.contains("\"initial\":\"speed\""));
    EXPECT_TRUE(data.contains("\"breaks\":[40]"));
    EXPECT_TRUE(data.contains(QString::fromUtf8("\"label\":\"Barva trasy\"").toUtf8()));
    EXPECT_TRUE(data.contains(QString::fromUtf8("\"speed\":\"Podle rychlosti\"").toUtf8()));
    const QByteArray page = MapPage::html(latLngs, QStringLiteral("https://t.example/{z}/{x}/{y}.png"), &c);
    EXPECT_TRUE(page.contains("const colouring = " + data + ";"));
    // Without colours the page is the plain one, with no choice.
    const QByteArray plain = MapPage::html(latLngs, QStringLiteral("https://t.example/{z}/{x}/{y}.png"));
    EXPECT_TRUE(plain.contains("const colouring = null;"));
}

// Once a zone set holds on the run's day, each zone has its colour: the
// readings 120…179 against bounds 120, 134, 148, 162, 176, 190.
TEST(RouteColours, HeartRateTakesTheColoursOfTheZonesOfTheSetGiven)
{
    const std::array<int, 6> bounds = {120, 134, 148, 162, 176, 190};
    const RouteColours c = routeColours(speedingUp(), RouteColouring::HeartRate, &bounds);
    EXPECT_TRUE(c.hrByZones);
    struct {
        size_t point; // reading 120 + point
        int zone;
    } const cases[] = {{0, 1}, {13, 1}, {14, 2}, {28, 3}, {41, 3}, {42, 4}, {55, 4}, {56, 5}, {59, 5}};
    for (const auto &k : cases)
        EXPECT_EQ(c.hrLevel[k.point], zoneLevel(k.zone)) << k.point;
    EXPECT_EQ(c.hrLevel[20], -1);
    const std::array<int, 6> high = {150, 160, 170, 180, 185, 190};
    EXPECT_EQ(routeColours(speedingUp(), RouteColouring::HeartRate, &high).hrLevel[0], zoneLevel(0));
    std::set<int> levels;
    for (int z = 0; z < 6; ++z)
        levels.insert(zoneLevel(z));
    EXPECT_EQ(levels.size(), 6u); // six zones, six colours
    const QByteArray data = MapPage::colourData(c);
    EXPECT_TRUE(data.contains(QString::fromUtf8("\"low\":\"Pod Z1\"").toUtf8())) << data.constData();
}

TEST(RouteColours, PercentileAndLevelEdges)
{
    EXPECT_EQ(percentile({}, 5), 0);
    EXPECT_EQ(percentile({3}, 95), 3);
    EXPECT_DOUBLE_EQ(percentile({0, 10}, 5), 0.5);
    EXPECT_DOUBLE_EQ(percentile({4, 1, 3, 2, 0}, 50), 2);
    EXPECT_EQ(routeLevel(5, 5, 5), RouteColours::kLevels / 2);
    EXPECT_EQ(routeLevel(-1, 0, 10), 0);
    EXPECT_EQ(routeLevel(10, 0, 10), RouteColours::kLevels - 1);
    EXPECT_EQ(routeLevel(4.99, 0, 10), 4);
}
