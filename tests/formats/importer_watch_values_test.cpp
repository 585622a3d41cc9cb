// What a watch records beside the track (cadence, power, temperature,
// laps) on its way from a reader into the file: cadence on foot becomes
// steps, values no body reaches are dropped with their point kept, and a
// duplicate brings nothing along.
#include "runs/run_import.h"
#include "store/track_store.h"
#include "test_support.h"

#include <gtest/gtest.h>

using testsupport::TempDir;

namespace
{

constexpr qint64 kStartUtcMs = 1718000000000; // 2024-06-10 06:13:20 UTC

// Ten points a second apart; point i has a cadence of 80 + i strides (or
// revolutions), a power of 200 + i W and a temperature of 20 °C, except
// where `odd` puts a value no body reaches.
std::vector<runimport::ImportedPoint> track(bool odd)
{
    std::vector<runimport::ImportedPoint> out;
    for (int i = 0; i < 10; ++i) {
        runimport::ImportedPoint p;
        p.utcMs = kStartUtcMs + i * 1000;
        p.lat = 50.08 + i * 3e-5;
        p.lon = 14.42;
        p.altitude = 200;
        p.cadence = 80 + i;
        p.powerW = 200 + i;
        p.temperatureC = 20;
        if (odd && i == 3)
            p.cadence = 255.5; // 511 steps a minute
        if (odd && i == 4)
            p.powerW = 3001;
        if (odd && i == 5)
            p.temperatureC = -61;
        if (odd && i == 6) {
            p.cadence = runimport::kMissing;
            p.powerW = runimport::kMissing;
            p.temperatureC = runimport::kMissing;
        }
        out.push_back(p);
    }
    return out;
}

std::vector<runimport::ActivityResult> importActivity(TrackStore &store, Sport sport, bool odd,
                                                      const std::vector<runimport::ImportedLap> &laps)
{
    runimport::RunImporter importer(store, QTimeZone::utc());
    importer.beginActivity();
    for (const runimport::ImportedLap &l : laps)
        importer.addLap(l);
    for (const runimport::ImportedPoint &p : track(odd))
        importer.addPoint(p);
    importer.setSport(sport); // as FIT names it: after the records
    importer.endActivity();
    importer.commit();
    return importer.results();
}

} // namespace

TEST(ImporterWatchValues, CadenceOnFootIsStepsAndOnABikeRevolutions)
{
    const struct {
        Sport sport;
        double perCycle;
    } cases[] = {
        {Sport::Running, 2}, {Sport::Walking, 2}, {Sport::Hiking, 2}, {Sport::Cycling, 1}, {Sport::Other, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(sportKey(c.sport).toStdString());
        TempDir dir;
        TrackStore store(dir.file("behy.cds"));
        ASSERT_EQ(importActivity(store, c.sport, false, {}).front().kind,
                  runimport::ActivityResult::Kind::Stored);
        const std::vector<PointExtras> extras = store.pointExtras(1);
        ASSERT_EQ(extras.size(), 10u);
        for (size_t i = 0; i < extras.size(); ++i) {
            EXPECT_DOUBLE_EQ(extras[i].cadence, (80 + double(i)) * c.perCycle);
            EXPECT_DOUBLE_EQ(extras[i].power, 200 + double(i));
            EXPECT_DOUBLE_EQ(extras[i].temperature, 20);
        }
    }
}

TEST(ImporterWatchValues, ValuesNoBodyReachesAreDroppedAndThePointKept)
{
    TempDir dir;
    TrackStore store(dir.file("behy.cds"));
    importActivity(store, Sport::Running, true, {});
    EXPECT_EQ(store.run(1)->pointCount, 10);
    const std::vector<PointExtras> extras = store.pointExtras(1);
    ASSERT_EQ(extras.size(), 9u) << "the point with none has no row";
    auto at = [&](qint32 id) {
        return *std::find_if(extras.begin(), extras.end(), [&](const PointExtras &e) { return e.id == id; });
    };
    const qint32 first = store.run(1)->firstId;
    EXPECT_TRUE(std::isnan(at(first + 3).cadence));
    EXPECT_DOUBLE_EQ(at(first + 3).power, 203);
    EXPECT_TRUE(std::isnan(at(first + 4).power));
    EXPECT_DOUBLE_EQ(at(first + 4).cadence, 168);
    EXPECT_TRUE(std::isnan(at(first + 5).temperature));
    EXPECT_TRUE(
        std::none_of(extras.begin(), extras.end(), [&](const PointExtras &e) { return e.id == first + 6; }));
}

// Laps are kept as the file has them, one outside the points too; a lap
// whose time no watch gives is dropped. A duplicate of a stored run
// stores neither its laps nor its values a second time.
TEST(ImporterWatchValues, LapsAreKeptAsGivenAndADuplicateAddsNothing)
{
    const std::vector<runimport::ImportedLap> laps = {
        {kStartUtcMs + 5000, 5000, 12.5, LapTrigger::SessionEnd},
        {kStartUtcMs, 5000, runimport::kMissing, LapTrigger::Manual},
        {kStartUtcMs + 3600000, 1000, 3, LapTrigger::Distance}, // after the last point
        {1000, 1000, 3, LapTrigger::Time},                      // 1970: no watch's
    };
    TempDir dir;
    TrackStore store(dir.file("behy.cds"));
    importActivity(store, Sport::Running, false, laps);
    const std::vector<Lap> stored = store.laps(1);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].startMs, store.run(1)->minStampMs);
    EXPECT_EQ(stored[0].trigger, LapTrigger::Manual);
    EXPECT_TRUE(std::isnan(stored[0].distanceM));
    EXPECT_EQ(stored[1].trigger, LapTrigger::SessionEnd);
    EXPECT_DOUBLE_EQ(stored[1].distanceM, 12.5);
    EXPECT_EQ(stored[2].trigger, LapTrigger::Distance);

    const auto again = importActivity(store, Sport::Running, false, laps);
    EXPECT_EQ(again.front().kind, runimport::ActivityResult::Kind::Duplicate);
    EXPECT_EQ(store.runCount(), 1);
    EXPECT_EQ(store.laps(1).size(), 3u);
    EXPECT_EQ(store.pointExtras(1).size(), 10u);
    EXPECT_TRUE(store.laps(2).empty());
}
