#include "run_fixtures.h"
#include "runs/form.h"
#include "runs/training.h"
#include "runs/zones.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>

namespace
{

const QDate kDay(2026, 3, 2);

ZoneSet rates(std::optional<int> max, std::optional<int> rest, Sex sex = Sex::Male,
              QDate from = QDate(2026, 1, 1))
{
    ZoneSet s;
    s.validFrom = from;
    s.method = ZoneMethod::Custom;
    s.bounds = {100, 120, 140, 160, 180, 200};
    s.maxBpm = max;
    s.restBpm = rest;
    s.sex = sex;
    return s;
}

// 60 minutes at a steady 150 in legs of `legS` seconds, on kDay from 7:00.
std::vector<TrackPoint> steadyHour(int legS = 10, int hr = 150)
{
    testsupport::RunBuilder b(1, QDateTime(kDay, QTime(7, 0)), 300, 10, hr);
    for (int t = 0; t < 3600; t += legS)
        b.add(28, legS, 300, 10, hr);
    return b.points();
}

// A run of `day` whose load time is `ms` at `bpm`, as its kept figures say.
training::RunFigures loadedRun(qint32 run, QDate day, qint64 ms, qint32 bpm = 190)
{
    training::RunFigures f;
    f.run = run;
    f.date = day;
    if (ms > 0)
        f.loadMs = {{bpm, ms}};
    return f;
}

} // namespace

// Banister's TRIMP of the README's worked example: 60 min at 150 with max
// 190 and rest 60 is 100.4 for a man; what does not count, counts nothing.
TEST(Trimp, WorkedExampleAndTheLegsThatCount)
{
    const ZoneSet man = rates(190, 60), woman = rates(190, 60, Sex::Female);
    EXPECT_NEAR(*form::trimp(zones::loadTimeByReading(steadyHour()), man), 100.4, 0.05);
    EXPECT_NEAR(*form::trimp(zones::loadTimeByReading(steadyHour()), woman), 113.5, 0.05);

    struct Case {
        const char *what;
        std::vector<TrackPoint> points;
        std::optional<double> load;
    };
    std::vector<TrackPoint> gap = steadyHour(60); // 60 legs of a minute: none counts
    std::vector<TrackPoint> noHr = steadyHour(10, 0);
    std::vector<TrackPoint> capped = steadyHour(10, 230); // above max: x is 1
    std::vector<TrackPoint> resting = steadyHour(10, 50); // below rest: x is 0
    std::vector<TrackPoint> lastMissing = steadyHour();
    for (size_t i = 1; i < lastMissing.size(); i += 2)
        lastMissing[i].hr = 0; // every leg has a point without a reading
    const Case cases[] = {
        {"legs longer than 30 s", gap, std::nullopt},
        {"no heart rate", noHr, std::nullopt},
        {"every leg lacks a reading at one end", lastMissing, std::nullopt},
        {"a reading above the maximum", capped, 60 * 0.64 * std::exp(1.92)},
        {"a reading below rest", resting, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> load = form::trimp(zones::loadTimeByReading(c.points), man);
        ASSERT_EQ(load.has_value(), c.load.has_value());
        if (load)
            EXPECT_NEAR(*load, *c.load, 1e-6);
    }
    const zones::ReadingTimes hour = zones::loadTimeByReading(steadyHour());
    EXPECT_FALSE(form::trimp(hour, rates(190, std::nullopt))) << "a set without the resting rate";
    EXPECT_FALSE(form::trimp(hour, rates(std::nullopt, 60))) << "a set without the maximum";
}

// The load is kept with a run's figures and taken under the set of its day.
TEST(Trimp, ARunTakesTheSetOfItsDay)
{
    training::RunFigures f = training::runFigures(steadyHour(), Sport::Running);
    RunSummary summary;
    summary.run = 1;
    summary.pointCount = f.pointCount;
    summary.date = f.date;
    EXPECT_EQ(training::unpack(training::pack(f), summary)->loadMs, f.loadMs) << "kept with the figures";
    EXPECT_NEAR(*form::runLoad(f, {rates(190, 60)}).trimp, 100.4, 0.05);
    const form::RunLoad later = form::runLoad(f, {rates(190, 60, Sex::Male, kDay.addDays(1))});
    EXPECT_FALSE(later.trimp) << "a day without a set";
    EXPECT_FALSE(later.set);
    EXPECT_NEAR(*form::runLoad(f, {rates(190, 60), rates(200, 40, Sex::Female, kDay)}).trimp,
                60 * (110.0 / 160) * 0.86 * std::exp(1.67 * 110.0 / 160), 1e-6)
        << "the newest set on or before the day";
}

// One load of 100 from nothing: fitness 2.35 and fatigue 13.31 that day,
// form -10.96 the next; days without a run decay both.
TEST(FormDays, WorkedExample)
{
    const ZoneSet set = rates(190, 60);
    // 100 at the maximum: minutes × 0.64 × e^1.92.
    const qint64 ms = std::llround(100.0 / (0.64 * std::exp(1.92)) * 60000.0);
    const std::vector<training::RunFigures> runs = {loadedRun(1, kDay, ms), loadedRun(2, kDay.addDays(2), 0)};
    const std::vector<form::Day> d = form::days(runs, {set}, kDay.addDays(-2), kDay.addDays(3));
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(d[0].date, kDay.addDays(-2));
    EXPECT_EQ(d[1].fitness, 0.0);
    EXPECT_EQ(d[1].form, 0.0);
    EXPECT_NEAR(d[2].load, 100.0, 1e-4);
    EXPECT_NEAR(d[2].fitness, 2.35, 0.005);
    EXPECT_NEAR(d[2].fatigue, 13.31, 0.005);
    EXPECT_EQ(d[2].form, 0.0) << "form is what the day begins with";
    EXPECT_NEAR(d[3].form, -10.96, 0.005);
    EXPECT_NEAR(d[3].fitness, 2.35 * std::exp(-1.0 / 42), 0.005);
    EXPECT_EQ(d[4].runs, 1);
    EXPECT_EQ(d[4].runsWithoutLoad, 1) << "a run without heart rate";
    EXPECT_EQ(d[4].load, 0.0);

    // Asked for a stretch long after the load, the values are the same as
    // when counted from its day.
    const std::vector<form::Day> later = form::days(runs, {set}, kDay.addDays(3), kDay.addDays(3));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_DOUBLE_EQ(later[0].fitness, d[5].fitness);
    EXPECT_DOUBLE_EQ(later[0].form, d[5].form);

    const std::vector<form::Day> none = form::days({}, {set}, kDay, kDay.addDays(9));
    ASSERT_EQ(none.size(), 10u);
    for (const form::Day &day : none)
        EXPECT_EQ(day.fitness + day.fatigue + day.form + day.load, 0.0);
}

// Daniels and Riegel: a 10 km best of 40:00 is VDOT 51.9 and predicts a
// half marathon in 1:28:15 and a marathon in 3:04:00.
TEST(RacePrediction, WorkedExample)
{
    EXPECT_NEAR(form::vdot(10000, 2400), 51.9, 0.05);
    EXPECT_EQ(std::lround(form::riegelS(2400, 10, 21.0975)), 1 * 3600 + 28 * 60 + 15);
    EXPECT_EQ(std::lround(form::riegelS(2400, 10, 42.195)), 3 * 3600 + 4 * 60);
    EXPECT_NEAR(form::vdotTimeS(form::vdot(10000, 2400), 10000), 2400, 0.01);
    EXPECT_NEAR(form::vdot(42195, form::vdotTimeS(51.944, 42195)), 51.944, 1e-6);
}

TEST(RacePrediction, TheBestOfTheHighestVdotInTheLastYear)
{
    auto withBest = [](qint32 run, QDate day, size_t which, double timeS) {
        training::RunFigures f;
        f.run = run;
        f.date = day;
        f.bests[which] = training::Best{timeS, 0};
        return f;
    };
    // Index 2 is 10 km, 1 is 5 km, 0 is 1 km (never a source).
    const std::vector<training::RunFigures> runs = {
        withBest(1, kDay.addDays(-400), 2, 2100), // fast, but too old
        withBest(2, kDay.addDays(-364), 2, 2400), // the first day that counts
        withBest(3, kDay.addDays(-10), 1, 1260),  // 5 km in 21:00: VDOT 46.8
        withBest(4, kDay.addDays(-5), 0, 150),    // a 1 km best predicts nothing
        withBest(5, kDay.addDays(1), 2, 2000),    // after the day asked for
    };
    const std::optional<form::Prediction> p = form::predict(runs, kDay);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->run, 2);
    EXPECT_EQ(p->distanceKm, 10.0);
    EXPECT_EQ(p->timeS, 2400);
    EXPECT_NEAR(p->vdot, 51.9, 0.05);
    EXPECT_EQ(p->races[2].distanceKm, 21.0975);
    EXPECT_EQ(std::lround(p->races[2].riegelS), 5295);
    EXPECT_NEAR(p->races[1].vdotS, 2400, 0.01);
    EXPECT_FALSE(form::predict(runs, kDay.addDays(-500)));
}
