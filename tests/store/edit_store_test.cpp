// Edits of what is stored and their undo: the sport of runs, deleting runs,
// the history that keeps what an edit took, and the move of older files to
// the format that has them.
#include "base/app_error.h"
#include "store/track_store.h"
#include "store_fixtures.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::TempDir;

namespace
{

// Three runs of 40, 30 and 20 points with comments and figures.
void fill(TrackStore &s)
{
    s.setFiguresMaker([](std::span<const TrackPoint> pts, Sport sport) {
        return QByteArray::number(qint64(pts.size())) + ' ' + sportKey(sport).toUtf8();
    });
    std::vector<TrackPoint> pts;
    qint32 id = 1;
    for (qint32 run = 1; run <= 3; ++run)
        for (int i = 0; i < 50 - 10 * run; ++i)
            pts.push_back(makePoint(id++, run, run * 3600 + i * 5, 49.2 + i * 1e-4, 16.6 + run * 1e-3,
                                    250 + i, 9.5 + i * 0.1));
    s.appendPoints(pts);
    s.setComment(2, QStringLiteral("druhý"));
}

struct Snapshot {
    std::vector<TrackStore::RunWithFigures> runs;
    std::vector<std::vector<TrackPoint>> points;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const TrackStore &s)
{
    Snapshot out;
    out.runs = s.runsWithFigures();
    for (const auto &r : out.runs)
        out.points.push_back(s.points(r.summary.run));
    return out;
}

} // namespace

TEST(EditStore, SportChangesAndUndoGivesItBack)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    fill(s);
    for (const RunSummary &r : s.runs())
        EXPECT_EQ(r.sport, Sport::Running) << "a run unless told otherwise";
    const Snapshot before = snapshot(s);
    const std::optional<qint64> edit = s.setSport({3, 1, 3}, Sport::Cycling);
    ASSERT_TRUE(edit);
    EXPECT_EQ(s.run(1)->sport, Sport::Cycling);
    EXPECT_EQ(s.run(2)->sport, Sport::Running);
    EXPECT_EQ(s.run(3)->sport, Sport::Cycling);
    // The changed runs are measured again as rides; the other keeps its own.
    const auto measured = s.runsWithFigures();
    EXPECT_EQ(measured[0].figures, QByteArray("40 cycling"));
    EXPECT_EQ(measured[1].figures, QByteArray("30 running"));
    EXPECT_EQ(measured[2].figures, QByteArray("20 cycling"));
    EXPECT_FALSE(s.setSport({1, 3}, Sport::Cycling)) << "no change, no edit";
    ASSERT_EQ(s.edits().size(), 1u);
    EXPECT_EQ(s.edits()[0].kind, QStringLiteral("sport"));
    EXPECT_EQ(s.edits()[0].runs, (std::vector<qint32>{3, 1}));
    EXPECT_EQ(s.edits()[0].detail, QStringLiteral("cycling"));
    EXPECT_EQ(s.undo(*edit), (std::vector<qint32>{3, 1}));
    EXPECT_EQ(snapshot(s), before);
    EXPECT_TRUE(s.edits().empty());
}

// Without a maker nothing could measure the runs for their new sport: the
// old sport's figures go rather than stay as if they were true.
TEST(EditStore, SportChangeWithoutAMakerDropsTheFigures)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    fill(s);
    s.setFiguresMaker({});
    const QByteArray kept = s.runsWithFigures()[0].figures;
    const std::optional<qint64> edit = s.setSport({1}, Sport::Walking);
    ASSERT_TRUE(edit);
    EXPECT_TRUE(s.runsWithFigures()[0].figures.isEmpty());
    EXPECT_EQ(s.runsWithFigures()[1].figures, QByteArray("30 running"));
    s.undo(*edit);
    EXPECT_EQ(s.runsWithFigures()[0].figures, kept);
}

TEST(EditStore, DeletedRunsComeBackExactlyAfterARestart)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    Snapshot before;
    qint64 edit = 0;
    {
        TrackStore s(path);
        fill(s);
        before = snapshot(s);
        edit = s.deleteRuns({3, 2});
        EXPECT_EQ(s.runs().size(), 1u);
        EXPECT_TRUE(s.points(2).empty());
        // A new run takes the number after the highest ever used, its points
        // the numbers after the highest point.
        const TrackStore::NumberingBase base = s.numberingBase();
        EXPECT_EQ(base.lastRun, 3);
        EXPECT_EQ(base.lastId, 90);
    }
    TrackStore s(path);
    ASSERT_EQ(s.edits().size(), 1u);
    EXPECT_EQ(s.edits()[0].kind, QStringLiteral("delete"));
    EXPECT_EQ(s.edits()[0].runs, (std::vector<qint32>{2, 3}));
    s.undo(edit);
    EXPECT_EQ(snapshot(s), before) << "numbers, every field, comments and figures";
}

namespace
{

// The rows of track_points, whatever run holds them, counted beside the
// store.
qint64 storedRows(const QString &path, const char *where = "")
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, (QByteArray("SELECT count(*) FROM track_points ") + where).constData(), -1, &st,
                       nullptr);
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

} // namespace

// What an edit takes out stays in the file, out of sight of every reader,
// until the edit is undone or the history emptied; only then is it gone.
TEST(EditStore, WhatAnEditTookOutIsHiddenUntilItIsForgotten)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    TrackStore s(path);
    fill(s);
    s.deleteRuns({3});
    ASSERT_TRUE(s.trimRun(1, 10000, std::nullopt)); // the first two points go
    ASSERT_TRUE(s.removePoints(2, {42}, QStringLiteral("spikes")));
    for (const TrackStore *reader :
         {static_cast<const TrackStore *>(&s), static_cast<const TrackStore *>(nullptr)}) {
        std::optional<TrackStore> own;
        if (!reader)
            reader = &own.emplace(path, TrackStore::Mode::ReadOnly);
        EXPECT_FALSE(reader->run(3));
        EXPECT_TRUE(reader->points(3).empty());
        int speeds = 0;
        reader->forEachSpeed(3, [&](qint64, double) { ++speeds; });
        EXPECT_EQ(speeds, 0);
        EXPECT_EQ(reader->points(1).size(), 38u);
        EXPECT_EQ(reader->points(1).front().id, 3);
        EXPECT_EQ(reader->points(2).size(), 29u);
    }
    EXPECT_EQ(storedRows(path), 90) << "nothing is destroyed yet";
    EXPECT_EQ(s.numberingBase().lastRun, 3);
    EXPECT_EQ(s.purgeEdits(std::numeric_limits<qint64>::max()), 3);
    EXPECT_EQ(storedRows(path), 90 - 20 - 2 - 1);
    EXPECT_EQ(storedRows(path, "WHERE ID_beh NOT IN (SELECT ID_beh FROM runs)"), 0);
    EXPECT_EQ(s.points(1).size(), 38u);
    EXPECT_EQ(s.numberingBase().lastRun, 3) << "run 3 stays used";
}

TEST(EditStore, AnEditWaitsForTheLaterOnesOnItsRuns)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    fill(s);
    const Snapshot before = snapshot(s);
    const qint64 first = *s.setSport({1, 2}, Sport::Walking);
    const qint64 other = *s.setSport({3}, Sport::Hiking);
    const qint64 second = s.deleteRuns({2});
    try {
        s.undo(first);
        FAIL() << "undone under a later edit";
    } catch (const AppError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Úpravu č. %1 nelze vrátit: tytéž běhy změnila pozdější úprava č. %2. "
                                 "Vraťte nejdřív ji.")
                      .arg(first)
                      .arg(second));
    }
    EXPECT_EQ(s.blockingEdit(first)->id, second);
    EXPECT_FALSE(s.blockingEdit(other)) << "run 3 is touched by no later edit";
    EXPECT_THROW(s.undo(999), AppError);
    s.undo(other);
    s.undo(second);
    s.undo(first);
    EXPECT_EQ(snapshot(s), before);
}

TEST(EditStore, EditsOfRunsThatDoNotExistChangeNothing)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    {
        TrackStore s(path);
        fill(s);
    }
    const QByteArray bytes = readFile(path);
    TrackStore s(path);
    EXPECT_THROW(s.deleteRuns({1, 7}), AppError);
    EXPECT_THROW(s.setSport({7}, Sport::Other), AppError);
    EXPECT_EQ(readFile(path), bytes);
}

TEST(EditStore, PurgedEditsCannotBeUndoneAndTheirNumbersStayUsed)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    qint64 now = 1'700'000'000'000;
    s.setClock([&] { return now; });
    fill(s);
    const qint64 old = s.deleteRuns({3});
    now += 10LL * 86400000;
    const qint64 recent = *s.setSport({1}, Sport::Other);
    EXPECT_EQ(s.purgeEdits(now - 86400000), 1);
    ASSERT_EQ(s.edits().size(), 1u);
    EXPECT_EQ(s.edits()[0].id, recent);
    EXPECT_THROW(s.undo(old), AppError);
    EXPECT_EQ(s.numberingBase().lastRun, 3) << "run 3 stays used";
    EXPECT_EQ(s.purgeEdits(now + 1), 1);
    EXPECT_EQ(s.numberingBase().lastRun, 3);
}

// Files of every earlier format move to this one at their first write,
// after a byte-for-byte copy, and keep every run as a run.
TEST(EditStore, OlderFormatsMoveInOneStep)
{
    for (int version : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(version);
        TempDir dir;
        const QString path = dir.file("behy.cds");
        ASSERT_TRUE(copyFormatFile(version, path));
        const QByteArray original = readFile(path);
        std::vector<RunSummary> runsBefore;
        {
            const TrackStore reader(path, TrackStore::Mode::ReadOnly);
            EXPECT_EQ(reader.formatVersion(), version);
            EXPECT_EQ(reader.edits().empty(), version < 4);
            runsBefore = reader.runs();
        }
        ASSERT_FALSE(runsBefore.empty());
        TrackStore s(path);
        const qint32 last = runsBefore.back().run;
        s.deleteRuns({last});
        EXPECT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
        EXPECT_EQ(readFile(path + QStringLiteral(".v%1.bak").arg(version)), original);
        s.undo(s.edits()[0].id);
        const std::vector<RunSummary> after = s.runs();
        ASSERT_EQ(after.size(), runsBefore.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_EQ(after[i].sport, runsBefore[i].sport);
        EXPECT_EQ(s.numberingBase().lastRun, version < 4 ? last : version == 4 ? 3 : 4);
    }
}

// The edits a file of format 4 holds kept whole copies of their runs, and a
// split of format 5 and a merge of format 6 moved their points; after the
// move to this format they are undone as they were made, back to the file
// they edited.
TEST(EditStore, EditsOfOlderFormatsAreUndoneAfterTheMove)
{
    for (int version : {4, 5, 6}) {
        SCOPED_TRACE(version);
        TempDir dir;
        const QString path = dir.file("behy.cds");
        ASSERT_TRUE(copyFormatFile(version, path));
        const TrackStore original(QStringLiteral(MORVIKA_TEST_DATA "/format-v3/behy.cds"),
                                  TrackStore::Mode::ReadOnly);
        TrackStore s(path);
        ASSERT_EQ(s.edits().size(), version == 4 ? 3u : version == 5 ? 4u : 5u);
        while (!s.edits().empty())
            s.undo(s.edits()[0].id);
        EXPECT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
        const std::vector<RunSummary> runs = s.runs();
        ASSERT_EQ(runs.size(), original.runs().size());
        for (const RunSummary &r : runs) {
            SCOPED_TRACE(r.run);
            EXPECT_EQ(r.sport, Sport::Running);
            EXPECT_EQ(r.comment, original.run(r.run)->comment);
            EXPECT_EQ(s.points(r.run), original.points(r.run));
        }
    }
}

// A crash between the copy and the commit leaves the file of an older format
// as it was, and the next writer moves it.
TEST(EditStore, CrashDuringTheMoveLeavesTheOldFormat)
{
    for (int version : {3, 4, 5, 6}) {
        SCOPED_TRACE(version);
        TempDir dir;
        const QString path = dir.file("behy.cds");
        ASSERT_TRUE(copyFormatFile(version, path));
        const QByteArray original = readFile(path);
        ASSERT_EQ(dieAtTheMoveCommit(path, [](TrackStore &s) { s.setSport({1}, Sport::Hiking); }), 42)
            << "the child did not reach the commit";
        EXPECT_EQ(readFile(path + QStringLiteral(".v%1.bak").arg(version)), original);
        {
            const TrackStore reader(path, TrackStore::Mode::ReadOnly);
            EXPECT_EQ(reader.formatVersion(), version);
            EXPECT_EQ(reader.run(1)->sport, Sport::Running);
            EXPECT_EQ(reader.edits().size(), version < 4 ? 0u : version == 4 ? 3u : version == 5 ? 4u : 5u);
        }
        TrackStore s(path);
        ASSERT_TRUE(s.setSport({1}, Sport::Hiking));
        EXPECT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
        EXPECT_EQ(s.run(1)->sport, Sport::Hiking);
        EXPECT_EQ(readFile(path + QStringLiteral(".v%1.bak").arg(version)), original);
    }
}

// The move to the format that keeps a watch's values adds them beside what
// is stored: every run, its figures and its points keep their numbers and
// values, and none has extras or laps.
TEST(EditStore, MoveToWatchValuesKeepsEveryRunAsItWas)
{
    for (int version : {3, 4, 5, 6}) {
        SCOPED_TRACE(version);
        TempDir dir;
        const QString path = dir.file("behy.cds");
        ASSERT_TRUE(copyFormatFile(version, path));
        std::vector<TrackStore::RunWithFigures> runsBefore;
        std::vector<std::vector<TrackPoint>> pointsBefore;
        {
            const TrackStore reader(path, TrackStore::Mode::ReadOnly);
            runsBefore = reader.runsWithFigures();
            for (const auto &r : runsBefore)
                pointsBefore.push_back(reader.points(r.summary.run));
        }
        TrackStore s(path);
        s.rememberFile(QByteArray(32, 'x'), 100, {});
        ASSERT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
        EXPECT_EQ(s.runsWithFigures(), runsBefore);
        for (size_t i = 0; i < runsBefore.size(); ++i) {
            const qint32 run = runsBefore[i].summary.run;
            EXPECT_EQ(s.points(run), pointsBefore[i]);
            EXPECT_TRUE(s.pointExtras(run).empty());
            EXPECT_TRUE(s.laps(run).empty());
        }
        EXPECT_EQ(s.knownFiles().size(), 1u);
    }
}
