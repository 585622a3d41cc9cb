#include "run_fixtures.h"
#include "runs/run_details.h"
#include "runs/run_summary_text.h"
#include "runs/training.h"
#include "runs/training_texts.h"
#include "runs/zones.h"
#include "store/track_store.h"
#include "test_support.h"

#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

namespace
{

using testsupport::RunBuilder;
using training::Grouping;

// The cosine formula of the route length resolves a leg of 50 m to some
// micrometres, which add up over a few kilometres of them to millimetres.
constexpr double kKmTol = 1e-5;
constexpr double kSecondsTol = 1e-3;

// ---- Periods --------------------------------------------------------------

TEST(TrainingPeriods, IsoWeeksMonthsAndYears)
{
    struct {
        QDate date;
        const char *week, *month, *year;
    } const cases[] = {
        {QDate(2024, 12, 30), "2025-W01", "2024-12", "2024"}, // Monday of the week holding 2 January
        {QDate(2024, 12, 31), "2025-W01", "2024-12", "2024"},
        {QDate(2025, 1, 1), "2025-W01", "2025-01", "2025"},
        {QDate(2021, 1, 3), "2020-W53", "2021-01", "2021"}, // Sunday ending 2020's long year
        {QDate(2021, 1, 4), "2021-W01", "2021-01", "2021"},
        {QDate(2024, 5, 5), "2024-W18", "2024-05", "2024"}, // Sunday
        {QDate(2024, 5, 6), "2024-W19", "2024-05", "2024"}, // Monday
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(training::periodKey(c.date, Grouping::Week), QString::fromLatin1(c.week));
        EXPECT_EQ(training::periodKey(c.date, Grouping::Month), QString::fromLatin1(c.month));
        EXPECT_EQ(training::periodKey(c.date, Grouping::Year), QString::fromLatin1(c.year));
    }
    EXPECT_EQ(training::periodStart(QDate(2021, 1, 3), Grouping::Week), QDate(2020, 12, 28));
}

// `km` kilometres of 100 m legs, every leg of a kilometre taking a tenth of
// its time in kmSeconds, from `start`.
std::vector<TrackPoint> kilometres(qint32 run, const QDateTime &start, const std::vector<int> &kmSeconds,
                                   qint32 firstId = 1)
{
    RunBuilder b(run, start, 300, 12, 150, firstId);
    for (int s : kmSeconds)
        for (int leg = 0; leg < 10; ++leg)
            b.add(100, s / 10, 300, 12, 150);
    return b.points();
}

// Runs on both sides of a year's end and of a Sunday midnight, each made
// of whole kilometres so that every figure is worked out by hand.
std::vector<training::RunFigures> boundaryRuns()
{
    std::vector<training::RunFigures> runs;
    // 1: Sunday 5 May 2024 23:30, 2 km in 10 minutes: it ends on Monday and
    // still counts in week 18.
    runs.push_back(training::runFigures(
        kilometres(1, QDateTime(QDate(2024, 5, 5), QTime(23, 30)), {300, 300}), Sport::Running));
    // 2: Monday 6 May 2024, 1 km in 5:00.
    runs.push_back(training::runFigures(kilometres(2, QDateTime(QDate(2024, 5, 6), QTime(7, 0)), {300}),
                                        Sport::Running));
    // 3: Tuesday 31 December 2024, 2 km climbing 20 m in 2 m steps (counted
    // at every second point, 4 m each), in 10:00.
    {
        RunBuilder b(3, QDateTime(QDate(2024, 12, 31), QTime(8, 0)), 300, 12, 150);
        for (int leg = 1; leg <= 20; ++leg)
            b.add(100, 30, 300 + 2 * std::min(leg, 10), 12, 150);
        runs.push_back(training::runFigures(b.points(), Sport::Running));
    }
    // 4: Wednesday 1 January 2025, 3 km in 18:00 of moving and a 2:00 stop.
    {
        RunBuilder b(4, QDateTime(QDate(2025, 1, 1), QTime(9, 0)), 300, 10, 150);
        for (int leg = 1; leg <= 60; ++leg) {
            b.add(50, 18, 300, 10, 150);
            if (leg == 30)
                b.add(0, 120, 300, 0, 150);
        }
        runs.push_back(training::runFigures(b.points(), Sport::Running));
    }
    return runs;
}

struct ExpectedPeriod {
    const char *period;
    int runs;
    double km, elapsedS, movingS, gainM, longestKm;
    std::optional<double> pace;
};

TEST(TrainingTotals, PeriodsHoldTheirRunsFiguresSummed)
{
    const std::vector<training::RunFigures> runs = boundaryRuns();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_NEAR(runs[2].gainM, 20, 1e-9);
    EXPECT_EQ(runs[3].elapsedS, 1200);
    EXPECT_EQ(runs[3].movingS, 1080);

    struct {
        Grouping by;
        std::vector<ExpectedPeriod> rows;
    } const cases[] = {
        {Grouping::Week,
         {{"2024-W18", 1, 2, 600, 600, 0, 2, 300},
          {"2024-W19", 1, 1, 300, 300, 0, 1, 300},
          {"2025-W01", 2, 5, 1800, 1680, 20, 3, 1680 / 5.0}}},
        {Grouping::Month,
         {{"2024-05", 2, 3, 900, 900, 0, 2, 300},
          {"2024-12", 1, 2, 600, 600, 20, 2, 300},
          {"2025-01", 1, 3, 1200, 1080, 0, 3, 360}}},
        {Grouping::Year, {{"2024", 3, 5, 1500, 1500, 20, 2, 300}, {"2025", 1, 3, 1200, 1080, 0, 3, 360}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(training::groupingName(c.by).toStdString());
        const std::vector<training::PeriodTotals> t = training::totals(runs, c.by);
        ASSERT_EQ(t.size(), c.rows.size());
        for (size_t i = 0; i < t.size(); ++i) {
            const ExpectedPeriod &e = c.rows[i];
            SCOPED_TRACE(e.period);
            EXPECT_EQ(t[i].period, QString::fromLatin1(e.period));
            EXPECT_EQ(t[i].runs, e.runs);
            EXPECT_NEAR(t[i].distanceKm, e.km, kKmTol);
            EXPECT_NEAR(t[i].elapsedS, e.elapsedS, kSecondsTol);
            EXPECT_NEAR(t[i].movingS, e.movingS, kSecondsTol);
            EXPECT_NEAR(t[i].gainM, e.gainM, 1e-9);
            EXPECT_NEAR(t[i].longestKm, e.longestKm, kKmTol);
            ASSERT_TRUE(t[i].paceSPerKm);
            EXPECT_NEAR(*t[i].paceSPerKm, *e.pace, kSecondsTol);
        }
    }
}

TEST(TrainingTotals, RunWithoutDistanceHasNoPace)
{
    RunBuilder b(1, QDateTime(QDate(2024, 5, 6), QTime(7, 0)), 300, 0, 150);
    b.add(0, 60, 300, 0, 150);
    const auto t = training::totals({training::runFigures(b.points(), Sport::Running)}, Grouping::Week);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].runs, 1);
    EXPECT_FALSE(t[0].paceSPerKm);
    EXPECT_EQ(training::totalsRow(t[0], QLocale(QLocale::Czech))[6], QStringLiteral("–"));
}

TEST(TrainingTotals, TextsInTheLocale)
{
    const auto t = training::totals(boundaryRuns(), Grouping::Week);
    EXPECT_EQ(training::totalsRow(t[2], QLocale(QLocale::Czech, QLocale::CzechRepublic)),
              QStringList({"2025-W01", "2", "5,00", "30:00", "28:00", "20", "5:36 min/km", "3,00", "–", "–",
                           "–", "–", "–", "–"}));
    EXPECT_EQ(training::totalsRow(t[2], QLocale(QLocale::English, QLocale::UnitedStates))[2],
              QStringLiteral("5.00"));
}

TEST(TrainingPeriods, CzechNamesOfMonthsAndTheDaysOfWeeks)
{
    const struct {
        QDate day;
        Grouping by;
        const char *label;
    } cases[] = {
        {QDate(2026, 12, 9), Grouping::Week, "2026-W50 (7.–13. 12. 2026)"},
        {QDate(2026, 12, 3), Grouping::Week, "2026-W49 (30. 11.–6. 12. 2026)"},
        // The week of the new year belongs to the year of its Thursday.
        {QDate(2027, 1, 1), Grouping::Week, "2026-W53 (28. 12. 2026–3. 1. 2027)"},
        {QDate(2026, 12, 31), Grouping::Month, "prosinec 2026"},
        {QDate(2026, 1, 1), Grouping::Month, "leden 2026"},
        {QDate(2025, 7, 14), Grouping::Month, "červenec 2025"},
        {QDate(2025, 7, 14), Grouping::Year, "2025"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(training::periodLabel(training::periodStart(c.day, c.by), c.by),
                  QString::fromUtf8(c.label));
    }
}

TEST(TrainingTotals, ZonesAreNoneWithoutASetAndTimesWithOne)
{
    RunBuilder b(1, QDateTime(QDate(2024, 5, 6), QTime(7, 0)), 300, 0, 150);
    b.add(0, 60, 300, 0, 150);
    const std::vector<training::RunFigures> runs{training::runFigures(b.points(), Sport::Running)};
    ZoneSet set;
    set.validFrom = QDate(2024, 5, 1);
    set.method = ZoneMethod::HrMax;
    set.maxBpm = 190;
    set = zones::withBounds(set);
    const struct {
        const char *why;
        std::vector<ZoneSet> sets;
        bool held;
    } cases[] = {{"no set", {}, false},
                 {"a set from after the run",
                  {[&] {
                      ZoneSet later = set;
                      later.validFrom = QDate(2024, 6, 1);
                      return later;
                  }()},
                  false},
                 {"a set holding on the run's day", {set}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto t = training::totals(runs, Grouping::Week, c.sets);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].zonesHeld, c.held);
        const QStringList zoneCells = training::totalsRow(t[0], QLocale(QLocale::Czech)).mid(8);
        ASSERT_EQ(zoneCells.size(), 6);
        for (const QString &cell : zoneCells)
            EXPECT_EQ(cell == QStringLiteral("–"), !c.held) << cell.toStdString();
    }
}

TEST(TrainingChart, BarsTellTheirValueAndTheRunningPeriodIsExplained)
{
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    training::ChartBar bar{QStringLiteral("2026-12"), QDate(2026, 12, 1), 42.5, false};
    EXPECT_EQ(training::barToolTip(bar, Grouping::Month, cs), QStringLiteral("prosinec 2026: 42,50 km"));
    bar.current = true;
    EXPECT_EQ(training::barToolTip(bar, Grouping::Month, cs),
              QStringLiteral("prosinec 2026: 42,50 km (probíhá)"));
    EXPECT_EQ(
        training::currentPeriodNote(Grouping::Week, QDate(2026, 12, 9)),
        QStringLiteral("Oranžový sloupec je tento týden (7.–13. 12. 2026): ještě neskončil, jeho vzdálenost "
                       "ještě poroste."));
    EXPECT_EQ(
        training::currentPeriodNote(Grouping::Month, QDate(2026, 12, 9)),
        QStringLiteral("Oranžový sloupec je tento měsíc (prosinec 2026): ještě neskončil, jeho vzdálenost "
                       "ještě poroste."));
    EXPECT_EQ(training::currentPeriodNote(Grouping::Year, QDate(2026, 12, 9)),
              QStringLiteral("Oranžový sloupec je tento rok (2026): ještě neskončil, jeho vzdálenost ještě "
                             "poroste."));
}

TEST(TrainingChart, LastPeriodsUpToTodayWithTheCurrentOneMarked)
{
    const auto runs = boundaryRuns();
    const QDate today(2025, 1, 2);
    const auto weeks = training::chartBars(training::totals(runs, Grouping::Week), Grouping::Week, today);
    ASSERT_EQ(weeks.size(), 52u);
    EXPECT_EQ(weeks.back().period, QStringLiteral("2025-W01"));
    EXPECT_TRUE(weeks.back().current);
    EXPECT_NEAR(weeks.back().distanceKm, 5, kKmTol);
    EXPECT_EQ(weeks.front().period, QStringLiteral("2024-W02"));
    EXPECT_EQ(std::count_if(weeks.begin(), weeks.end(), [](const auto &b) { return b.current; }), 1);
    // Week 18 is 35 weeks back: its 2 km stand among the empty ones.
    EXPECT_EQ(weeks[51 - 35].period, QStringLiteral("2024-W18"));
    EXPECT_NEAR(weeks[51 - 35].distanceKm, 2, kKmTol);

    const auto months = training::chartBars(training::totals(runs, Grouping::Month), Grouping::Month, today);
    ASSERT_EQ(months.size(), 24u);
    EXPECT_EQ(months.front().period, QStringLiteral("2023-02"));
    EXPECT_EQ(months.back().period, QStringLiteral("2025-01"));

    const auto years =
        training::chartBars(training::totals(runs, Grouping::Year), Grouping::Year, QDate(2026, 3, 1));
    ASSERT_EQ(years.size(), 3u);
    EXPECT_EQ(years[0].period, QStringLiteral("2024"));
    EXPECT_NEAR(years[0].distanceKm, 5, kKmTol);
    EXPECT_EQ(years[2].period, QStringLiteral("2026"));
    EXPECT_EQ(years[2].distanceKm, 0);
    EXPECT_TRUE(years[2].current);
}

// ---- Bests ----------------------------------------------------------------

struct BestCase {
    const char *name;
    std::vector<TrackPoint> points;
    double km;
    std::optional<double> timeS;
    double startS;
    Sport sport = Sport::Running;
};

void PrintTo(const BestCase &c, std::ostream *os)
{
    *os << c.name;
}

const QDateTime kMorning(QDate(2024, 5, 1), QTime(7, 30, 0));

// The points with the one at `index` moved: a receiver's glitch that jumps
// away and comes back at the next fix.
std::vector<TrackPoint> withPointAt(std::vector<TrackPoint> points, size_t index, double lat, double lon)
{
    points[index].lat = lat;
    points[index].lon = lon;
    return points;
}

// The six kilometres of sixKm below with the point halfway through the fifth
// on the far side of the globe: two legs of some 20,000 km in 30 s each.
std::vector<TrackPoint> sixKmWithJump(qint32 run = 7, const QDateTime &start = kMorning)
{
    const auto sixKm = kilometres(run, start, {300, 300, 240, 300, 300, 300});
    return withPointAt(sixKm, 45, -sixKm[45].lat, sixKm[45].lon - 180);
}

std::vector<BestCase> bestCases()
{
    const auto sixKm = kilometres(7, kMorning, {300, 300, 240, 300, 300, 300});
    // One kilometre, 4:00 of moving and a minute's stop halfway: the
    // stretch takes 5:00.
    RunBuilder stop(7, kMorning, 300, 12, 150);
    for (int leg = 0; leg < 10; ++leg) {
        stop.add(100, 24, 300, 12, 150);
        if (leg == 4)
            stop.add(0, 60, 300, 0, 150);
    }
    // Legs of 400 m: the kilometre from the start ends halfway through the
    // third leg (60 s), at 240 + 30 s.
    RunBuilder mid(7, kMorning, 300, 12, 150);
    mid.add(400, 120, 300, 12, 150).add(400, 120, 300, 12, 150).add(400, 60, 300, 12, 150);
    // Three kilometres at 5:00 with the point at 1.5 km 5 km off to the
    // north: 5 km out and back in 30 s each.
    const auto threeKm = kilometres(7, kMorning, {300, 300, 300});
    const auto spike = withPointAt(threeKm, 15, threeKm[15].lat + 5.0 / 111.19, threeKm[15].lon);
    // 100 m legs at 40 km/h: a sprint, but one a runner can run.
    RunBuilder sprint(7, kMorning, 300, 40, 150);
    for (int leg = 0; leg < 10; ++leg)
        sprint.add(100, 9, 300, 40, 150);
    // A kilometre at 5:00, then one leg of 100 m in 7 s (51 km/h) and 900 m
    // at 5:00: across that leg the kilometre would take 4:37.
    RunBuilder tooFast(7, kMorning, 300, 12, 150);
    for (int leg = 0; leg < 10; ++leg)
        tooFast.add(100, 30, 300, 12, 150);
    tooFast.add(100, 7, 300, 51, 150);
    for (int leg = 0; leg < 9; ++leg)
        tooFast.add(100, 30, 300, 12, 150);
    return {
        {"SixKmOneKmBestStartsMidRun", sixKm, 1, 240, 600},
        {"SixKmFiveKm", sixKm, 5, 1440, 0},
        {"SixKmNoTenKm", sixKm, 10, std::nullopt, 0},
        {"StopInsideCounts", stop.points(), 1, 300, 0},
        {"EndInterpolatedInItsLeg", mid.points(), 1, 270, 0},
        {"ExactlyTheDistance", kilometres(7, kMorning, {330}), 1, 330, 0},
        {"SinglePoint", kilometres(7, kMorning, {}), 1, std::nullopt, 0},
        // A glitch of the position never makes a best; the run's real
        // stretches on either side of it still do.
        {"JumpToTheFarSideMakesNoMarathon", sixKmWithJump(), 42.195, std::nullopt, 0},
        {"JumpToTheFarSideMakesNoFiveKm", sixKmWithJump(), 5, std::nullopt, 0},
        {"JumpKeepsTheKilometreBeforeIt", sixKmWithJump(), 1, 240, 600},
        {"SpikeOfFiveKmMakesNoKilometre", spike, 1, 300, 0},
        {"SprintAtFortyKmhCounts", sprint.points(), 1, 90, 0},
        {"LegAboveTheLimitIsNotCrossed", tooFast.points(), 1, 300, 0},
        // The limit is the sport's: a ride crosses that leg, a walker's
        // sprint is no walk at all.
        {"LegAboveTheRunningLimitCountsInARide", tooFast.points(), 1, 277, 30, Sport::Cycling},
        {"SprintIsNoWalk", sprint.points(), 1, std::nullopt, 0, Sport::Walking},
        {"SpikeOfFiveKmIsNoRideEither", spike, 1, 300, 0, Sport::Cycling},
    };
}

class BestTable : public testing::TestWithParam<BestCase>
{
};

TEST_P(BestTable, FastestStretch)
{
    const BestCase &c = GetParam();
    const std::optional<training::Best> b = training::bestOver(c.points, c.km, c.sport);
    ASSERT_EQ(b.has_value(), c.timeS.has_value());
    if (b) {
        EXPECT_NEAR(b->timeS, *c.timeS, kSecondsTol);
        EXPECT_NEAR(b->startS, c.startS, kSecondsTol);
    }
}

INSTANTIATE_TEST_SUITE_P(SyntheticRuns, BestTable, testing::ValuesIn(bestCases()),
                         [](const testing::TestParamInfo<BestCase> &info) {
                             return std::string(info.param.name);
                         });

// Where each fastest stretch starts along the route, as the details show
// it: found by the same search that timed it.
TEST(TrainingBests, StretchStartsWhereTheFastestStretchBegins)
{
    const auto sixKm = kilometres(7, kMorning, {300, 300, 240, 300, 300, 300});
    RunBuilder mid(7, kMorning, 300, 12, 150);
    mid.add(400, 200, 300, 12, 150).add(400, 60, 300, 12, 150).add(400, 120, 300, 12, 150);
    mid.add(400, 120, 300, 12, 150);
    const struct {
        const char *name;
        std::vector<TrackPoint> points;
        double km;
        double startKm;
    } cases[] = {
        {"the fast third kilometre", sixKm, 1, 2.0},
        {"five from the start", sixKm, 5, 0.0},
        {"the kilometre before a jump", sixKmWithJump(), 1, 2.0},
        // Legs of 400 m taking 200, 60, 120 and 120 s: from the start the
        // kilometre takes 5:20, from the second point 4:00 (ending halfway
        // through the fourth leg).
        {"from the second point", mid.points(), 1, 0.4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto b = training::bestOver(c.points, c.km, Sport::Running);
        ASSERT_TRUE(b);
        EXPECT_NEAR(b->startKm, c.startKm, 1e-6);
        const auto all = training::runBests(c.points, Sport::Running);
        for (const auto &each : all)
            if (each && each->timeS == b->timeS)
                EXPECT_EQ(each->startKm, b->startKm);
    }
    // Kept in the file with the other figures and read back whole.
    const training::RunFigures f = training::runFigures(sixKm, Sport::Running);
    RunSummary summary;
    summary.run = f.run;
    summary.pointCount = f.pointCount;
    summary.date = f.date;
    const auto back = training::unpack(training::pack(f), summary);
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->bests[0]);
    EXPECT_NEAR(back->bests[0]->startKm, 2.0, 1e-6);
}

TEST(TrainingBests, PersonalBestsAcrossRuns)
{
    std::vector<training::RunFigures> runs;
    runs.push_back(
        training::runFigures(kilometres(1, kMorning, {300, 300, 240, 300, 300, 300}), Sport::Running));
    // Run 2 has the faster 5 km, run 3 the same kilometre as run 1, which
    // keeps it as the earlier.
    runs.push_back(training::runFigures(kilometres(2, kMorning.addDays(3), {290, 290, 250, 290, 280}, 1000),
                                        Sport::Running));
    runs.push_back(training::runFigures(
        kilometres(3, kMorning.addDays(5), {300, 300, 240, 300, 300, 300}, 2000), Sport::Running));
    const auto bests = training::personalBests(runs);
    ASSERT_EQ(bests.size(), 5u);
    EXPECT_EQ(bests[0].run, 1);
    EXPECT_NEAR(*bests[0].timeS, 240, kSecondsTol);
    EXPECT_NEAR(*bests[0].paceSPerKm, 240, kSecondsTol);
    EXPECT_EQ(bests[1].run, 2);
    EXPECT_NEAR(*bests[1].timeS, 1400, kSecondsTol);
    EXPECT_NEAR(bests[1].startS, 0, kSecondsTol);
    EXPECT_EQ(bests[1].date, QDate(2024, 5, 4));
    for (size_t i = 2; i < 5; ++i)
        EXPECT_FALSE(bests[i].timeS) << i;

    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    EXPECT_EQ(training::bestsRow(bests[1], cs),
              QStringList({"5 km", "23:20", "4:40 min/km",
                           cs.toString(QDate(2024, 5, 4), runtext::shortDateFormat(cs)), "2"}));
    EXPECT_EQ(training::bestsRow(bests[3], cs), QStringList({"Půlmaraton", "–", "–", "–", "–"}));
    EXPECT_EQ(training::bestName(42.195, cs), QStringLiteral("Maraton"));
}

TEST(TrainingBests, JumpsStayInTheDistanceAndNameTheirRunInTheOverview)
{
    const auto clean = kilometres(1, kMorning, {300, 300, 240, 300, 300, 300});
    const training::RunFigures jump =
        training::runFigures(sixKmWithJump(2, kMorning.addDays(1)), Sport::Running);
    const training::RunFigures plain = training::runFigures(clean, Sport::Running);
    EXPECT_EQ(plain.impossibleLegs, 0);
    EXPECT_EQ(jump.impossibleLegs, 2);
    // The distance is what the points say, as the run list shows it.
    EXPECT_EQ(jump.distanceKm, RunDetails(sixKmWithJump(2, kMorning.addDays(1))).distanceKm);
    EXPECT_GT(jump.distanceKm, 39000);
    EXPECT_FALSE(jump.bests[4]);

    // Kept in the file as computed.
    RunSummary summary;
    summary.run = 2;
    summary.pointCount = jump.pointCount;
    summary.date = jump.date;
    EXPECT_EQ(training::unpack(training::pack(jump), summary), jump);

    const std::vector<training::RunFigures> runs = {plain, jump};
    const auto week = training::totals(runs, Grouping::Week);
    ASSERT_EQ(week.size(), 1u);
    EXPECT_NEAR(week[0].distanceKm, plain.distanceKm + jump.distanceKm, kKmTol);
    EXPECT_EQ(week[0].impossibleLegRuns, std::vector<qint32>{2});
    EXPECT_EQ(training::impossibleLegRuns(runs), std::vector<qint32>{2});
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    EXPECT_EQ(
        training::impossibleLegsNotice(runs, cs),
        QString::fromUtf8(trainingtext::kImpossibleLegs).arg(QStringLiteral("43,2"), QStringLiteral("2")));
    EXPECT_EQ(training::impossibleLegsNotice({plain}, cs), QString());
    // The marathon of a lifetime is not one of them.
    const auto bests = training::personalBests(runs);
    EXPECT_FALSE(bests[4].timeS);
    EXPECT_EQ(bests[0].run, 1);
}

// The notice names the limit each listed run was measured by: the words
// for runners while every run named is a run, each sport's limit otherwise.
TEST(TrainingBests, NoticeSaysTheLimitOfEachSport)
{
    auto jumped = [](qint32 run, Sport sport, qint64 legs = 1) {
        training::RunFigures f;
        f.run = run;
        f.sport = sport;
        f.impossibleLegs = legs;
        return f;
    };
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QString runners = QString::fromUtf8(trainingtext::kImpossibleLegs);
    const QString sports = QString::fromUtf8(trainingtext::kImpossibleLegsBySport);
    std::vector<training::RunFigures> many;
    for (qint32 run = 25; run >= 1; --run)
        many.push_back(jumped(run, Sport::Running));
    struct {
        const char *name;
        std::vector<training::RunFigures> runs;
        QLocale locale;
        QString want;
    } const cases[] = {
        {"runs", {jumped(9, Sport::Running), jumped(2, Sport::Running, 3)}, cs, runners.arg("43,2", "2, 9")},
        {"runs in English", {jumped(2, Sport::Running)}, en, runners.arg("43.2", "2")},
        {"a ride", {jumped(4, Sport::Cycling)}, cs, sports.arg("kolo nad 108 km/h – 4")},
        {"several sports",
         {jumped(5, Sport::Walking), jumped(3, Sport::Running), jumped(7, Sport::Hiking),
          jumped(1, Sport::Walking), jumped(8, Sport::Other), jumped(6, Sport::Cycling, 0)},
         cs,
         sports.arg("běh nad 43,2 km/h – 3; chůze nad 14,4 km/h – 1, 5; turistika nad 14,4 km/h – 7; "
                    "jiné nad 180 km/h – 8")},
        {"many runs", many, cs,
         runners.arg("43,2",
                     "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 … (celkem 25)")},
        {"none", {jumped(6, Sport::Cycling, 0)}, cs, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(training::impossibleLegsNotice(c.runs, c.locale), c.want) << c.name;
}

// ---- Climb ----------------------------------------------------------------

enum class Jitter { None, Uniform3 };

// Points every 5 s at 12 km/h (16.7 m), altitudes from `profile` (metres
// at a distance in km), with seeded jitter of up to ±3 m kept to the
// device's 0.1 m.
template <typename Profile> std::vector<TrackPoint> climbRun(double km, Profile profile, Jitter j, int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    auto alt = [&](double at) {
        const double a = profile(at) + (j == Jitter::Uniform3 ? jitter(rng) : 0.0);
        return std::round(a * 10) / 10;
    };
    RunBuilder b(7, kMorning, alt(0), 12, 150);
    const int legs = int(std::lround(km * 1000 / (50.0 / 3.0)));
    for (int i = 1; i <= legs; ++i)
        b.add(50.0 / 3.0, 5, alt(i * km / legs), 12, 150);
    return b.points();
}

double flat(double)
{
    return 300;
}

// 1 km flat, 100 m up over 1 km, 100 m down over 1 km, 1 km flat.
double hill(double km)
{
    if (km <= 1 || km >= 3)
        return 300;
    return km <= 2 ? 300 + 100 * (km - 1) : 400 - 100 * (km - 2);
}

// 1 km flat, 100 m up over 1 km, 1 km flat at the top.
double climb(double km)
{
    return 300 + 100 * std::clamp(km - 1, 0.0, 1.0);
}

TEST(TrainingClimb, JitterDoesNotAddUp)
{
    for (int seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        const RunDetails flatRun(climbRun(10, flat, Jitter::Uniform3, seed));
        EXPECT_NEAR(flatRun.distanceKm, 10, 1e-3);
        EXPECT_LE(flatRun.gainM, 10);
        EXPECT_LE(flatRun.lossM, 10);

        const RunDetails hillRun(climbRun(4, hill, Jitter::Uniform3, seed));
        EXPECT_NEAR(hillRun.gainM, 100, 10);
        EXPECT_NEAR(hillRun.lossM, 100, 10);
    }
}

TEST(TrainingClimb, CleanClimbKeepsItsHeight)
{
    const RunDetails up(climbRun(3, climb, Jitter::None, 0));
    EXPECT_NEAR(up.gainM, 100, 3);
    EXPECT_NEAR(up.lossM, 0, 3);
    const RunDetails hillRun(climbRun(4, hill, Jitter::None, 0));
    EXPECT_NEAR(hillRun.gainM, 100, 3);
    EXPECT_NEAR(hillRun.lossM, 100, 3);
    // Clean altitude is taken as it is, jittery altitude is averaged.
    EXPECT_EQ(RunDetails::climbHalfWindow(climbRun(4, hill, Jitter::None, 0)), 0);
    EXPECT_GT(RunDetails::climbHalfWindow(climbRun(4, hill, Jitter::Uniform3, 1)), 0);
}

// Altitudes no ground has, or one point far above or below both its
// neighbours, are glitches of the receiver: they add no climb. A real step
// that the points after it keep still counts.
TEST(TrainingClimb, SpikesAndAltitudesOutOfRangeAddNothing)
{
    const auto base = climbRun(2, flat, Jitter::None, 0);
    const size_t last = base.size() - 1;
    const struct {
        const char *name;
        std::vector<std::pair<size_t, double>> altitudes; // point, altitude
        Jitter jitter;
        double gainM, lossM;
    } cases[] = {
        {"TwoSpikesApart", {{40, -9999}, {80, 9000}}, Jitter::None, 0, 0},
        {"TwoSpikesSideBySide", {{40, -9999}, {41, 9000}}, Jitter::None, 0, 0},
        {"SpikesInJitter", {{40, -9999}, {80, 9000}}, Jitter::Uniform3, 0, 0},
        {"SpikeAtTheStart", {{0, 2000}}, Jitter::None, 0, 0},
        {"SpikeAtTheEnd", {{last, -400}}, Jitter::None, 0, 0},
        {"BelowTheDeadSea", {{40, -600}, {41, -600}, {42, -600}}, Jitter::None, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto points = c.jitter == Jitter::None ? base : climbRun(2, flat, c.jitter, 1);
        for (const auto &[i, alt] : c.altitudes)
            points[i].alt = alt;
        const RunDetails d(points);
        // Jitter leaves a few metres, as on any flat run.
        const double tol = c.jitter == Jitter::None ? 1e-9 : 10;
        EXPECT_NEAR(d.gainM, c.gainM, tol);
        EXPECT_NEAR(d.lossM, c.lossM, tol);
        EXPECT_NEAR(training::runFigures(points, Sport::Running).gainM, d.gainM, 1e-9);
    }
    // A real step, which the points after it keep, is no spike.
    auto step = base;
    for (size_t i = 60; i < step.size(); ++i)
        step[i].alt = 420;
    EXPECT_NEAR(RunDetails(step).gainM, 120, 1e-9);
    EXPECT_NEAR(RunDetails(step).lossM, 0, 1e-9);
    // Nothing but impossible altitudes: no climb at all.
    auto nowhere = base;
    for (TrackPoint &p : nowhere)
        p.alt = -9999;
    EXPECT_EQ(RunDetails(nowhere).gainM, 0);
    EXPECT_EQ(RunDetails(nowhere).lossM, 0);
}

// Before the smoothing, the flat run showed hundreds of metres: the case is
// one the hysteresis alone does not hold.
TEST(TrainingClimb, JitterAloneWouldCountHundredsOfMetres)
{
    const auto points = climbRun(10, flat, Jitter::Uniform3, 1);
    double reference = points[0].alt, gain = 0;
    for (const TrackPoint &p : points) {
        if (p.alt - reference >= RunDetails::kHysteresisM)
            gain += p.alt - reference, reference = p.alt;
        else if (reference - p.alt >= RunDetails::kHysteresisM)
            reference = p.alt;
    }
    EXPECT_GT(gain, 150);
}

// ---- Figures kept in the file ---------------------------------------------

TEST(TrainingFigures, KeptWithTheSummaryAndEqualToTheComputedOnes)
{
    testsupport::TempDir dir;
    const QString path = dir.file("behy.cds");
    const auto run1 = kilometres(1, kMorning, {300, 300, 240, 300, 300, 300});
    const auto run2 = climbRun(4, hill, Jitter::Uniform3, 3);
    std::vector<TrackPoint> both = run1;
    for (TrackPoint p : run2) {
        p.id += 1000;
        p.run = 2;
        both.push_back(p);
    }
    {
        TrackStore store(path);
        training::keepFigures(store);
        store.appendPoints(both);
        for (const auto &r : store.runsWithFigures())
            EXPECT_FALSE(r.figures.isEmpty()) << r.summary.run;
    }
    const TrackStore reader(path, TrackStore::Mode::ReadOnly);
    const auto figures = training::allRunFigures(reader);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0], training::runFigures(reader.points(1), Sport::Running));
    EXPECT_EQ(figures[1], training::runFigures(reader.points(2), Sport::Running));
    EXPECT_NEAR(figures[0].bests[0]->timeS, 240, kSecondsTol);
}

TEST(TrainingFigures, RunGoingOnIsRecomputedWhole)
{
    testsupport::TempDir dir;
    TrackStore store(dir.file("behy.cds"));
    training::keepFigures(store);
    const auto run = kilometres(1, kMorning, {300, 300, 240, 300, 300, 300});
    const size_t half = run.size() / 2;
    store.appendPoints({run.begin(), run.begin() + std::ptrdiff_t(half)});
    store.appendPoints({run.begin() + std::ptrdiff_t(half), run.end()});
    const auto stored = store.runsWithFigures();
    ASSERT_EQ(stored.size(), 1u);
    const auto f = training::unpack(stored[0].figures, stored[0].summary);
    ASSERT_TRUE(f);
    EXPECT_EQ(*f, training::runFigures(run, Sport::Running));
    EXPECT_NEAR(f->distanceKm, 6, kKmTol);
}

// Figures that do not match the run (written before points were added by a
// program that does not keep them, or by another version of the
// computation) are not used.
TEST(TrainingFigures, StaleOrForeignFiguresAreRecomputed)
{
    testsupport::TempDir dir;
    TrackStore store(dir.file("behy.cds"));
    training::keepFigures(store);
    const auto run = kilometres(1, kMorning, {300, 300});
    store.appendPoints({run.begin(), run.begin() + 10});
    const QByteArray before = store.runsWithFigures()[0].figures;
    store.setFiguresMaker({});
    store.appendPoints({run.begin() + 10, run.end()});
    const auto after = store.runsWithFigures();
    EXPECT_TRUE(after[0].figures.isEmpty());
    EXPECT_FALSE(training::unpack(before, after[0].summary));
    QByteArray otherVersion = before;
    otherVersion[0] = char(otherVersion[0] + 1);
    RunSummary sameCount = after[0].summary;
    sameCount.pointCount = 10;
    EXPECT_TRUE(training::unpack(before, sameCount));
    EXPECT_FALSE(training::unpack(otherVersion, sameCount));
    EXPECT_FALSE(training::unpack(before.left(20), sameCount));
    EXPECT_NEAR(training::allRunFigures(store)[0].distanceKm, 2, kKmTol);
}

// Two kilometres at 5:00 with one leg of 100 m in 7 s between them
// (51 km/h): a runner's jump of the position, a rider's sprint. Run as a
// run, its fastest kilometre is the first (5:00); ridden, it crosses that
// leg (4:37 from the first leg's end).
std::vector<TrackPoint> fastLegRun(qint32 run = 1, qint32 firstId = 1)
{
    RunBuilder b(run, kMorning, 300, 12, 150, firstId);
    for (int leg = 0; leg < 10; ++leg)
        b.add(100, 30, 300, 12, 150);
    b.add(100, 7, 300, 51, 150);
    for (int leg = 0; leg < 10; ++leg)
        b.add(100, 30, 300, 12, 150);
    return b.points();
}

// Kept figures of the previous version (a leg of 45 km/h counted for
// every sport) are measured again, and the new ones kept.
TEST(TrainingFigures, FiguresOfThePreviousVersionAreMeasuredAgain)
{
    testsupport::TempDir dir;
    TrackStore store(dir.file("behy.cds"));
    store.appendPoints(fastLegRun());
    const RunSummary summary = *store.run(1);
    // The previous version's layout: this one's without the sport after the
    // number of bests, with a 1 km best no run of these points gives.
    QByteArray old = training::pack(training::runFigures(store.points(1), Sport::Running));
    old.remove(8, 4);
    qToLittleEndian(quint32(training::figuresVersion() - 1), old.data());
    const double oneSecond = 1.0;
    quint64 bits;
    std::memcpy(&bits, &oneSecond, 8);
    qToLittleEndian(bits, old.data() + 4 + 4 + 8 + 8 + 4 * 8);
    ASSERT_TRUE(store.keepFigures({{1, old}}));
    EXPECT_FALSE(training::unpack(old, summary));

    const training::RunFigures measured = training::allRunFiguresKeepingNew(store)[0];
    EXPECT_NEAR(measured.bests[0]->timeS, 300, kSecondsTol);
    EXPECT_EQ(measured.impossibleLegs, 1);
    const QByteArray kept = store.runsWithFigures()[0].figures;
    EXPECT_NE(kept, old);
    EXPECT_EQ(training::unpack(kept, summary), measured);
}

// The sport sets what a best may cross: figures measured for another sport
// than the summary's are not used, and a change of sport measures the run
// again in its edit, whose undo gives the old figures back byte for byte.
TEST(TrainingFigures, FiguresFollowTheSportAndItsUndo)
{
    testsupport::TempDir dir;
    TrackStore store(dir.file("behy.cds"));
    training::keepFigures(store);
    store.appendPoints(fastLegRun());
    const auto points = store.points(1);
    const training::RunFigures asRun = training::runFigures(points, Sport::Running);
    const training::RunFigures asRide = training::runFigures(points, Sport::Cycling);
    EXPECT_NEAR(asRun.bests[0]->timeS, 300, kSecondsTol);
    EXPECT_EQ(asRun.impossibleLegs, 1);
    EXPECT_NEAR(asRide.bests[0]->timeS, 277, kSecondsTol);
    EXPECT_EQ(asRide.impossibleLegs, 0);
    EXPECT_EQ(asRide.sport, Sport::Cycling);

    const QByteArray before = store.runsWithFigures()[0].figures;
    RunSummary ride = *store.run(1);
    ride.sport = Sport::Cycling;
    EXPECT_EQ(training::unpack(before, *store.run(1)), asRun);
    EXPECT_FALSE(training::unpack(before, ride));

    const std::optional<qint64> edit = store.setSport({1}, Sport::Cycling);
    ASSERT_TRUE(edit);
    const auto changed = store.runsWithFigures()[0];
    EXPECT_EQ(training::unpack(changed.figures, changed.summary), asRide);
    EXPECT_EQ(training::allRunFigures(store)[0], asRide);

    store.undo(*edit);
    EXPECT_EQ(store.runsWithFigures()[0].figures, before);
    EXPECT_EQ(training::allRunFigures(store)[0], asRun);

    // Figures of the old sport left by a program that did not measure the
    // run again are measured for the sport the run has.
    store.setFiguresMaker({});
    store.setSport({1}, Sport::Cycling);
    ASSERT_TRUE(store.keepFigures({{1, before}}));
    EXPECT_EQ(training::allRunFigures(store)[0], asRide);
}

// Points a download adds to a run outside a batch are measured for the
// run's sport: running for a new run, the stored sport for one that goes
// on, which keeps that sport.
TEST(TrainingFigures, PointsAddedToARideAreMeasuredAsARide)
{
    testsupport::TempDir dir;
    TrackStore store(dir.file("behy.cds"));
    training::keepFigures(store);
    const auto run = fastLegRun();
    store.appendPoints({run.begin(), run.begin() + 5});
    store.setSport({1}, Sport::Cycling);
    store.appendPoints({run.begin() + 5, run.end()});
    const auto kept = store.runsWithFigures();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].summary.sport, Sport::Cycling);
    EXPECT_EQ(training::unpack(kept[0].figures, kept[0].summary), training::runFigures(run, Sport::Cycling));

    store.appendPoints(fastLegRun(2, 100));
    const auto second = store.runsWithFigures()[1];
    EXPECT_EQ(second.summary.sport, Sport::Running);
    EXPECT_EQ(training::unpack(second.figures, second.summary)->impossibleLegs, 1);
}

// A file of the format before the figures is read as it is and not
// migrated for a cache; once a real write has moved it on, the figures the
// window measured are kept and read back.
TEST(TrainingFigures, OldFormatIsMeasuredFromPointsAndKeepsFiguresOnlyOnceMigrated)
{
    testsupport::TempDir dir;
    const QString path = dir.file("behy.cds");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MORVIKA_TEST_DATA "/format-v1/behy.cds"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    std::vector<training::RunFigures> measured;
    {
        TrackStore store(path);
        ASSERT_EQ(store.formatVersion(), 1);
        measured = training::allRunFiguresKeepingNew(store);
        ASSERT_EQ(measured.size(), 2u);
        EXPECT_EQ(measured[1], training::runFigures(store.points(2), Sport::Running));
        EXPECT_EQ(store.formatVersion(), 1);
        EXPECT_FALSE(QFile::exists(store.migrationBackupPath(1)));
        for (const auto &r : store.runsWithFigures())
            EXPECT_TRUE(r.figures.isEmpty());

        ASSERT_TRUE(store.setComment(1, QStringLiteral("Ráno")));
        EXPECT_EQ(store.formatVersion(), TrackStore::kFormatVersion);
        EXPECT_EQ(training::allRunFiguresKeepingNew(store), measured);
    }
    const TrackStore reader(path, TrackStore::Mode::ReadOnly);
    const auto kept = reader.runsWithFigures();
    ASSERT_EQ(kept.size(), 2u);
    for (size_t i = 0; i < kept.size(); ++i) {
        const auto f = training::unpack(kept[i].figures, kept[i].summary);
        ASSERT_TRUE(f) << i;
        EXPECT_EQ(*f, measured[i]);
    }
}

// ---- Time in zones per period ---------------------------------------------

TEST(TrainingZones, PeriodsSumTheirRunsTimeInZonesUnderTheSetOfEachRunsDay)
{
    // Run 1 before the set, run 2 on the day it begins, run 3 in the same
    // week under a later set; readings of 0 count nowhere.
    auto run = [](qint32 id, QDate day, std::vector<qint32> hrs) {
        RunBuilder b(id, QDateTime(day, QTime(7, 0)), 300, 12, hrs[0], id * 100);
        for (size_t i = 1; i < hrs.size(); ++i)
            b.add(50, 10, 300, 12, hrs[i]);
        return b.points();
    };
    const auto r1 = run(1, QDate(2025, 3, 2), {130, 130, 130});
    const auto r2 = run(2, QDate(2025, 3, 3), {100, 119, 120, 0, 150, 190, 200});
    const auto r3 = run(3, QDate(2025, 3, 5), {100, 150, 150});
    ZoneSet early{QDate(2025, 3, 3), ZoneMethod::HrReserve, 190, 50, {120, 134, 148, 162, 176, 190}};
    ZoneSet later{
        QDate(2025, 3, 4), ZoneMethod::Custom, std::nullopt, std::nullopt, {90, 100, 110, 120, 130, 140}};
    std::vector<training::RunFigures> figures;
    for (const auto *r : {&r1, &r2, &r3}) {
        // Through the file's form, as the overview reads them.
        const training::RunFigures f = training::runFigures(*r, Sport::Running);
        RunSummary summary;
        summary.run = f.run;
        summary.pointCount = f.pointCount;
        summary.date = f.date;
        const auto back = training::unpack(training::pack(f), summary);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, f);
        figures.push_back(*back);
    }
    const auto weeks = training::totals(figures, Grouping::Week, {later, early});
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_EQ(weeks[0].zonesS, (std::array<double, 6>{}));
    // Run 2: 119 → zone 0, 120 → Z1, 0 → none, 150 → Z3, 190 and 200 → Z5.
    // Run 3: 150 twice → Z5 of the later set.
    EXPECT_EQ(weeks[1].zonesS, (std::array<double, 6>{10, 10, 0, 10, 0, 20 + 20}));
    EXPECT_EQ(zones::timeInZones(r2, early.bounds), (std::array<double, 6>{10, 10, 0, 10, 0, 20}));
    const QStringList row = training::totalsRow(weeks[1], QLocale(QLocale::Czech));
    EXPECT_EQ(row.mid(row.size() - 6), (QStringList{"0:10", "0:10", "0:00", "0:10", "0:00", "0:40"}));
    EXPECT_EQ(training::totalsHeaders().mid(8), (QStringList{"Pod Z1", "Z1", "Z2", "Z3", "Z4", "Z5"}));
}

} // namespace
