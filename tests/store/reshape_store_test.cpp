// The edits that reshape runs (trim, split, merge, removal of points): each
// leaves runs whose summaries and figures are those of a file that held the
// resulting points to begin with, and each undo gives back exactly what
// was there.
#include "base/app_error.h"
#include "store/track_store.h"
#include "store_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

using testsupport::TempDir;

namespace
{

// Figures that depend on every point, in order, so that a run measured from
// other points than it holds shows.
QByteArray figuresOf(std::span<const TrackPoint> pts, Sport)
{
    // The sport is left out, so only the points shape the result: two points numbered 1 and 2 at
    // altitudes 250 and 251 give "2 1:250 2:251".
    QByteArray out = QByteArray::number(qint64(pts.size()));
    for (const TrackPoint &p : pts)
        out += ' ' + QByteArray::number(p.id) + ':' + QByteArray::number(p.alt);
    return out;
}

// Runs 1 (10:00, 40 points, commented), 2 (12:00, 30) and 3 (14:00, 20),
// a point every 5 s.
std::vector<TrackPoint> threeRuns()
{
    // Point numbers run on from run to run: 1 to 40, 41 to 70 and 71 to 90. The tests rely on
    // these ranges, and those that add a fourth run start it at 91.
    std::vector<TrackPoint> pts;
    qint32 id = 1;
    for (qint32 run = 1; run <= 3; ++run)
        for (int i = 0; i < 50 - 10 * run; ++i)
            pts.push_back(makePoint(id++, run, (run - 1) * 7200 + i * 5, 49.2 + i * 1e-4, 16.6 + run * 1e-3,
                                    250 + i, 9.5 + i * 0.1));
    return pts;
}

// `pts` must hold run 1, since it is given the comment here. The maker is set before the points go
// in, in the same order as in freshRuns, so that both stores are filled the same way.
void fill(TrackStore &s, const std::vector<TrackPoint> &pts)
{
    s.setFiguresMaker(figuresOf);
    s.appendPoints(pts);
    s.setComment(1, QStringLiteral("první"));
}

// The defaulted comparison covers each summary with its figures and each point, so one equality
// shows that an undo or a refused edit left no trace. `points` runs parallel to `runs`.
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

// What a file holding `pts` from the start, with run 1's comment, shows of
// its runs.
std::vector<TrackStore::RunWithFigures> freshRuns(std::vector<TrackPoint> pts, const QString &comment1)
{
    // The folder is declared before the store and so is destroyed after it, once the store has let
    // go of its file.
    TempDir dir;
    TrackStore s(dir.file("fresh.cds"));
    s.setFiguresMaker(figuresOf);
    // Points read back from an edited store carry the run's comment on the first of them. It is
    // cleared here and set again through setComment, so the comment in the result comes from
    // `comment1` alone.
    for (TrackPoint &p : pts)
        p.comment.clear();
    // Callers collect points run by run, so the numbers may jump back between runs: after a split,
    // run 4 can hold 13 to 40 while run 2 holds 41 to 70. Sorting puts them in the order of their
    // numbers before they are appended.
    std::sort(pts.begin(), pts.end(), [](const TrackPoint &a, const TrackPoint &b) { return a.id < b.id; });
    s.appendPoints(pts);
    if (!comment1.isEmpty())
        s.setComment(1, comment1);
    return s.runsWithFigures();
}

// The order is that of s.runs(), then of the points in each run, and not of the point numbers
// overall; freshRuns sorts before it uses them.
std::vector<TrackPoint> allPoints(const TrackStore &s)
{
    std::vector<TrackPoint> out;
    for (const RunSummary &r : s.runs())
        for (const TrackPoint &p : s.points(r.run))
            out.push_back(p);
    return out;
}

// An empty string means that nothing was thrown, so an edit that wrongly succeeds fails the
// comparison with its message. Exceptions other than AppError pass through and fail the test by
// themselves.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AppError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

// The expected stretch is worked out here from each point's time since the start, then compared
// with the store's. Each case has its own store, and its undo must bring back the whole file, not
// just run 1.
TEST(ReshapeStore, TrimKeepsTheStretchAndMeasuresItAgain)
{
    struct Case {
        std::optional<qint64> fromMs, toMs;
        // Only the number of indices is compared, and an empty list skips that check. With points
        // 5 s apart, 10000 to 20000 ms keeps those at 10, 15 and 20 s, which are indices 2, 3 and
        // 4.
        std::vector<int> kept; // indices of run 1's points that stay
    };
    const std::vector<Case> cases = {
        {10000, 20000, {2, 3, 4}},  // both ends, inclusive
        {12000, std::nullopt, {}},  // from 0:00:12 to the end: points 3..39
        {std::nullopt, 4999, {0}},  // the first point alone
        {std::nullopt, 100000, {}}, // 0..20
    };
    for (const Case &c : cases) {
        TempDir dir;
        TrackStore s(dir.file("behy.cds"));
        fill(s, threeRuns());
        const Snapshot before = snapshot(s);
        const std::vector<TrackPoint> run1 = s.points(1);
        std::vector<TrackPoint> expected;
        for (const TrackPoint &p : run1) {
            const qint64 e = p.instantMs() - run1.front().instantMs();
            // A missing start counts as 0 and a missing end as 2³⁰ ms, over twelve days and so far
            // beyond the run's 195 s. Both ends are inclusive.
            if (e >= c.fromMs.value_or(0) && e <= c.toMs.value_or(1 << 30))
                expected.push_back(p);
        }
        if (!c.kept.empty())
            ASSERT_EQ(expected.size(), c.kept.size());
        const std::optional<qint64> edit = s.trimRun(1, c.fromMs, c.toMs);
        ASSERT_TRUE(edit);
        std::vector<TrackPoint> pts = allPoints(s);
        EXPECT_EQ(s.points(1).size(), expected.size());
        EXPECT_EQ(s.points(1).front().id, expected.front().id);
        EXPECT_EQ(s.points(1).front().comment, QStringLiteral("první"))
            << "the comment moves to the first point";
        EXPECT_EQ(s.runsWithFigures(), freshRuns(pts, QStringLiteral("první")));
        EXPECT_EQ(s.edits().front().kind, QStringLiteral("trim"));
        s.undo(*edit);
        EXPECT_EQ(snapshot(s), before);
    }
}

// The point exactly at the split time opens the second part. At 60000 ms that is index 12, point
// 13, which leaves 12 points in run 1 and gives 28 to the new run.
TEST(ReshapeStore, SplitGivesTheSecondPartTheNextNumberNeverUsed)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    fill(s, threeRuns());
    // Run 3 goes before the snapshot is taken, so undoing the split must bring back runs 1 and 2
    // only and leave this deletion in place.
    s.deleteRuns({3});
    const Snapshot before = snapshot(s);
    const TrackStore::Split split = s.splitRun(1, 60000);
    EXPECT_EQ(split.secondRun, 4) << "3 was used, even if deleted";
    const std::vector<TrackPoint> first = s.points(1), second = s.points(4);
    ASSERT_EQ(first.size(), 12u);
    ASSERT_EQ(second.size(), 28u);
    EXPECT_EQ(second.front().id, 13) << "points keep their numbers";
    EXPECT_EQ(s.run(1)->comment, QStringLiteral("první"));
    EXPECT_EQ(s.run(4)->comment, QString());
    std::vector<TrackPoint> pts = allPoints(s);
    EXPECT_EQ(s.runsWithFigures(), freshRuns(pts, QStringLiteral("první")));
    EXPECT_EQ(s.edits().front().runs, (std::vector<qint32>{1, 4}));

    s.undo(split.edit);
    EXPECT_EQ(snapshot(s), before);
    // Undo restores the runs but not the counter. A number once handed out is not given to another
    // run later.
    EXPECT_EQ(s.numberingBase().lastRun, 4) << "the second part's number stays used after the undo";
}

// Point 15 is set back to 11 s, so a split at 50 s cannot simply cut the list in two: this point
// belongs to the first part although 11 to 14, stored before it, belong to the second.
TEST(ReshapeStore, SplitOfARunWhoseClockWentBackSortsEachPointByItsTime)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    std::vector<TrackPoint> pts;
    for (int i = 0; i < 20; ++i)
        pts.push_back(makePoint(i + 1, 1, i * 5, 49.2 + i * 1e-4, 16.6));
    pts[14].time = pts[2].time.addMSecs(1000); // set back for one point, then on again
    fill(s, pts);
    const Snapshot before = snapshot(s);
    const TrackStore::Split split = s.splitRun(1, 50000);
    std::vector<qint64> firstIds, secondIds;
    for (const TrackPoint &p : s.points(1))
        firstIds.push_back(p.id);
    for (const TrackPoint &p : s.points(split.secondRun))
        secondIds.push_back(p.id);
    // Point 15 comes last here although its 11 s lie between points 3 and 4: the points are read
    // back in the order of their numbers, not of their times.
    EXPECT_EQ(firstIds, (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15}));
    EXPECT_EQ(secondIds, (std::vector<qint64>{11, 12, 13, 14, 16, 17, 18, 19, 20}));
    std::vector<TrackPoint> all = allPoints(s);
    EXPECT_EQ(s.runsWithFigures(), freshRuns(all, QStringLiteral("první")));
    s.undo(split.edit);
    EXPECT_EQ(snapshot(s), before);
}

// The runs are named latest first to show that time decides, not the order of the request. Points
// 1 to 40 and 71 to 90 already rise with time, so the 60 merged points keep their numbers.
TEST(ReshapeStore, MergeJoinsRunsInTimeOrderIntoTheEarliest)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    fill(s, threeRuns());
    // Run 3 gets a comment and a sport of its own, so the merge has to choose between two of each,
    // and the undo has to bring back those that lost.
    s.setComment(3, QStringLiteral("třetí"));
    s.setSport({3}, Sport::Cycling);
    const Snapshot before = snapshot(s);
    const qint64 edit = s.mergeRuns({3, 1});
    ASSERT_EQ(s.runs().size(), 2u);
    const std::vector<TrackPoint> merged = s.points(1);
    ASSERT_EQ(merged.size(), 60u);
    for (size_t i = 1; i < merged.size(); ++i)
        ASSERT_LT(merged[i - 1].instantMs(), merged[i].instantMs()) << i;
    EXPECT_EQ(merged.back().id, 90) << "numbers that rise in time order stay";
    EXPECT_EQ(s.run(1)->comment, QStringLiteral("první"));
    EXPECT_EQ(s.run(1)->sport, Sport::Running) << "the earliest run's sport";
    EXPECT_TRUE(s.points(3).empty());
    std::vector<TrackPoint> pts = allPoints(s);
    for (TrackPoint &p : pts)
        EXPECT_TRUE(p.id == 1 || p.comment.isEmpty()) << "only the first point holds the comment: " << p.id;
    EXPECT_EQ(s.runsWithFigures(), freshRuns(pts, QStringLiteral("první")));
    EXPECT_EQ(s.edits().front().detail, QStringLiteral("1"));
    s.undo(edit);
    EXPECT_EQ(snapshot(s), before);
}

// Run 4 starts an hour before run 1 but has the higher point numbers, 91 to 100. Joined in time
// order they would be followed by 1 to 40, so all 50 points get new numbers, 101 to 150.
TEST(ReshapeStore, MergeRenumbersPointsWhoseNumbersDoNotFollowTheTime)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    std::vector<TrackPoint> pts = threeRuns();
    // Run 4, stored last, was run before run 1: the morning's run imported
    // after the afternoon's.
    for (int i = 0; i < 10; ++i)
        pts.push_back(makePoint(91 + i, 4, -3600 + i * 5));
    fill(s, pts);
    // The comment that fill() gave run 1 is removed, which leaves run 4's as the only one. As the
    // earliest, run 4 also lends its number to the merged run, and run 1 disappears.
    s.setComment(1, QString());
    s.setComment(4, QStringLiteral("ráno"));
    const Snapshot before = snapshot(s);
    const qint64 edit = s.mergeRuns({1, 4});
    EXPECT_FALSE(s.run(1));
    const std::vector<TrackPoint> merged = s.points(4);
    ASSERT_EQ(merged.size(), 50u);
    EXPECT_EQ(merged.front().id, 101) << "new numbers above every number used";
    for (size_t i = 1; i < merged.size(); ++i)
        ASSERT_LT(merged[i - 1].instantMs(), merged[i].instantMs()) << i;
    EXPECT_EQ(s.run(4)->comment, QStringLiteral("ráno"));
    EXPECT_EQ(s.numberingBase().lastId, 150);
    s.undo(edit);
    EXPECT_EQ(snapshot(s), before);
    EXPECT_EQ(s.numberingBase().lastId, 150) << "the new numbers stay used";
}

// Point 7 is listed twice but counts once: 40 points less 1, 7 and 20 leave 37, and the edit's
// detail says 3. Point 1 held the comment, so the comment moves to point 2, now the first.
TEST(ReshapeStore, RemovedPointsComeBackWithTheirComment)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    fill(s, threeRuns());
    const Snapshot before = snapshot(s);
    const std::optional<qint64> edit = s.removePoints(1, {1, 7, 7, 20}, QStringLiteral("spikes"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(s.points(1).size(), 37u);
    EXPECT_EQ(s.run(1)->firstId, 2);
    EXPECT_EQ(s.point(2)->comment, QStringLiteral("první"));
    EXPECT_EQ(s.edits().front().detail, QStringLiteral("3"));
    EXPECT_EQ(s.runsWithFigures(), freshRuns(allPoints(s), QStringLiteral("první")));
    EXPECT_FALSE(s.removePoints(1, {}, QStringLiteral("spikes"))) << "nothing to remove, no edit";
    s.undo(*edit);
    EXPECT_EQ(snapshot(s), before);
}

// All cases share one store, so each refusal must leave it as it was for the next. Run 3 lasts
// from 14400 to 14495 s and run 4 starts at 14460 s, which makes the overlap.
TEST(ReshapeStore, RefusedEditsChangeNothing)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    std::vector<TrackPoint> pts = threeRuns();
    // Run 4 starts while run 3 is still going.
    for (int i = 0; i < 5; ++i)
        pts.push_back(makePoint(91 + i, 4, 14400 + 60 + i * 5));
    fill(s, pts);
    const Snapshot before = snapshot(s);
    struct Case {
        const char *what;
        // Held as a callable so that the edit runs inside errorOf, not while the table is being
        // built.
        std::function<void()> edit;
        QString message;
    };
    // Limits sit right beside the points: 11000 to 14000 ms falls between those at 10 and 15 s,
    // and 195001 ms is one past run 1's last. Times in messages drop the milliseconds, so that
    // split is reported as 0:03:15. An open end is shown as the run's own end, 0:02:25 for run 2.
    const std::vector<Case> cases = {
        {"reversed trim", [&] { s.trimRun(1, 20000, 10000); },
         QStringLiteral("Úsek běhu č. 1 nelze ponechat: jeho konec 0:00:10 je před začátkem 0:00:20.")},
        {"empty trim", [&] { s.trimRun(1, 11000, 14000); },
         QStringLiteral("V úseku běhu č. 1 od 0:00:11 do 0:00:14 není žádný bod; běh zůstává, jak byl.")},
        {"trim past the end", [&] { s.trimRun(2, 3600000, std::nullopt); },
         QStringLiteral("V úseku běhu č. 2 od 1:00:00 do 0:02:25 není žádný bod; běh zůstává, jak byl.")},
        {"split at the start", [&] { s.splitRun(1, 0); },
         QStringLiteral("Běh č. 1 nelze rozdělit v čase 0:00:00: první část by neměla žádný bod. Zvolte "
                        "čas po prvním bodu.")},
        {"split after the end", [&] { s.splitRun(1, 195001); },
         QStringLiteral("Běh č. 1 nelze rozdělit v čase 0:03:15: běh trvá jen 0:03:15, druhá část by neměla "
                        "žádný bod.")},
        {"merge of one",
         [&] {
             // A run named twice counts once, so this is a merge of a single run.
             s.mergeRuns({2, 2});
         },
         QStringLiteral("Sloučit lze nejméně dva různé běhy.")},
        {"overlap",
         [&] {
             // Run 1 overlaps neither of the others; the message names just the two that clash,
             // the earlier one first.
             s.mergeRuns({1, 4, 3});
         },
         QStringLiteral("Běhy č. 3 a 4 nelze sloučit: jejich časy se překrývají.")},
        {"every point",
         [&] {
             s.removePoints(4, {91, 92, 93, 94, 95}, QStringLiteral("spikes"));
         },
         QStringLiteral("Z běhu č. 4 nelze odstranit všechny body. Chcete-li ho odstranit celý, smažte ho.")},
        {"another run's point",
         [&] {
             // Point 91 does belong to run 4, but one foreign number refuses the whole request,
             // and 91 stays too.
             s.removePoints(4, {91, 5}, QStringLiteral("spikes"));
         },
         QStringLiteral("Bod č. 5 k běhu č. 4 nepatří.")},
        {"no such run", [&] { s.splitRun(9, 1000); }, noSuchRunText(9, s.path())},
        {"merge with no such run",
         [&] {
             s.mergeRuns({1, 9});
         },
         noSuchRunText(9, s.path())},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorOf(c.edit), c.message) << c.what;
        EXPECT_EQ(snapshot(s), before) << c.what;
        EXPECT_TRUE(s.edits().empty()) << c.what;
    }
    // A trim that would drop no point succeeds without an edit: it returns no edit number and
    // leaves nothing to undo.
    EXPECT_FALSE(s.trimRun(1, std::nullopt, std::nullopt)) << "the whole run stays: no edit";
    EXPECT_FALSE(s.trimRun(1, -5000, 10000000)) << "ends beyond the run";
    EXPECT_TRUE(s.edits().empty());
}

// Each of the three edits is valid by itself, so only the figures maker can stop it, and its own
// exception must reach the caller unchanged.
TEST(ReshapeStore, AnEditThatFailsHalfwayLeavesTheFileAsBefore)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    Snapshot before;
    {
        TrackStore s(path);
        fill(s, threeRuns());
        before = snapshot(s);
        // The figures are measured last, after every point moved: a failure
        // there must take the moves back.
        s.setFiguresMaker(
            [](std::span<const TrackPoint>, Sport) -> QByteArray { throw std::runtime_error("disk"); });
        EXPECT_THROW(s.mergeRuns({1, 2, 3}), std::runtime_error);
        EXPECT_THROW(s.splitRun(2, 30000), std::runtime_error);
        EXPECT_THROW(s.trimRun(3, 5000, 50000), std::runtime_error);
    }
    // The first store was closed at the end of the block; while it was open, a second writer would
    // be refused. Opening the file again shows what was really stored, not what the first store
    // held in memory.
    TrackStore s(path);
    EXPECT_EQ(snapshot(s), before);
    EXPECT_TRUE(s.edits().empty());
}
