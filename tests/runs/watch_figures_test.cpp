// The watch's figures of a run: cadence, power and temperature over its
// points, and the figures of each lap from the points recorded during it.
#include "runs/watch_figures.h"
#include "store/geo.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>

namespace
{

constexpr qint32 kOffsetS = 7200; // a summer morning in Prague
constexpr qint64 kMinuteMs = 60000;

// Ten points a minute apart from 07:30 local time, 0.001° of latitude
// apart, heart rate 141 to 150.
std::vector<TrackPoint> tenPoints(qint32 run = 1, qint32 firstId = 1)
{
    std::vector<TrackPoint> pts;
    for (int i = 0; i < 10; ++i) {
        TrackPoint p =
            testsupport::trackPoint(firstId + i, run, QDate(2024, 5, 1), QTime(7, 30).addSecs(i * 60),
                                    49.2 + 0.001 * i, 16.6, 250, 10, 141 + i);
        p.utcOffsetS = kOffsetS;
        pts.push_back(p);
    }
    return pts;
}

qint64 startOf(const std::vector<TrackPoint> &pts)
{
    return pts.front().instantMs();
}

// Cadence: none at the first point, 0 (standing) at the second, then 170 to
// 184; power 200 to 290 but none at the fifth; temperature at two points.
std::vector<PointExtras> extrasOf(const std::vector<TrackPoint> &pts)
{
    std::vector<PointExtras> out;
    for (size_t i = 0; i < pts.size(); ++i) {
        PointExtras e;
        e.id = pts[i].id;
        e.cadence = i == 0 ? kNoValue : i == 1 ? 0 : 170 + 2 * double(i - 2);
        e.power = i == 4 ? kNoValue : 200 + 10 * double(i);
        if (i == 3 || i == 7)
            e.temperature = i == 3 ? 20 : 21;
        out.push_back(e);
    }
    return out;
}

double routeKm(const std::vector<TrackPoint> &pts, size_t from, size_t to)
{
    geo::Route r;
    for (size_t i = from; i < to; ++i)
        r.add(pts[i].lat, pts[i].lon);
    return r.km();
}

} // namespace

TEST(WatchFigures, RunAveragesLeaveOutMissingValuesAndStandingCadence)
{
    const auto pts = tenPoints();
    const auto extras = extrasOf(pts);
    const WatchFigures f = watchFigures(pts, extras, {});
    // 170, 172, …, 184: the 0 of a runner standing is no rhythm.
    ASSERT_TRUE(f.avgCadence && f.maxCadence);
    EXPECT_DOUBLE_EQ(*f.avgCadence, 177);
    EXPECT_DOUBLE_EQ(*f.maxCadence, 184);
    // 200 … 290 without 240.
    ASSERT_TRUE(f.avgPower && f.maxPower);
    EXPECT_DOUBLE_EQ(*f.avgPower, (2450.0 - 240.0) / 9.0);
    EXPECT_DOUBLE_EQ(*f.maxPower, 290);
    ASSERT_TRUE(f.avgTemperature);
    EXPECT_DOUBLE_EQ(*f.avgTemperature, 20.5);
    EXPECT_TRUE(f.laps.empty());
    EXPECT_TRUE(f.anyPointValue());

    // A download has none of it.
    const WatchFigures none = watchFigures(pts, {}, {});
    EXPECT_FALSE(none.avgCadence || none.maxCadence || none.avgPower || none.maxPower || none.avgTemperature);
    EXPECT_FALSE(none.anyPointValue());
    // Extras of points that are not the run's are passed by.
    std::vector<PointExtras> foreign = {{500, 180, 250, 15}};
    EXPECT_FALSE(watchFigures(pts, foreign, {}).anyPointValue());
}

TEST(WatchFigures, EachLapTakesThePointsOfItsSpan)
{
    const auto pts = tenPoints();
    const auto extras = extrasOf(pts);
    const qint64 t0 = startOf(pts);
    const double nan = kNoValue;
    struct Case {
        const char *name;
        Lap lap;
        qsizetype points;
        std::optional<double> km, paceS, hr, cadence, power;
    } cases[] = {
        // Points 1–5 (the end is the next lap's start, not its own).
        {"first five minutes, measured by the watch",
         {t0, 5 * kMinuteMs, 1000, LapTrigger::Manual},
         5,
         1.0,
         300.0,
         143.0,
         (170.0 + 172 + 174) / 3,
         (200.0 + 210 + 220 + 230) / 4},
        // Points 6–10; without the watch's distance, the route of its points.
        {"last five minutes without a distance",
         {t0 + 5 * kMinuteMs, 5 * kMinuteMs, nan, LapTrigger::Time},
         5,
         routeKm(pts, 5, 10),
         300.0 / routeKm(pts, 5, 10),
         148.0,
         180.0,
         270.0},
        // Overlaps both: points 3–6, kept as the file has it.
        {"overlapping the others",
         {t0 + 2 * kMinuteMs, 4 * kMinuteMs, 400, LapTrigger::Distance},
         4,
         0.4,
         600.0,
         144.5,
         (170.0 + 172 + 174 + 176) / 4,
         (220.0 + 230 + 250) / 3},
        // A day later: no point lies in it.
        {"outside the points",
         {t0 + 24 * 60 * kMinuteMs, kMinuteMs, nan, LapTrigger::Unknown},
         0,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt},
    };
    std::vector<Lap> laps;
    for (const Case &c : cases)
        laps.push_back(c.lap);
    const WatchFigures f = watchFigures(pts, extras, laps);
    ASSERT_EQ(f.laps.size(), std::size(cases));
    const auto near = [](const std::optional<double> &a, const std::optional<double> &b) {
        return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 1e-9);
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const WatchFigures::LapRow &row = f.laps[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(row.lap, c.lap);
        EXPECT_EQ(row.pointCount, c.points);
        EXPECT_TRUE(near(row.distanceKm, c.km)) << row.distanceKm.value_or(-1);
        EXPECT_TRUE(near(row.paceSPerKm, c.paceS)) << row.paceSPerKm.value_or(-1);
        EXPECT_TRUE(near(row.avgHr, c.hr)) << row.avgHr.value_or(-1);
        EXPECT_TRUE(near(row.avgCadence, c.cadence)) << row.avgCadence.value_or(-1);
        EXPECT_TRUE(near(row.avgPower, c.power)) << row.avgPower.value_or(-1);
    }
    // Without extras the laps still have time, distance and heart rate.
    const WatchFigures plain = watchFigures(pts, {}, laps);
    ASSERT_EQ(plain.laps.size(), std::size(cases));
    EXPECT_TRUE(near(plain.laps[0].avgHr, 143.0));
    EXPECT_FALSE(plain.laps[0].avgCadence || plain.laps[0].avgPower);
}

// Points out of time order (a clock set back) are still found by their
// instant; the lap's local start is that of the points.
TEST(WatchFigures, UnorderedPointsAndTheLocalStart)
{
    auto pts = tenPoints();
    std::swap(pts[2].time, pts[7].time);
    const qint64 t0 = startOf(pts);
    const Lap lap{t0 + 5 * kMinuteMs, 5 * kMinuteMs, 1000, LapTrigger::Distance};
    const WatchFigures f = watchFigures(pts, {}, std::vector<Lap>{lap});
    ASSERT_EQ(f.laps.size(), 1u);
    // Points 6, 7, 9 and 10 by their place, and point 3 that now carries 07:37.
    EXPECT_EQ(f.laps[0].pointCount, 5);
    EXPECT_DOUBLE_EQ(*f.laps[0].avgHr, (143.0 + 146 + 147 + 149 + 150) / 5);
    EXPECT_EQ(f.laps[0].utcOffsetS, kOffsetS);
    EXPECT_EQ(f.laps[0].localStart(), QDateTime(QDate(2024, 5, 1), QTime(7, 35)));
    // Before the first point: the first point's offset.
    const WatchFigures early = watchFigures(pts, {}, std::vector<Lap>{{t0 - kMinuteMs, kMinuteMs}});
    EXPECT_EQ(early.laps[0].localStart(), QDateTime(QDate(2024, 5, 1), QTime(7, 29)));
}

TEST(WatchTexts, FiguresOnlyWhereTheRunHasThem)
{
    const auto pts = tenPoints();
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    const WatchFigures f = watchFigures(pts, extrasOf(pts), {});
    using Rows = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(watchtext::summary(f, Sport::Running, cs),
              (Rows{{QString::fromUtf8("Průměrná kadence"), QString::fromUtf8("177 kroků/min")},
                    {QString::fromUtf8("Maximální kadence"), QString::fromUtf8("184 kroků/min")},
                    {QString::fromUtf8("Průměrný výkon"), QString::fromUtf8("246 W")},
                    {QString::fromUtf8("Maximální výkon"), QString::fromUtf8("290 W")},
                    {QString::fromUtf8("Průměrná teplota"), QString::fromUtf8("20,5 °C")}}));
    // A bike's cadence is revolutions; a run without extras adds no line.
    EXPECT_EQ(watchtext::summary(f, Sport::Cycling, QLocale::c())[0].second,
              QString::fromUtf8("177 ot./min"));
    EXPECT_TRUE(watchtext::summary(watchFigures(pts, {}, {}), Sport::Running, cs).empty());
    // Power alone.
    std::vector<PointExtras> powerOnly = {{pts[0].id, kNoValue, 1234.6, kNoValue}};
    const Rows power = watchtext::summary(watchFigures(pts, powerOnly, {}), Sport::Running, cs);
    ASSERT_EQ(power.size(), 2u);
    EXPECT_EQ(power[0].second, QString::fromUtf8("1235 W")); // no thousands separator
}

TEST(WatchTexts, LapTableRows)
{
    const auto pts = tenPoints();
    const qint64 t0 = startOf(pts);
    const std::vector<Lap> laps = {{t0, 5 * kMinuteMs, 1000, LapTrigger::Manual},
                                   {t0 + 24 * 60 * kMinuteMs, 65 * kMinuteMs + 1000, kNoValue}};
    const WatchFigures f = watchFigures(pts, extrasOf(pts), laps);
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    EXPECT_EQ(watchtext::lapsCaption(), QString::fromUtf8("Okruhy z hodinek"));
    EXPECT_EQ(watchtext::lapHeaders(),
              (QStringList{QString::fromUtf8("Okruh"), QString::fromUtf8("Délka"), QString::fromUtf8("Čas"),
                           QString::fromUtf8("Tempo"), QString::fromUtf8("Tep"), QString::fromUtf8("Kadence"),
                           QString::fromUtf8("Výkon")}));
    EXPECT_EQ(watchtext::lapRow(0, f.laps[0], cs),
              (QStringList{"1", QString::fromUtf8("1,00 km"), "5:00", "5:00 min/km", "143", "172", "215"}));
    const QString dash = QString::fromUtf8("–");
    EXPECT_EQ(watchtext::lapRow(1, f.laps[1], cs),
              (QStringList{"2", dash, "1:05:01", dash, dash, dash, dash}));
}

// What the details read from the file: the points as always, and only for
// a watch's run its extras and laps.
TEST(WatchFigures, ReadRecordingFromTheStore)
{
    testsupport::TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const auto watchRun = tenPoints(1, 1);
    const auto download = tenPoints(2, 11);
    store.appendPoints(watchRun);
    store.appendPoints(download);
    std::vector<PointExtras> extras = extrasOf(watchRun);
    store.putPointExtras(extras);
    const std::vector<Lap> laps = {
        {startOf(watchRun), 5 * kMinuteMs, 1000, LapTrigger::Manual},
        {startOf(watchRun) + 5 * kMinuteMs, 5 * kMinuteMs, 1000, LapTrigger::Manual}};
    store.putLaps(1, laps);

    const RunRecording r = readRecording(store, 1);
    EXPECT_EQ(r.points, store.points(1));
    ASSERT_EQ(r.extras.size(), extras.size());
    for (size_t i = 0; i < extras.size(); ++i)
        EXPECT_EQ(r.extras[i].id, extras[i].id);
    EXPECT_EQ(r.laps, laps);

    const RunRecording d = readRecording(store, 2);
    EXPECT_EQ(d.points, store.points(2));
    EXPECT_TRUE(d.extras.empty());
    EXPECT_TRUE(d.laps.empty());
    EXPECT_TRUE(readRecording(store, 3).points.empty());
}
