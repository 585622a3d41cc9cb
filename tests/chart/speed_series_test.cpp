/*
 * Checks the chart's colour palette, the building of speed series from stored points, and the
 * thinning of points before they are drawn. The series tests append points with known times and
 * speeds to a store, then build series from a list of ticked runs and compare x (milliseconds
 * since the run's first point) and y (speed). The thinning tests need no store: they pass plain
 * vectors and compare the result with extremes worked out column by column.
 */
#include "chart/speed_series.h"
#include "runs/tintlist.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

using testsupport::trackPoint;

namespace
{
constexpr double kMinute = 60000.0;

TIntList ticks(std::initializer_list<qint32> runs)
{
    TIntList l;
    for (qint32 r : runs)
        l.Add(r);
    return l;
}
} // namespace

TEST(ChartPalette, SkipsSilverAndRepeatsMediumGreyAtTheEnd)
{
    using namespace chartpalette;
    ASSERT_EQ(colors().size(), 20u);
    const Rgb expected[] = {0xFF0000, 0x008000, 0xFFFF00, 0x0000FF, 0xFFFFFF, 0x808080, 0xFF00FF,
                            0x008080, 0x000080, 0x800000, 0x00FF00, 0x808000, 0x800080,  // 1st-13th
                            0x00FFFF, 0x000000, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4}; // 14th-19th
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(colorAt(i), expected[i]) << i;
    // Past the last distinct colour the palette stays on it instead of starting over at red;
    // indexes 20 to 24 lie beyond the table's 20 entries.
    for (int i = 19; i < 25; ++i)
        EXPECT_EQ(colorAt(i), 0xA0A0A4u) << i;
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(colorAt(i), kBackWall);
}

class SpeedSeriesTest : public ::testing::Test
{
  protected:
    // Must stay declared before store: members are built in this order and destroyed in reverse,
    // so the directory exists before the file is opened and outlives the store.
    testsupport::TempDir dir;
    TrackStore store{dir.file("behy.cds")};
};

TEST_F(SpeedSeriesTest, ThreeRunsInTheOrderOfTickingStartAtZero)
{
    const QDate day(2024, 5, 1);
    std::vector<TrackPoint> pts;
    qint32 id = 0;
    // The run number is also the starting hour and the first speed, so run 7 starts at 07:00 with
    // speeds 7, 8, 9 and a mixed-up run shows at once in y.
    for (qint32 run = 1; run <= 9; ++run)
        for (int i = 0; i < 3; ++i)
            pts.push_back(trackPoint(++id, run, day, QTime(run, 0).addSecs(i * 10), 49, 16, 300, run + i));
    store.appendPoints(pts);
    // Neither ascending nor descending, so a series list sorted by run number would fail. Colours
    // go by place in this list: run 7 is red because it comes first.
    const auto series = buildSpeedSeries(store, ticks({7, 2, 9}));
    ASSERT_EQ(series.size(), 3u);
    const qint32 runs[] = {7, 2, 9};
    const Rgb colors[] = {0xFF0000, 0x008000, 0xFFFF00};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(series[i].run, runs[i]);
        EXPECT_EQ(series[i].color, colors[i]);
        EXPECT_EQ(series[i].x, (std::vector<double>{0, 10000, 20000}));
        EXPECT_EQ(series[i].y, (std::vector<double>{double(runs[i]), runs[i] + 1.0, runs[i] + 2.0}));
    }
    // Drawing again starts from red again.
    EXPECT_EQ(buildSpeedSeries(store, ticks({9}))[0].color, 0xFF0000u);
}

// The clock alone would run backwards at midnight: 23:50 plus 30 minutes reads 00:20, yet the last
// x must be 1,800,000.
TEST_F(SpeedSeriesTest, ElapsedTimeUsesDateAndTime)
{
    struct Case {
        const char *name;
        QDate startDay;
        QTime start;
        int minutes;
        double lastX;
    } cases[] = {
        {"25 minutes", QDate(2024, 5, 1), QTime(10, 0), 25, 25 * kMinute},
        {"over midnight", QDate(2024, 5, 1), QTime(23, 50), 30, 30 * kMinute},
        {"over new year", QDate(2023, 12, 31), QTime(23, 59), 2, 2 * kMinute},
    };
    // The cases share one store, so ids and run numbers carry on from case to case and each series
    // holds its own case's points alone.
    qint32 id = 0, run = 0;
    for (const Case &c : cases) {
        ++run;
        std::vector<TrackPoint> pts;
        const QDateTime t0(c.startDay, c.start, Qt::UTC);
        for (int m = 0; m <= c.minutes; ++m) {
            const QDateTime t = t0.addSecs(m * 60);
            pts.push_back(trackPoint(++id, run, t.date(), t.time(), 49, 16, 300, 10));
        }
        store.appendPoints(pts);
        const auto s = buildSpeedSeries(store, ticks({run}));
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].x.front(), 0) << c.name;
        EXPECT_EQ(s[0].x.back(), c.lastX) << c.name;
        EXPECT_TRUE(std::is_sorted(s[0].x.begin(), s[0].x.end())) << c.name;
    }
}

TEST_F(SpeedSeriesTest, RunWithoutPointsGivesAnEmptySeries)
{
    // Nothing was stored, but a ticked run still gets its entry, so places in the result keep
    // matching the ticks.
    const auto s = buildSpeedSeries(store, ticks({4}));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0].x.empty());
    EXPECT_TRUE(boundsOf(s).empty);
}

TEST(ThinForDisplay, KeepsEveryColumnsExtremesAndTheEdgeSegments)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> speed(0, 30);
    std::vector<double> x, y;
    for (int i = 0; i < 100000; ++i) {
        x.push_back(i * 100.0);
        y.push_back(speed(rng));
    }
    y[54321] = 99; // one spike among many points on its column
    y[54322] = -5;
    // The range spans 8,000,000 ms, so each of the 800 columns covers 10,000 ms and 100 points.
    // The spike at 5,432,100 and the dip at 5,432,200 both fall in column 443, whose extremes must
    // come out as -5 and 99.
    const double x0 = 1000000, x1 = 9000000;
    const int columns = 800;
    const auto out = thinForDisplay(x, y, x0, x1, columns);
    // Two a column, plus the point at x1 and one on either side.
    EXPECT_LE(out.size(), size_t(columns) * 2 + 3);
    // The segments across both edges: the point before x0, the one after x1.
    EXPECT_EQ(out.front().x, x0 - 100);
    EXPECT_EQ(out.back().x, x1 + 100);
    // Each column keeps the lowest and highest value of its points.
    const double perColumn = columns / (x1 - x0);
    std::map<long, std::pair<double, double>> want, got;
    auto add = [&](std::map<long, std::pair<double, double>> &m, double px, double py) {
        // The neighbours kept outside the range must not count: the one at x0 - 100 gives -0.01,
        // which the cast truncates to column 0.
        if (px < x0 || px > x1)
            return;
        const long col = long((px - x0) * perColumn);
        auto [it, fresh] = m.try_emplace(col, py, py);
        if (!fresh)
            it->second = {std::min(it->second.first, py), std::max(it->second.second, py)};
    };
    for (size_t i = 0; i < x.size(); ++i)
        add(want, x[i], y[i]);
    for (const XY &p : out)
        add(got, p.x, p.y);
    // Equal maps also mean that no column with points was lost. The point at x1 sits alone in
    // column 800.
    EXPECT_EQ(got, want);
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](const XY &a, const XY &b) { return a.x < b.x; }));
}

TEST(ThinForDisplay, ShortRangesComeBackWhole)
{
    const std::vector<double> x = {0, 1000, 2000, 3000, 4000}, y = {1, 5, 2, 8, 3};
    const auto all = thinForDisplay(x, y, 0, 4000, 500);
    ASSERT_EQ(all.size(), 5u);
    // Zoomed between two points: both neighbours stay, so the line crosses.
    const auto mid = thinForDisplay(x, y, 1200, 1800, 500);
    ASSERT_EQ(mid.size(), 2u);
    EXPECT_EQ(mid[0].x, 1000);
    EXPECT_EQ(mid[1].x, 2000);
    EXPECT_TRUE(thinForDisplay({}, {}, 0, 1, 10).empty());
}
