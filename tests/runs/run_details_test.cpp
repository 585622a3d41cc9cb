#include "run_fixtures.h"
#include "runs/run_details.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"
#include "test_support.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

namespace
{

using testsupport::RunBuilder;

const QDateTime kMorning(QDate(2024, 5, 1), QTime(7, 30, 0));

struct ExpectedSplit {
    int km;
    double lengthKm;
    double elapsedS;
    double movingS;
    std::optional<double> pace;
    double gainM;
    std::optional<double> avgHr;
};

struct Case {
    const char *name;
    std::vector<TrackPoint> points;
    double distanceKm;
    double elapsedS;
    double movingS;
    std::optional<double> pace;
    std::optional<double> avgSpeed;
    double maxSpeed;
    double gainM;
    double lossM;
    std::optional<double> avgHr;
    std::optional<int> maxHr;
    std::vector<ExpectedSplit> splits;
};

Case tenKilometres()
{
    std::vector<ExpectedSplit> splits;
    for (int km = 1; km <= 10; ++km)
        splits.push_back({km, 1.0, km == 6 ? 420.0 : 300.0, 300, 300.0, 0, 150.0});
    return {"TenKilometresWithStop",
            testsupport::tenKilometresWithStop(7),
            10.0,
            3120,
            3000,
            300.0,
            12.0,
            12,
            0,
            0,
            150.0,
            150,
            splits};
}

// 100 m up in 2 m steps and back down, 30 m legs of 9 s (12 km/h): every
// second point is 4 m from the reference and counts whole. The first whole
// kilometre ends between points 33 and 34, so points 2 … 32 climb in it.
Case climbAndBack()
{
    RunBuilder b(7, kMorning, 300, 12, 140);
    for (int i = 1; i <= 50; ++i)
        b.add(30, 9, 300 + 2 * i, 12, 140);
    for (int i = 1; i <= 50; ++i)
        b.add(30, 9, 400 - 2 * i, 12, 140);
    const double kmTime = 9.0 * 1000.0 / 30.0; // 300 s
    return {"ClimbAndBack",
            b.points(),
            3.0,
            900,
            900,
            300.0,
            12.0,
            12,
            100,
            100,
            140.0,
            140,
            {{1, 1.0, kmTime, kmTime, 300.0, 64, 140.0},
             {2, 1.0, kmTime, kmTime, 300.0, 36, 140.0},
             {3, 1.0, kmTime, kmTime, 300.0, 0, 140.0}}};
}

// Height gained while standing (speed 0) or across a pause of the device
// (a leg over 30 s) moves the reference without counting.
Case climbWhileStopped()
{
    RunBuilder b(7, kMorning, 300, 12, 150);
    b.add(50, 15, 300, 12, 150);
    b.add(0, 15, 310, 0, 150);   // standing: the reference goes to 310
    b.add(50, 60, 330, 12, 150); // paused: to 330
    b.add(50, 15, 334, 12, 150); // moving: 4 m counted
    b.add(50, 15, 330, 12, 150); // 4 m down counted
    return {"ClimbWhileStoppedNotCounted",
            b.points(),
            0.2,
            120,
            45,
            45 / 0.2,
            0.2 / (45 / 3600.0),
            12,
            4,
            4,
            150.0,
            150,
            {{1, 0.2, 120, 45, 45 / 0.2, 4, 150.0}}};
}

// Over midnight the date carries the day: 45 s, not a day back.
Case overMidnight()
{
    RunBuilder b(7, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 30)), 300, 12, 0);
    b.add(50, 15, 300, 12, 120);
    b.add(50, 15, 300, 12, 140); // 00:00:00 on the next day
    b.add(50, 15, 300, 14, 160);
    return {"OverMidnight",
            b.points(),
            0.15,
            45,
            45,
            300.0,
            12.0,
            14,
            0,
            0,
            140.0,
            160,
            {{1, 0.15, 45, 45, 300.0, 0, 140.0}}};
}

// A gap of 10 minutes between two points is not moving, although the speed
// at its end is; its length still counts.
Case gapOfTenMinutes()
{
    RunBuilder b(7, kMorning, 300, 12, 150);
    for (int i = 0; i < 4; ++i)
        b.add(50, 15, 300, 12, 150);
    b.add(50, 600, 300, 12, 150);
    for (int i = 0; i < 2; ++i)
        b.add(50, 15, 300, 12, 150);
    return {"GapOfTenMinutes",
            b.points(),
            0.35,
            690,
            90,
            90 / 0.35,
            0.35 / (90 / 3600.0),
            12,
            0,
            0,
            150.0,
            150,
            {{1, 0.35, 690, 90, 90 / 0.35, 0, 150.0}}};
}

Case singlePoint()
{
    RunBuilder b(7, kMorning, 300, 8.5, 130);
    return {"SinglePoint",
            b.points(),
            0,
            0,
            0,
            std::nullopt,
            std::nullopt,
            8.5,
            0,
            0,
            130.0,
            130,
            std::vector<ExpectedSplit>{}};
}

// 1.2 km without a heart rate: the 200 m rest is a split of its own.
Case withoutHeartRate()
{
    RunBuilder b(7, kMorning, 300, 12, 0);
    for (int i = 0; i < 24; ++i)
        b.add(50, 15, 300, 12, 0);
    return {"WithoutHeartRate",
            b.points(),
            1.2,
            360,
            360,
            300.0,
            12.0,
            12,
            0,
            0,
            std::nullopt,
            std::nullopt,
            {{1, 1.0, 300, 300, 300.0, 0, std::nullopt}, {2, 0.2, 60, 60, 300.0, 0, std::nullopt}}};
}

// 1.03 km: a rest of 30 m joins the first kilometre. Points of 10 m every
// 3 s; the slow stretch (0.5 km/h) in the middle is a stop.
Case shortRestJoins()
{
    RunBuilder b(7, kMorning, 300, 12, 150);
    for (int i = 1; i <= 103; ++i)
        b.add(10, 3, 300, i >= 11 && i <= 20 ? 0.5 : 12, i > 100 ? 170 : 150);
    const double avgHr = (101 * 150.0 + 3 * 170.0) / 104.0;
    return {"ShortRestJoinsLastKilometre",
            b.points(),
            1.03,
            309,
            279,
            279 / 1.03,
            1.03 / (279 / 3600.0),
            12,
            0,
            0,
            avgHr,
            170,
            {{1, 1.03, 309, 279, 279 / 1.03, 0, avgHr}}};
}

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// The cosine formula of the route length resolves a leg of 10 m to some
// micrometres, so lengths are compared to a millimetre and times, which
// follow lengths at the boundaries, to a millisecond.
constexpr double kKmTol = 1e-6;
constexpr double kSecondsTol = 1e-3;

class RunDetailsTable : public testing::TestWithParam<Case>
{
};

void expectOptional(const std::optional<double> &actual, const std::optional<double> &expected, double tol,
                    const char *what)
{
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, tol) << what;
    }
}

TEST_P(RunDetailsTable, FiguresMatchHandComputed)
{
    const Case &c = GetParam();
    const RunDetails d(c.points);
    EXPECT_EQ(d.run, 7);
    EXPECT_EQ(d.pointCount, int(c.points.size()));
    EXPECT_EQ(d.date, c.points.front().date);
    EXPECT_EQ(d.start, c.points.front().time);
    EXPECT_NEAR(d.distanceKm, c.distanceKm, kKmTol);
    EXPECT_EQ(d.elapsedS, c.elapsedS);
    EXPECT_EQ(d.movingS, c.movingS);
    expectOptional(d.paceSPerKm, c.pace, kSecondsTol, "pace");
    expectOptional(d.avgSpeedKmh, c.avgSpeed, 1e-4, "average speed");
    EXPECT_DOUBLE_EQ(d.maxSpeedKmh, c.maxSpeed);
    EXPECT_NEAR(d.gainM, c.gainM, 1e-9);
    EXPECT_NEAR(d.lossM, c.lossM, 1e-9);
    expectOptional(d.avgHr, c.avgHr, 1e-9, "average heart rate");
    EXPECT_EQ(d.maxHr, c.maxHr);

    ASSERT_EQ(d.splits.size(), c.splits.size());
    for (size_t i = 0; i < c.splits.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "split " << i + 1);
        const RunDetails::Split &s = d.splits[i];
        const ExpectedSplit &e = c.splits[i];
        EXPECT_EQ(s.km, e.km);
        EXPECT_NEAR(s.lengthKm, e.lengthKm, kKmTol);
        EXPECT_NEAR(s.elapsedS, e.elapsedS, kSecondsTol);
        EXPECT_NEAR(s.movingS, e.movingS, kSecondsTol);
        expectOptional(s.paceSPerKm, e.pace, kSecondsTol, "split pace");
        EXPECT_NEAR(s.gainM, e.gainM, 1e-9);
        expectOptional(s.avgHr, e.avgHr, 1e-9, "split heart rate");
    }
}

INSTANTIATE_TEST_SUITE_P(SyntheticRuns, RunDetailsTable,
                         testing::Values(tenKilometres(), climbAndBack(), climbWhileStopped(), overMidnight(),
                                         gapOfTenMinutes(), singlePoint(), withoutHeartRate(),
                                         shortRestJoins()),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// A receiver glitch: twenty points jumping 20,000 km back and forth. The
// splits are all there, alike within each leg, and what is kept of them
// grows with the points, not with the kilometres.
TEST(RunDetails, AGlitchOfManyKilometresKeepsSplitsInProportionToThePoints)
{
    std::vector<TrackPoint> pts;
    for (int i = 0; i < 20; ++i)
        pts.push_back(testsupport::trackPoint(i + 1, 3, QDate(2024, 5, 1), QTime(7, 0).addSecs(i * 5),
                                              i % 2 ? -45.0 : 45.0, i % 2 ? -170.0 : 10.0, 300, 20));
    const RunDetails d(pts);
    ASSERT_GT(d.distanceKm, 300000);
    // Every whole kilometre, and the rest as one more split unless it joined
    // the last.
    const qsizetype whole = qsizetype(std::floor(d.distanceKm));
    EXPECT_TRUE(d.splits.size() == whole || d.splits.size() == whole + 1) << d.splits.size();
    EXPECT_LE(d.splits.storedEntries(), 2 * qsizetype(pts.size()) + 1);

    double elapsed = 0, moving = 0, length = 0;
    qint64 km = 0;
    for (const RunDetails::Split &s : d.splits) {
        EXPECT_EQ(s.km, ++km);
        elapsed += s.elapsedS;
        moving += s.movingS;
        length += s.lengthKm;
    }
    EXPECT_NEAR(elapsed, d.elapsedS, 1e-3);
    EXPECT_NEAR(length, d.distanceKm, 1e-3);
    EXPECT_NEAR(moving, d.movingS, 1e-3);
    // A kilometre in the middle of the first leg takes its share of the 5 s.
    const RunDetails::Split mid = d.splits[1000];
    EXPECT_EQ(mid.km, 1001);
    EXPECT_NEAR(mid.elapsedS, 5.0 / (d.distanceKm / 19), 1e-3);
    EXPECT_EQ(mid.lengthKm, 1.0);
}

// A clock that jumps back: the elapsed time is the latest moment minus the
// earliest, as the run list's duration is, never negative.
TEST(RunDetails, ElapsedTimeIsLatestMinusEarliestLikeTheRunList)
{
    const QDate day(2024, 5, 1);
    std::vector<TrackPoint> pts = {
        testsupport::trackPoint(1, 1, day, QTime(8, 0), 49.2, 16.6),
        testsupport::trackPoint(2, 1, day, QTime(8, 10), 49.201, 16.6),
        testsupport::trackPoint(3, 1, day, QTime(7, 55), 49.202, 16.6),
        testsupport::trackPoint(4, 1, day, QTime(7, 58), 49.203, 16.6),
    };
    const RunDetails d(pts);
    EXPECT_EQ(d.elapsedS, 15 * 60);
    testsupport::TempDir dir;
    TrackStore store(dir.file("behy.cds"));
    store.appendPoints(pts);
    const RunSummary r = *store.run(1);
    EXPECT_EQ(d.elapsedS, double(r.maxStampMs - r.minStampMs) / 1000.0);
    EXPECT_EQ(detailtext::summary(d, QLocale::c())[3].second, QStringLiteral("15:00"));
}

TEST(RunDetails, NoPointsGiveEmptyDetails)
{
    const RunDetails d(std::span<const TrackPoint>{});
    EXPECT_EQ(d.pointCount, 0);
    EXPECT_EQ(d.distanceKm, 0);
    EXPECT_FALSE(d.paceSPerKm);
    EXPECT_FALSE(d.avgHr);
    EXPECT_TRUE(d.splits.empty());
}

TEST(RunDetailsText, TenKilometresInCzech)
{
    const RunDetails d(tenKilometres().points);
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    const auto rows = detailtext::summary(d, cs);
    std::vector<std::pair<QString, QString>> expected = {
        {"Datum", cs.toString(QDate(2024, 5, 1), runtext::shortDateFormat(cs))},
        {"Začátek", "7:30:00"},
        {"Vzdálenost", "10,00 km"},
        {"Celkový čas", "52:00"},
        {"Čas v pohybu", "50:00"},
        {"Průměrné tempo", "5:00 min/km"},
        {"Průměrná rychlost v pohybu", "12,00 km/h"},
        {"Maximální rychlost", "12,00 km/h"},
        {"Stoupání", "0 m"},
        {"Klesání", "0 m"},
        {"Průměrný tep", "150 tepů/min"},
        {"Maximální tep", "150 tepů/min"},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(detailtext::splitRow(d.splits[5], cs),
              QStringList({"6", "1,00 km", "7:00", "5:00 min/km", "0 m", "150"}));
    EXPECT_EQ(detailtext::splitRow(d.splits[5], QLocale(QLocale::English, QLocale::UnitedStates))[1],
              QStringLiteral("1.00 km"));
    EXPECT_EQ(detailtext::title(12), QStringLiteral("Detail záznamu č. 12"));
    // The start in the locale's long time format, without a time zone.
    EXPECT_EQ(detailtext::summary(d, QLocale(QLocale::English, QLocale::UnitedStates))[1].second,
              QStringLiteral("7:30:00 AM"));
}

TEST(RunDetailsText, ClockAndPace)
{
    struct {
        double seconds;
        const char *text;
    } const cases[] = {{0, "0:00"},       {299.5, "5:00"},   {299.4, "4:59"},     {59.6, "1:00"},
                       {3600, "1:00:00"}, {3723, "1:02:03"}, {36000, "10:00:00"}, {-61, "-1:01"}};
    for (const auto &c : cases)
        EXPECT_EQ(detailtext::clock(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
    EXPECT_EQ(detailtext::pace(299.7), QStringLiteral("5:00 min/km"));
    EXPECT_EQ(detailtext::pace(std::nullopt), QStringLiteral("–"));
}

} // namespace

// The distance is the route length of the run list, to the last bit, on a
// track that wanders in both latitude and longitude.
TEST(RunDetails, DistanceIsTheRunListsRouteLength)
{
    testsupport::TempDir dir;
    std::vector<TrackPoint> pts;
    for (int i = 0; i < 500; ++i)
        pts.push_back(testsupport::trackPoint(i + 1, 1, QDate(2024, 5, 1), QTime(6, 0).addSecs(i * 3),
                                              49.2 + 0.0001 * i + 0.00003 * (i % 7),
                                              16.6 + 0.00013 * i - 0.00002 * (i % 5)));
    TrackStore store(dir.file("behy.cds"));
    store.appendPoints(pts);
    const RunDetails d(store.points(1));
    EXPECT_EQ(d.distanceKm, store.run(1)->routeKm);
    EXPECT_GT(d.distanceKm, 5.0);

    // Given the length the store keeps, the details show it and cut the
    // same splits by the quicker legs.
    const RunDetails given(store.points(1), store.run(1)->routeKm);
    EXPECT_EQ(given.distanceKm, store.run(1)->routeKm);
    ASSERT_EQ(given.splits.size(), d.splits.size());
    for (qsizetype i = 0; i < d.splits.size(); ++i) {
        EXPECT_NEAR(given.splits[i].lengthKm, d.splits[i].lengthKm, 1e-9) << i;
        EXPECT_NEAR(given.splits[i].elapsedS, d.splits[i].elapsedS, 1e-6) << i;
    }
    EXPECT_EQ(given.movingS, d.movingS);
    EXPECT_EQ(given.gainM, d.gainM);
}
