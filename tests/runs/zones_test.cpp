/*
 * Checks how heart rate zones are derived from a set of rates, which dated set applies to a run,
 * and how the run's seconds are divided among its zones. The fixture sets pass through
 * zones::withBounds, so most tests work on finished bounds rather than on the rates alone. One
 * synthetic run is measured against several lists of sets, which makes the expected seconds differ
 * only by the set in force. The remaining tests cover refused input, the texts shown for zones,
 * and sets that no run falls under.
 */
#include "run_fixtures.h"
#include "runs/zones.h"
#include "runs/zones_texts.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <optional>

namespace
{

using Bounds = std::array<int, 6>;
using Seconds = std::array<double, zones::kZoneCount>;

// The bounds are filled in by zones::withBounds, from the rates for HrMax and HrReserve. The
// custom argument matters only for ZoneMethod::Custom, whose bounds come out as given.
ZoneSet set(QDate from, ZoneMethod m, std::optional<int> max, std::optional<int> rest, Bounds custom = {})
{
    ZoneSet s;
    s.validFrom = from;
    s.method = m;
    s.maxBpm = max;
    s.restBpm = rest;
    s.bounds = custom;
    return zones::withBounds(s);
}

// The sets below are built from this date during static initialisation, which follows the order
// within the file, so it has to stay above them.
const QDate kRunDay(2024, 5, 1);
const ZoneSet kKarvonenFromRunDay = set(kRunDay, ZoneMethod::HrReserve, 190, 50);
const ZoneSet kHrMaxFromJanuary = set(QDate(2024, 1, 1), ZoneMethod::HrMax, 180, std::nullopt);
const ZoneSet kKarvonenFromNextDay = set(kRunDay.addDays(1), ZoneMethod::HrReserve, 190, 50);
const ZoneSet kCustomFromJanuary =
    set(QDate(2024, 1, 1), ZoneMethod::Custom, std::nullopt, std::nullopt, {100, 110, 120, 130, 140, 150});

// Ten-second legs at 10 km/h ending in these readings, then a pause, a stop
// and one more leg, on the run day from 7:30.
std::vector<TrackPoint> zoneRun()
{
    testsupport::RunBuilder b(1, QDateTime(kRunDay, QTime(7, 30)), 300, 10, 100);
    // The readings sit on and around the Karvonen bounds: 119 is just below the first, 120, 134
    // and 176 are exactly on one, 200 is above the maximum, and 0 stands for no reading.
    for (int hr : {119, 120, 134, 176, 200, 0})
        b.add(28, 10, 300, 10, hr);
    b.add(0, 60, 300, 10, 150); // a pause of the device: longer than a moving leg
    // The pause and the stop both carry 150, which is zone 3 of the Karvonen set. That zone is
    // expected to stay at 0 s, so counting either of them would show.
    b.add(0, 10, 300, 0, 150);  // standing
    b.add(28, 10, 300, 10, 162);
    return b.points();
}

TEST(ZoneBounds, MethodsGiveTheBoundsOfTheirDefinition)
{
    // Karvonen takes shares of the reserve above the resting rate: 50 + 50 % of (190 - 50) is 120,
    // 60 % gives 134, and 100 % gives the maximum itself.
    EXPECT_EQ(kKarvonenFromRunDay.bounds, (Bounds{120, 134, 148, 162, 176, 190}));
    EXPECT_EQ(kHrMaxFromJanuary.bounds, (Bounds{90, 108, 126, 144, 162, 180}));
    EXPECT_EQ(kCustomFromJanuary.bounds, (Bounds{100, 110, 120, 130, 140, 150}));
    // 50 % of 185 is 92.5 and 70 % of 185 is 129.5: halves go up.
    EXPECT_EQ(zones::percentBounds(ZoneMethod::HrMax, 185), (Bounds{93, 111, 130, 148, 167, 185}));
    EXPECT_EQ(kKarvonenFromRunDay.maxBpm, 190);
    EXPECT_EQ(kHrMaxFromJanuary.restBpm, std::nullopt);
    EXPECT_EQ(kCustomFromJanuary.maxBpm, std::nullopt);
}

TEST(ZoneOf, ReadingsOnAndAroundTheBounds)
{
    // A bound belongs to the zone it opens, so 133 is zone 1 and 134 is zone 2. Zone 0 is
    // everything below the first bound, the last zone has no upper end, and a reading of 0 or less
    // has no zone.
    const Bounds b = kKarvonenFromRunDay.bounds;
    const struct {
        int bpm;
        int zone;
    } cases[] = {{0, -1},  {-5, -1}, {1, 0},   {119, 0}, {120, 1}, {133, 1}, {134, 2},
                 {147, 2}, {148, 3}, {162, 4}, {175, 4}, {176, 5}, {190, 5}, {240, 5}};
    for (const auto &c : cases)
        EXPECT_EQ(zones::zoneOf(b, c.bpm), c.zone) << c.bpm << " bpm";
}

struct RunCase {
    const char *name;
    std::vector<ZoneSet> sets;
    std::optional<QDate> removed; // a set taken away before the run is read
    std::optional<Bounds> bounds; // of the set in force; none: no zones
    Seconds seconds;
};

TEST(ZonesOfARun, SetInForceOnTheRunDayAndTimeInEachZone)
{
    // The sets are listed in both date orders, so the choice must rest on validFrom and not on
    // position. With the Karvonen set the seconds come from 119 in zone 0, 120 in 1, 134 in 2, 162
    // in 4, and 176 and 200 together in 5.
    const RunCase cases[] = {
        {"SetBeginningOnTheRunDay",
         {kHrMaxFromJanuary, kKarvonenFromRunDay},
         std::nullopt,
         kKarvonenFromRunDay.bounds,
         {10, 10, 10, 0, 10, 20}},
        {"SetBeginningTheDayAfter",
         {kKarvonenFromNextDay, kHrMaxFromJanuary},
         std::nullopt,
         kHrMaxFromJanuary.bounds,
         {0, 0, 20, 10, 0, 30}},
        {"RemovedSetLeavesTheOneBefore",
         {kHrMaxFromJanuary, kKarvonenFromRunDay},
         kRunDay,
         kHrMaxFromJanuary.bounds,
         {0, 0, 20, 10, 0, 30}},
        {"CustomBounds",
         {kCustomFromJanuary},
         std::nullopt,
         kCustomFromJanuary.bounds,
         {0, 0, 10, 10, 10, 30}},
        {"RunBeforeEverySet", {kKarvonenFromNextDay}, std::nullopt, std::nullopt, {}},
        {"NoSets", {}, std::nullopt, std::nullopt, {}},
    };
    const std::vector<TrackPoint> points = zoneRun();
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the cases are const and the removal below changes the list.
        std::vector<ZoneSet> sets = c.sets;
        if (c.removed)
            std::erase_if(sets, [&](const ZoneSet &s) { return s.validFrom == *c.removed; });
        const std::optional<zones::RunZones> z = zones::forRun(points, sets);
        // Has to stop the test on a mismatch: past this check, a value in z guarantees that
        // c.bounds can be dereferenced too.
        ASSERT_EQ(z.has_value(), c.bounds.has_value());
        if (!z)
            continue;
        EXPECT_EQ(z->set.bounds, *c.bounds);
        for (size_t k = 0; k < c.seconds.size(); ++k)
            EXPECT_DOUBLE_EQ(z->seconds[k], c.seconds[k]) << "zone " << k;
        // The leg ending in a reading of 0 counts nowhere: 70 s of moving
        // time, 60 s in zones.
        EXPECT_DOUBLE_EQ(z->totalS(), 60.0);
    }
}

TEST(ZoneSetProblem, BadValuesAreRefusedWithTheirReason)
{
    const QDate d = kRunDay;
    // An empty problem means the set is accepted. Some sets break more than one rule, and the
    // expected text fixes which is told: a rest equal to the maximum also gives bounds that do not
    // rise, yet the rest is named. With 181 and 180 the reserve is 1, so 50 % and 60 % both round
    // to 181.
    const struct {
        const char *name;
        ZoneSet set;
        QString problem;
    } cases[] = {
        {"Karvonen", kKarvonenFromRunDay, {}},
        {"Custom", kCustomFromJanuary, {}},
        {"MaxAtTheLimits", set(d, ZoneMethod::HrMax, 250, std::nullopt), {}},
        {"MaxTooHigh", set(d, ZoneMethod::HrMax, 251, std::nullopt), zonetext::rateOutOfRange(251, 30, 250)},
        // A typed maximum in range can still give bounds no heart shows:
        // 50 % of 30 is a Z1 from 15 bpm. 59 is the lowest whose 50 % is 30.
        {"MaxGivesBoundsBelowRange", set(d, ZoneMethod::HrMax, 30, std::nullopt),
         zonetext::boundOutOfRange(15, 30, 250)},
        {"MaxGivesBoundsBelowRangeByOne", set(d, ZoneMethod::HrMax, 58, std::nullopt),
         zonetext::boundOutOfRange(29, 30, 250)},
        {"LowestMaxWhoseBoundsFit", set(d, ZoneMethod::HrMax, 59, std::nullopt), {}},
        {"RestTooLow", set(d, ZoneMethod::HrReserve, 180, 29), zonetext::rateOutOfRange(29, 30, 250)},
        {"RestAtMax", set(d, ZoneMethod::HrReserve, 180, 180), zonetext::restNotBelowMax()},
        {"RestAboveMax", set(d, ZoneMethod::HrReserve, 150, 170), zonetext::restNotBelowMax()},
        {"ReserveTooSmallToRise", set(d, ZoneMethod::HrReserve, 181, 180), zonetext::boundsNotRising()},
        {"CustomNotRising",
         set(d, ZoneMethod::Custom, std::nullopt, std::nullopt, {100, 110, 110, 130, 140, 150}),
         zonetext::boundsNotRising()},
        {"CustomFalling",
         set(d, ZoneMethod::Custom, std::nullopt, std::nullopt, {150, 140, 130, 120, 110, 100}),
         zonetext::boundsNotRising()},
        {"CustomOutOfRange",
         set(d, ZoneMethod::Custom, std::nullopt, std::nullopt, {20, 110, 120, 130, 140, 150}),
         zonetext::rateOutOfRange(20, 30, 250)},
        {"NoDate", set(QDate(), ZoneMethod::HrMax, 180, std::nullopt), zonetext::noDate()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zones::problem(c.set), c.problem) << c.name;
}

TEST(ZoneTexts, RangesAndMethodNames)
{
    const Bounds b = kKarvonenFromRunDay.bounds;
    // A range ends one beat below the next bound, 133 before 134, except the last, which ends at
    // the maximum itself.
    EXPECT_EQ(zones::rangeText(b, 0), QStringLiteral("pod 120"));
    EXPECT_EQ(zones::rangeText(b, 1), QStringLiteral("120–133"));
    EXPECT_EQ(zones::rangeText(b, 5), QStringLiteral("176–190"));
    for (ZoneMethod m : {ZoneMethod::HrMax, ZoneMethod::HrReserve, ZoneMethod::Custom})
        EXPECT_EQ(zones::methodFromKey(zones::methodKey(m)), m);
    EXPECT_EQ(zones::methodFromKey(QStringLiteral("max")), std::nullopt);
    EXPECT_EQ(zones::methodName(ZoneMethod::HrReserve), QStringLiteral("% tepové rezervy (Karvonen)"));
}

} // namespace

TEST(ZoneSetsWithoutRuns, ASetNoRunFallsUnderIsNamed)
{
    const auto at = [](int y, int m, int d) {
        ZoneSet s;
        s.validFrom = QDate(y, m, d);
        return s;
    };
    // Out of date order on purpose, while the idle dates are expected in ascending order. A set
    // holds until the day before the next one begins, so a run on 31 December 2024 still falls
    // under the set of 1 March.
    const std::vector<ZoneSet> sets{at(2024, 3, 1), at(2024, 1, 1), at(2024, 2, 1), at(2025, 1, 1)};
    const struct {
        const char *why;
        std::vector<QDate> runs;
        std::vector<QDate> idle;
    } cases[] = {
        {"no runs: every set",
         {},
         {QDate(2024, 1, 1), QDate(2024, 2, 1), QDate(2024, 3, 1), QDate(2025, 1, 1)}},
        {"runs before every set count for none",
         {QDate(2023, 5, 1)},
         {QDate(2024, 1, 1), QDate(2024, 2, 1), QDate(2024, 3, 1), QDate(2025, 1, 1)}},
        {"a run on a set's first day is that set's",
         {QDate(2024, 2, 1), QDate(2024, 12, 31)},
         {QDate(2024, 1, 1), QDate(2025, 1, 1)}},
        {"a run under each",
         {QDate(2024, 1, 9), QDate(2024, 2, 9), QDate(2024, 3, 9), QDate(2026, 1, 1)},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(zones::setsWithoutRuns(sets, c.runs), c.idle);
    }
}
