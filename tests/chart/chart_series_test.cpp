/*
 * Checks the way from track points to a drawn chart: building one series per ticked run, thinning
 * it to the columns of the display, and choosing the steps and labels of the axes. Points go
 * either through a TrackStore and buildChartSeries or as a plain list into seriesOf, and both ways
 * must agree. X is in milliseconds from the run's start or in kilometres, and a missing Y value is
 * NaN, which breaks the line. Comparisons that may meet NaN therefore go through sameValues, not
 * through ==.
 */
#include "chart/axis_ticks.h"
#include "chart/chart_series.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <random>

using testsupport::trackPoint;

namespace
{
// Milliseconds, the unit of the time axis.
constexpr double kMinute = 60000.0;

// Lets a test write the ticked runs as a brace list, in the order of ticking. The axis test
// further down also brings axisticks::ticks into view; its three arguments keep the two overloads
// apart.
std::vector<qint32> ticks(std::initializer_list<qint32> runs)
{
    return runs;
}
} // namespace

TEST(ChartPalette, SkipsSilverAndRepeatsMediumGreyAtTheEnd)
{
    using namespace chartpalette;
    ASSERT_EQ(colors().size(), 20u);
    const Rgb expected[] = {0xFF0000, 0x008000, 0xFFFF00, 0x0000FF, 0xFFFFFF, 0x808080, 0xFF00FF,
                            0x008080, 0x000080, 0x800000, 0x00FF00, 0x808000, 0x800080,  // 1st-13th
                            0x00FFFF, 0x000000, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4}; // 14th-19th
    // The table has 20 entries but only 19 are listed: indices 0 to 18 here, and the last entry,
    // which repeats the grey of index 18, in the next loop.
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(colorAt(i), expected[i]) << i;
    // Index 19 is the last table entry and 20 to 24 lie past its end, where the last colour must
    // be repeated and not the table started over.
    for (int i = 19; i < 25; ++i)
        EXPECT_EQ(colorAt(i), 0xA0A0A4u) << i;
    // A line in the colour of the back wall could not be seen, so no index may give it, those past
    // the table included.
    for (int i = 0; i < 40; ++i)
        EXPECT_NE(colorAt(i), kBackWall);
}

class SpeedSeriesTest : public ::testing::Test
{
  protected:
    // Declared before the store because the store's path is built from it. Members are destroyed
    // in reverse order, so the store goes before its folder does. Each test gets a fresh pair.
    testsupport::TempDir dir;
    TrackStore store{dir.file("behy.cds")};
};

TEST_F(SpeedSeriesTest, ThreeRunsInTheOrderOfTickingStartAtZero)
{
    const QDate day(2024, 5, 1);
    std::vector<TrackPoint> pts;
    qint32 id = 0;
    // Nine runs of three points, ten seconds apart, with the speed run + i. The first Y value thus
    // tells which run a series came from: run 7 gives 7, 8, 9.
    for (qint32 run = 1; run <= 9; ++run)
        for (int i = 0; i < 3; ++i)
            pts.push_back(trackPoint(++id, run, day, QTime(run, 0).addSecs(i * 10), 49, 16, 300, run + i));
    store.appendPoints(pts);
    // Neither ascending nor descending, so sorting by run number would show. Order and colour both
    // follow the ticking: 7 is red, 2 green, 9 yellow.
    const auto series = buildChartSeries(store, ticks({7, 2, 9}), ChartQuantity::Speed, ChartAxisX::Time);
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
    EXPECT_EQ(buildChartSeries(store, ticks({9}), ChartQuantity::Speed, ChartAxisX::Time)[0].color,
              0xFF0000u);
}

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
    // Both counters go on through the cases because all of them fill the same store; starting over
    // would mix the points of different runs.
    qint32 id = 0, run = 0;
    for (const Case &c : cases) {
        ++run;
        std::vector<TrackPoint> pts;
        // UTC has no daylight saving, so adding minutes moves the clock time by just that much on
        // any day.
        const QDateTime t0(c.startDay, c.start, Qt::UTC);
        // The end is included: 25 minutes give 26 points, and the last one lies exactly 25 minutes
        // after the first.
        for (int m = 0; m <= c.minutes; ++m) {
            const QDateTime t = t0.addSecs(m * 60);
            pts.push_back(trackPoint(++id, run, t.date(), t.time(), 49, 16, 300, 10));
        }
        store.appendPoints(pts);
        const auto s = buildChartSeries(store, ticks({run}), ChartQuantity::Speed, ChartAxisX::Time);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].x.front(), 0) << c.name;
        // Clock times alone would fail in the second case. It runs from 23:50 to 00:20, which
        // without the date is 23 and a half hours backwards and not 30 minutes forwards.
        EXPECT_EQ(s[0].x.back(), c.lastX) << c.name;
        EXPECT_TRUE(std::is_sorted(s[0].x.begin(), s[0].x.end())) << c.name;
    }
}

TEST_F(SpeedSeriesTest, RunWithoutPointsGivesAnEmptySeries)
{
    const auto s = buildChartSeries(store, ticks({4}), ChartQuantity::Speed, ChartAxisX::Time);
    // A ticked run without points still takes its place in the result, so that positions keep
    // matching the order of ticking. The bounds then report that there is nothing to scale to.
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(s[0].x.empty());
    EXPECT_TRUE(boundsOf(s).empty);
}

TEST(ThinForDisplay, KeepsEveryColumnsExtremesAndTheEdgeSegments)
{
    // A fixed seed gives the same data at every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> speed(0, 30);
    std::vector<double> x, y;
    for (int i = 0; i < 100000; ++i) {
        x.push_back(i * 100.0);
        y.push_back(speed(rng));
    }
    // Indices 54321 and 54322 lie at x = 5432100 and 5432200, both in column 443 of the range
    // below. The values fall outside the 0 to 30 of the other points, so they must be that
    // column's highest and lowest.
    y[54321] = 99; // one spike among many points on its column
    y[54322] = -5;
    // The range covers 80001 points, 100 to a column, so thinning has to drop nearly all of them.
    // Points also lie outside on both sides, which the edge checks need.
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
    // Maps a column to its lowest and highest value, once from all points and once from the
    // thinned ones. Equal maps mean that no column was lost and no extreme changed.
    std::map<long, std::pair<double, double>> want, got;
    auto add = [&](std::map<long, std::pair<double, double>> &m, double px, double py) {
        // The neighbours beyond the edges are kept only to draw the crossing segments and belong
        // to no column.
        if (px < x0 || px > x1)
            return;
        const long col = long((px - x0) * perColumn);
        // The first point of a column sets both extremes; try_emplace leaves an existing entry
        // alone, and later points widen it.
        auto [it, fresh] = m.try_emplace(col, py, py);
        if (!fresh)
            it->second = {std::min(it->second.first, py), std::max(it->second.second, py)};
    };
    for (size_t i = 0; i < x.size(); ++i)
        add(want, x[i], y[i]);
    for (const XY &p : out)
        add(got, p.x, p.y);
    EXPECT_EQ(got, want);
    // Keeping the extremes must not reorder them: where the highest point of a column comes before
    // its lowest, it has to stay first, or the line would run backwards.
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](const XY &a, const XY &b) { return a.x < b.x; }));
}

TEST(ThinForDisplay, ShortRangesComeBackWhole)
{
    const std::vector<double> x = {0, 1000, 2000, 3000, 4000}, y = {1, 5, 2, 8, 3};
    // With fewer points than columns there is nothing to gain from thinning, so no point may be
    // dropped.
    const auto all = thinForDisplay(x, y, 0, 4000, 500);
    ASSERT_EQ(all.size(), 5u);
    // Zoomed between two points: both neighbours stay, so the line crosses.
    const auto mid = thinForDisplay(x, y, 1200, 1800, 500);
    // No point lies between 1200 and 1800. Filtering by the range alone would give an empty chart,
    // although the line from 1000 to 2000 crosses it.
    ASSERT_EQ(mid.size(), 2u);
    EXPECT_EQ(mid[0].x, 1000);
    EXPECT_EQ(mid[1].x, 2000);
    EXPECT_TRUE(thinForDisplay({}, {}, 0, 1, 10).empty());
}

namespace
{
// Three points ten seconds apart along a meridian: running, standing (below
// 1 km/h, no heart rate recorded), running faster.
std::vector<TrackPoint> threePoints(qint32 run = 1)
{
    // The ids are 1 to 3 whatever the run, so a test that stores a second copy must give it other
    // ids first. The latitude steps are 0.01° and 0.02°, which makes the distances 0, 1 and 3
    // legs.
    const QDate day(2024, 5, 1);
    return {trackPoint(1, run, day, QTime(10, 0, 0), 49.00, 16.5, 300, 10, 150),
            trackPoint(2, run, day, QTime(10, 0, 10), 49.01, 16.5, 305, 0.5, 0),
            trackPoint(3, run, day, QTime(10, 0, 20), 49.03, 16.5, 302.5, 12, 160)};
}

// NaN does not equal itself, so vectors with breaks cannot be compared with ==. Here NaN matches
// only NaN.
bool sameValues(const std::vector<double> &a, const std::vector<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::isnan(a[i]) ? std::isnan(b[i]) : std::abs(a[i] - b[i]) < 1e-9))
            return false;
    return true;
}
} // namespace

TEST(ChartSeriesOf, EachQuantityAgainstTimeAndDistance)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.01° of latitude is 1.1119 km on the program's sphere.
    const double leg = 6371.1 * 0.01 * 0.017453292519943295;
    // Pace is 60 divided by the speed: 10 km/h gives 6 minutes per kilometre and 12 km/h gives 5.
    // At 0.5 km/h it would be 120, so the standing point becomes NaN. Its X value stays, which
    // keeps the X and Y lists equally long.
    struct Case {
        const char *name;
        ChartQuantity quantity;
        ChartAxisX axis;
        std::vector<double> x, y;
        bool breaks;
    } cases[] = {
        {"speed/time", ChartQuantity::Speed, ChartAxisX::Time, {0, 10000, 20000}, {10, 0.5, 12}, false},
        {"pace/time: standing breaks",
         ChartQuantity::Pace,
         ChartAxisX::Time,
         {0, 10000, 20000},
         {6, nan, 5},
         true},
        {"hr/time: 0 breaks",
         ChartQuantity::HeartRate,
         ChartAxisX::Time,
         {0, 10000, 20000},
         {150, nan, 160},
         true},
        {"altitude/time",
         ChartQuantity::Altitude,
         ChartAxisX::Time,
         {0, 10000, 20000},
         {300, 305, 302.5},
         false},
        {"speed/distance",
         ChartQuantity::Speed,
         ChartAxisX::Distance,
         {0, leg, 3 * leg},
         {10, 0.5, 12},
         false},
        {"pace/distance", ChartQuantity::Pace, ChartAxisX::Distance, {0, leg, 3 * leg}, {6, nan, 5}, true},
    };
    const auto pts = threePoints();
    for (const Case &c : cases) {
        const ChartSeries s = seriesOf(pts, c.quantity, c.axis);
        EXPECT_EQ(s.run, 1) << c.name;
        EXPECT_TRUE(sameValues(s.x, c.x)) << c.name;
        EXPECT_TRUE(sameValues(s.y, c.y)) << c.name;
        EXPECT_EQ(s.hasBreaks, c.breaks) << c.name;
    }
}

TEST_F(SpeedSeriesTest, DistanceRunsFromZeroToTheRouteLengthOfTheRunList)
{
    store.appendPoints(threePoints(1));
    std::vector<TrackPoint> second = threePoints(2);
    for (size_t i = 0; i < second.size(); ++i) {
        // Ids 10 to 12 keep clear of the first run's 1 to 3.
        second[i].id = qint32(10 + i);
        // Shifts of 0, 0.004 and 0.016 degrees make the second run longer than the first, so a
        // mix-up of the two lengths would be noticed.
        second[i].lon += 0.004 * double(i * i);
    }
    store.appendPoints(second);
    const auto series =
        buildChartSeries(store, ticks({2, 1}), ChartQuantity::HeartRate, ChartAxisX::Distance);
    ASSERT_EQ(series.size(), 2u);
    for (const ChartSeries &s : series) {
        ASSERT_EQ(s.x.size(), 3u);
        EXPECT_EQ(s.x.front(), 0) << s.run;
        // To the last bit: the chart's last point is where the grid's
        // "Délka trasy" says the run ended.
        EXPECT_EQ(s.x.back(), store.run(s.run)->routeKm) << s.run;
        // The middle point has heart rate 0. It breaks the line but still counts towards the
        // distance, otherwise the last X would fall short of the route length.
        EXPECT_TRUE(std::isnan(s.y[1])) << s.run;
    }
    // Run 2 was ticked first and takes the first colour: the position in the list decides, not the
    // run number.
    EXPECT_EQ(series[0].color, chartpalette::colorAt(0));
    EXPECT_EQ(series[1].color, chartpalette::colorAt(1));
    // The same points read through the store and from a list agree.
    EXPECT_TRUE(
        sameValues(series[1].x, seriesOf(threePoints(1), ChartQuantity::HeartRate, ChartAxisX::Distance).x));
}

// The profiles of the details: the quantities of one run against one axis
// are those of the run's single series, whichever comes first.
TEST(ChartSeriesOfOneRun, SeveralQuantitiesShareTheirAxis)
{
    const auto pts = threePoints();
    const ChartQuantity all[] = {ChartQuantity::Altitude, ChartQuantity::Pace, ChartQuantity::HeartRate,
                                 ChartQuantity::Speed};
    for (ChartAxisX a : {ChartAxisX::Distance, ChartAxisX::Time}) {
        const std::vector<ChartSeries> several = seriesOf(pts, all, a);
        ASSERT_EQ(several.size(), 4u);
        // Result i belongs to the quantity at place i of the request. Pace and heart rate have a
        // break at the middle point and the other two have none, so hasBreaks must be kept per
        // series and not shared like the axis.
        for (size_t i = 0; i < 4; ++i) {
            const ChartSeries one = seriesOf(pts, all[i], a);
            EXPECT_TRUE(sameValues(several[i].x, one.x)) << i << " " << int(a);
            EXPECT_TRUE(sameValues(several[i].y, one.y)) << i << " " << int(a);
            EXPECT_EQ(several[i].hasBreaks, one.hasBreaks) << i;
            EXPECT_EQ(several[i].run, 1);
            EXPECT_EQ(several[i].date, pts.front().date);
        }
    }
}

TEST(ThinForDisplay, BreaksSurviveThinning)
{
    std::vector<double> x, y;
    for (int i = 0; i < 10000; ++i) {
        x.push_back(i);
        // A standing stretch in the middle of the run.
        y.push_back(i >= 4000 && i < 4500 ? std::numeric_limits<double>::quiet_NaN() : 5 + (i % 7));
    }
    // 100 columns force thinning, while 100000 are more than there are points. The 500 NaN points
    // must shrink to one break in both cases.
    for (int columns : {100, 100000}) {
        const auto out = thinForDisplay(x, y, 0, 9999, columns);
        int breaks = 0;
        double beforeBreak = -1, afterBreak = -1;
        for (size_t i = 0; i < out.size(); ++i) {
            if (!std::isnan(out[i].y))
                continue;
            ++breaks;
            // The neighbours of the break show where the line stops and starts again. The input
            // begins and ends with numbers, so the break has a point on either side.
            beforeBreak = out[i - 1].x;
            afterBreak = out[i + 1].x;
        }
        // No break would draw a line straight across the standing stretch.
        EXPECT_EQ(breaks, 1) << columns;
        EXPECT_LT(beforeBreak, 4000) << columns;
        EXPECT_GE(afterBreak, 4500) << columns;
        EXPECT_FALSE(std::isnan(out.front().y));
        EXPECT_FALSE(std::isnan(out.back().y));
    }
}

TEST(AxisTicks, RoundStepsForNumbersAndTimes)
{
    using namespace axisticks;
    // The step is the smallest of 1, 2 or 5 times a power of ten that is not below span /
    // maxTicks. 11.88 / 10 = 1.188 gives 2, 0.37 / 8 = 0.046 gives 0.05, and 2700 / 6 = 450 gives
    // 500. A quotient that is itself a round step is kept, as 100 / 10 = 10 shows.
    struct NumberCase {
        double span;
        int maxTicks;
        double step;
    } numbers[] = {{11.88, 10, 2}, {10.63, 10, 2}, {100, 10, 10}, {0.37, 8, 0.05}, {2700, 6, 500}, {1, 1, 1}};
    for (const NumberCase &c : numbers)
        EXPECT_DOUBLE_EQ(numberStep(c.span, c.maxTicks), c.step) << c.span;
    // Time steps follow the clock and not powers of ten. 9999 seconds over 9 ticks are about 18.5
    // minutes, which goes up to 30, and 28 hours over 9 are about 3.1 hours, which goes up to 4.
    struct TimeCase {
        double spanMs;
        int maxTicks;
        double stepMs;
    } times[] = {
        {(1 * 3600 + 23 * 60 + 19) * 1000.0, 9, 10 * 60000.0}, // 01:23:19 → 10 min
        {(2 * 3600 + 46 * 60 + 39) * 1000.0, 9, 30 * 60000.0}, // 02:46:39 → 30 min
        {25 * 60000.0, 9, 5 * 60000.0},
        {40000.0, 9, 5000.0},
        {28 * 3600000.0, 9, 4 * 3600000.0},
        {30 * 86400000.0, 9, 5 * 86400000.0},
    };
    for (const TimeCase &c : times)
        EXPECT_DOUBLE_EQ(timeStep(c.spanMs, c.maxTicks), c.stepMs) << c.spanMs;
    // The multiples within the range, the ends included.
    EXPECT_EQ(ticks(0, 10, 2), (std::vector<double>{0, 2, 4, 6, 8, 10}));
    // Ticks are multiples of the step and do not count from the start of the range: from 3.3 the
    // first is 4, not 5.3.
    EXPECT_EQ(ticks(3.3, 9.1, 2), (std::vector<double>{4, 6, 8}));
    EXPECT_EQ(clockText(5000000), "01:23:20");
    EXPECT_EQ(minutesText(5.5), "5:30");
    // The number of decimals comes from the step, not from the value: a step of 0.5 needs one, a
    // step of 500 none. The locale supplies the decimal comma.
    EXPECT_EQ(numberText(QLocale(QLocale::Czech), 12.5, 0.5), "12,5");
    EXPECT_EQ(numberText(QLocale(QLocale::C), 1500, 500), "1500");
}

// The overview's distance axis, labelled without decimals: whole steps, so
// an empty chart reads 0 and 1 rather than 0 0 0 1 1 1.
TEST(AxisTicks, ZeroBasedAxisOfWholeRoundSteps)
{
    // The top gets a tenth of headroom and is then rounded up to whole steps. For 9.5 that is
    // 10.45; over 5 intervals the step becomes 5, the maximum 15, and the ticks are 0, 5, 10 and
    // 15. A zero or negative top falls back to an axis from 0 to 1.
    const struct {
        double top;
        double max, step;
        int ticks;
    } cases[] = {
        {0, 1, 1, 2},    {-3, 1, 1, 2},       {0.3, 1, 1, 2},    {4, 5, 1, 6},
        {9.5, 15, 5, 4}, {42.195, 50, 10, 6}, {180, 200, 50, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.top);
        const axisticks::ZeroBasedAxis a = axisticks::zeroBasedAxis(c.top, 5);
        EXPECT_EQ(a.max, c.max);
        EXPECT_EQ(a.step, c.step);
        EXPECT_EQ(a.tickCount(), c.ticks);
        // The headroom keeps the highest value clear of the upper edge.
        EXPECT_GE(a.max, c.top * 1.1);
    }
}

// Cadence and power come from the watch's extras: a point without a value
// breaks the line, and a run without any (a download) is all breaks on the
// same X axis as its other quantities.
TEST_F(SpeedSeriesTest, CadenceAndPowerFromTheWatchBreakWhereMissing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<TrackPoint> second = threePoints(2);
    for (size_t i = 0; i < second.size(); ++i)
        second[i].id = qint32(10 + i);
    store.appendPoints(threePoints(1));
    store.appendPoints(second);
    // Values are missing in two ways: point 2 has no entry at all, while point 3 has one whose
    // power is NaN. Both must give the same break.
    const PointExtras extras[] = {{1, 170, 250, nan}, {3, 176, nan, 18}};
    store.putPointExtras(extras);

    const struct {
        ChartQuantity quantity;
        std::vector<double> watchRun;
    } cases[] = {
        {ChartQuantity::Cadence, {170, nan, 176}},
        {ChartQuantity::Power, {250, nan, nan}},
    };
    for (const auto &c : cases) {
        for (ChartAxisX axis : {ChartAxisX::Time, ChartAxisX::Distance}) {
            // Tens show the quantity and units the axis, so one number names the failing
            // combination.
            SCOPED_TRACE(int(c.quantity) * 10 + int(axis));
            const auto series = buildChartSeries(store, ticks({1, 2}), c.quantity, axis);
            ASSERT_EQ(series.size(), 2u);
            EXPECT_TRUE(sameValues(series[0].y, c.watchRun));
            EXPECT_TRUE(series[0].hasBreaks);
            EXPECT_TRUE(sameValues(series[1].y, {nan, nan, nan}));
            // The X axis is the one of every other quantity.
            for (size_t k = 0; k < 2; ++k) {
                // Speed needs no extras, so its X values serve as the reference, for the run that
                // consists of breaks alone too.
                const auto speed =
                    buildChartSeries(store, ticks({series[k].run}), ChartQuantity::Speed, axis);
                EXPECT_TRUE(sameValues(series[k].x, speed[0].x)) << k;
            }
            EXPECT_EQ(series[0].date, QDate(2024, 5, 1));
        }
    }
    // Points alone carry neither.
    EXPECT_TRUE(
        sameValues(seriesOf(threePoints(), ChartQuantity::Cadence, ChartAxisX::Time).y, {nan, nan, nan}));
}
