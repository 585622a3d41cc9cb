// What today's watches record beside the points (cadence, power,
// temperature, laps) and the memory of imported files: kept, read back, and
// carried along by every edit and its undo.
#include "store/track_store.h"
#include "store_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <stdexcept>

using testsupport::TempDir;

namespace
{

// Runs 1 (10:00, 40 points), 2 (12:00, 30) and 3 (14:00, 20), a point
// every 5 s; every third point of each run has a cadence and a power,
// every fifth a temperature.
std::vector<TrackPoint> threeRuns()
{
    std::vector<TrackPoint> pts;
    qint32 id = 1;
    for (qint32 run = 1; run <= 3; ++run)
        for (int i = 0; i < 50 - 10 * run; ++i)
            pts.push_back(makePoint(id++, run, (run - 1) * 7200 + i * 5, 49.2 + i * 1e-4, 16.6 + run * 1e-3));
    return pts;
}

std::vector<PointExtras> extrasOf(const std::vector<TrackPoint> &pts)
{
    std::vector<PointExtras> out;
    for (const TrackPoint &p : pts) {
        PointExtras e;
        e.id = p.id;
        if (p.id % 3 == 0) {
            e.cadence = 170 + p.id % 7;
            e.power = 250 + p.id;
        }
        if (p.id % 5 == 0)
            e.temperature = -2.5 + p.id * 0.1;
        if (!e.empty())
            out.push_back(e);
    }
    return out;
}

qint64 instantAt(const TrackPoint &p)
{
    return p.instantMs();
}

// Every run with its points, their extras and its laps, compared whole.
struct Held {
    qint32 run;
    std::vector<TrackPoint> points;
    std::vector<PointExtras> extras;
    std::vector<Lap> laps;
    bool operator==(const Held &) const = default;
};

std::vector<Held> held(const TrackStore &s)
{
    std::vector<Held> out;
    for (const RunSummary &r : s.runs())
        out.push_back(Held{r.run, s.points(r.run), s.pointExtras(r.run), s.laps(r.run)});
    return out;
}

qint64 rowsOf(const QString &path, const char *table)
{
    qint64 n = -1;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, QByteArray("SELECT count(*) FROM ").append(table).constData(), -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

struct Filled {
    std::vector<TrackPoint> points;
};

// Three runs with extras, and laps: run 1 two laps (a manual one and one
// that lies past its last point), run 2 one of a kilometre, run 3 none.
Filled fill(TrackStore &s)
{
    Filled f{threeRuns()};
    TrackStore::Batch batch(s);
    s.appendPoints(f.points);
    s.putPointExtras(extrasOf(f.points));
    const qint64 start1 = instantAt(f.points[0]);
    s.putLaps(1, std::vector<Lap>{{start1, 100000, 400.5, LapTrigger::Manual},
                                  {start1 + 100000, 500000, kNoValue, LapTrigger::SessionEnd}});
    s.putLaps(2, std::vector<Lap>{{instantAt(f.points[40]), 145000, 1000, LapTrigger::Distance}});
    batch.commit();
    return f;
}

// A run 4 at 8:00, before every other, stored after them: merged with a
// later run, its points come first but hold higher numbers.
void addEarlyRun(TrackStore &s)
{
    std::vector<TrackPoint> pts;
    for (int i = 0; i < 10; ++i)
        pts.push_back(makePoint(91 + i, 4, -7200 + i * 5, 49.1 + i * 1e-4, 16.5));
    s.appendPoints(pts);
    s.putPointExtras(extrasOf(pts));
    s.putLaps(4, std::vector<Lap>{{pts[0].instantMs(), 45000, 90, LapTrigger::Position}});
}

} // namespace

TEST(WatchStore, ExtrasAndLapsAreReadBackAsStored)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    const Filled f = fill(s);
    const std::vector<PointExtras> want = extrasOf(f.points);

    const std::vector<PointExtras> run1 = s.pointExtras(1);
    ASSERT_FALSE(run1.empty());
    size_t seen = 0;
    s.forEachPointWithExtras(1, [&](const TrackPoint &p, const PointExtras *e) {
        const auto it =
            std::find_if(want.begin(), want.end(), [&](const PointExtras &w) { return w.id == p.id; });
        ASSERT_EQ(e != nullptr, it != want.end()) << p.id;
        if (e) {
            EXPECT_EQ(*e, *it);
            ++seen;
        }
        EXPECT_EQ(p, f.points[size_t(p.id - 1)]);
    });
    EXPECT_EQ(seen, run1.size());
    EXPECT_TRUE(std::is_sorted(run1.begin(), run1.end(),
                               [](const PointExtras &a, const PointExtras &b) { return a.id < b.id; }));
    EXPECT_TRUE(s.hasPointExtras(3));

    const std::vector<Lap> laps = s.laps(1);
    ASSERT_EQ(laps.size(), 2u);
    EXPECT_EQ(laps[0].trigger, LapTrigger::Manual);
    EXPECT_DOUBLE_EQ(laps[0].distanceM, 400.5);
    EXPECT_TRUE(std::isnan(laps[1].distanceM));
    EXPECT_EQ(s.laps(2).size(), 1u);
    EXPECT_TRUE(s.laps(3).empty());

    // Extras for a point that does not exist are refused, and nothing of
    // the call is kept.
    PointExtras stray;
    stray.id = 5000;
    stray.power = 300;
    PointExtras fine;
    fine.id = 2;
    fine.power = 111;
    EXPECT_THROW(s.putPointExtras(std::vector<PointExtras>{fine, stray}), std::invalid_argument);
    EXPECT_EQ(s.pointExtras(1), run1) << "point 2 kept no power";
}

TEST(WatchStore, ARunWithoutExtrasReadsAsBefore)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    const std::vector<TrackPoint> pts = threeRuns();
    s.appendPoints(pts);
    EXPECT_FALSE(s.hasPointExtras(1));
    EXPECT_TRUE(s.pointExtras(1).empty());
    std::vector<TrackPoint> read;
    s.forEachPointWithExtras(2, [&](const TrackPoint &p, const PointExtras *e) {
        EXPECT_EQ(e, nullptr);
        read.push_back(p);
    });
    EXPECT_EQ(read, s.points(2));
}

// Each edit carries extras and laps with the points they belong to, and its
// undo gives back exactly what was there.
TEST(WatchStore, EditsCarryExtrasAndLapsAndUndoGivesThemBack)
{
    struct Case {
        const char *name;
        std::function<void(TrackStore &)> prepare;
        std::function<void(TrackStore &)> edit;
        std::function<void(const TrackStore &, const std::vector<Held> &)> check;
    };
    const std::vector<Case> cases = {
        {"split moves the laps that start after the split", nullptr,
         [](TrackStore &s) { s.splitRun(1, 90000); },
         [](const TrackStore &s, const std::vector<Held> &before) {
             EXPECT_EQ(s.laps(1).size(), 1u);
             ASSERT_EQ(s.laps(4).size(), 1u);
             EXPECT_EQ(s.laps(4)[0].trigger, LapTrigger::SessionEnd);
             // Every extra stays with its point, in whichever run it now is.
             size_t n = s.pointExtras(1).size() + s.pointExtras(4).size();
             EXPECT_EQ(n, before[0].extras.size());
         }},
        {"merge in time order keeps the numbers", nullptr,
         [](TrackStore &s) {
             s.mergeRuns({1, 2});
         },
         [](const TrackStore &s, const std::vector<Held> &before) {
             EXPECT_EQ(s.laps(1).size(), 3u);
             EXPECT_EQ(s.pointExtras(1).size(), before[0].extras.size() + before[1].extras.size());
         }},
        {"merge that renumbers the points", addEarlyRun,
         [](TrackStore &s) {
             s.mergeRuns({1, 4});
         },
         [](const TrackStore &s, const std::vector<Held> &before) {
             ASSERT_FALSE(s.run(1));
             size_t withExtras = 0;
             s.forEachPointWithExtras(
                 4, [&](const TrackPoint &, const PointExtras *e) { withExtras += e != nullptr; });
             EXPECT_EQ(withExtras, s.pointExtras(4).size());
             EXPECT_EQ(withExtras, before[0].extras.size() + before[3].extras.size());
             EXPECT_EQ(s.laps(4).size(), 3u) << "run 4's lap and run 1's two";
         }},
        {"trim hides the extras of what it cuts", nullptr, [](TrackStore &s) { s.trimRun(1, 30000, 120000); },
         [](const TrackStore &s, const std::vector<Held> &before) {
             EXPECT_LT(s.pointExtras(1).size(), before[0].extras.size());
             EXPECT_EQ(s.laps(1).size(), 2u) << "laps never cut a run, nor are they cut";
         }},
        {"delete", nullptr, [](TrackStore &s) { s.deleteRuns({2}); },
         [](const TrackStore &s, const std::vector<Held> &) {
             EXPECT_TRUE(s.pointExtras(2).empty());
             EXPECT_FALSE(s.run(2));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TrackStore s(dir.file("behy.cds"));
        fill(s);
        if (c.prepare)
            c.prepare(s);
        const std::vector<Held> before = held(s);
        c.edit(s);
        c.check(s, before);
        while (!s.edits().empty())
            s.undo(s.edits()[0].id);
        EXPECT_EQ(held(s), before);
    }
}

// Forgetting an edit destroys what it kept, extras and laps included, and
// leaves no extras without their point.
TEST(WatchStore, PurgedEditsLeaveNoExtrasOrLapsBehind)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    qint64 now = 1000;
    {
        TrackStore s(path);
        s.setClock([&] { return now; });
        fill(s);
        addEarlyRun(s);
        s.deleteRuns({2});
        s.trimRun(1, 30000, std::nullopt);
        s.splitRun(3, 30000);
        s.mergeRuns({4, 1}); // 4 starts first with higher numbers: renumbered
        s.splitRun(4, 10000);
        s.mergeRuns({3, 5}); // 3 before 5 in time, in number too
        now = 2000;
        EXPECT_EQ(s.purgeEdits(now), 6);
    }
    EXPECT_EQ(rowsOf(path, "point_extras WHERE ID NOT IN (SELECT ID FROM track_points)"), 0);
    EXPECT_EQ(rowsOf(path, "laps WHERE ID_beh NOT IN (SELECT ID_beh FROM runs)"), 0);
    EXPECT_EQ(rowsOf(path, "edit_laps"), 0);
    EXPECT_EQ(rowsOf(path, "track_points WHERE ID_beh NOT IN (SELECT ID_beh FROM runs)"), 0);
    const TrackStore s(path, TrackStore::Mode::ReadOnly);
    size_t extras = 0;
    for (const RunSummary &r : s.runs())
        extras += s.pointExtras(r.run).size();
    EXPECT_EQ(qint64(extras), rowsOf(path, "point_extras"));
}

TEST(WatchStore, ImportedFilesAreKnownByTheirHashOnceCommitted)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    const QByteArray a(32, 'a'), b(32, 'b');
    EXPECT_FALSE(s.knowsFile(a));
    s.rememberFile(a, 1234, {1, 2});
    {
        TrackStore::Batch batch(s);
        s.rememberFile(b, 10, {});
        // Left without a commit: an import that failed.
    }
    EXPECT_TRUE(s.knowsFile(a));
    EXPECT_FALSE(s.knowsFile(b));
    EXPECT_EQ(s.knownFiles(), std::set<QByteArray>{a});
}

// A file of format 6 reads without any of them, and its first write moves
// it to this format with the tables empty.
TEST(WatchStore, OlderFormatHasNoneUntilItsFirstWrite)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    ASSERT_TRUE(copyFormatFile(5, path));
    {
        const TrackStore reader(path, TrackStore::Mode::ReadOnly);
        ASSERT_LT(reader.formatVersion(), TrackStore::kFormatVersion);
        const qint32 run = reader.runs().front().run;
        EXPECT_TRUE(reader.pointExtras(run).empty());
        EXPECT_TRUE(reader.laps(run).empty());
        EXPECT_FALSE(reader.hasPointExtras(run));
        EXPECT_TRUE(reader.knownFiles().empty());
        size_t n = 0;
        reader.forEachPointWithExtras(run, [&](const TrackPoint &, const PointExtras *e) {
            EXPECT_EQ(e, nullptr);
            ++n;
        });
        EXPECT_EQ(n, reader.points(run).size());
    }
    TrackStore s(path);
    const qint32 run = s.runs().front().run;
    s.putLaps(run, std::vector<Lap>{{s.runs().front().minStampMs, 60000, 200, LapTrigger::Time}});
    EXPECT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
    EXPECT_EQ(s.laps(run).size(), 1u);
}
