// morvika-cli sport, delete, edits, undo and purge: each edit kept in the
// file and given back exactly by its undo, after the program has ended.
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

// Each call runs morvika-cli as a new process in the test's folder and hands back its exit code,
// standard output and standard error. Nothing stays in memory between two calls, so an edit made
// by one and seen by the next must have gone through behy.cds. The calls don't name that file: the
// program finds it in its working folder.
testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path());
}

// Three runs of 300 points each, the second with a comment.
void fill(const TempDir &dir)
{
    // The store is a local, so it is closed when fill returns, before the first morvika-cli opens
    // the file.
    TrackStore s(dir.file("behy.cds"));
    std::vector<TrackPoint> pts;
    // Ids run on across the runs: 1 to 300, 301 to 600, 601 to 900. Steps of 5e-5 degrees of
    // latitude, some 5.6 m, make each run about 1.66 km long (299 steps), enough for a best
    // kilometre.
    qint32 id = 1;
    for (qint32 run = 1; run <= 3; ++run)
        for (int i = 0; i < 300; ++i)
            pts.push_back(testsupport::trackPoint(id++, run, QDate(2024, 5, run), QTime(7, 0).addSecs(i * 2),
                                                  49.2 + i * 5e-5, 16.6, 250 + i % 7, 9.0 + i % 5));
    s.appendPoints(pts);
    s.setComment(2, QStringLiteral("druhý běh"));
}

// Joins the list of runs and the points of each into one byte array, so that two states of the
// file compare with a single ==. Run 4 does not exist after fill; asking for it too would show a
// run given back under a new number. Exit codes are not looked at here.
QByteArray everyRun(const TempDir &dir)
{
    QByteArray out = cli(dir, {"runs", "--json"}).out;
    for (const char *run : {"1", "2", "3", "4"})
        out += cli(dir, {"points", run}).out;
    return out;
}

} // namespace

TEST(CliEdits, EachEditIsUndoneByteForByte)
{
    TempDir dir;
    fill(dir);
    const QByteArray before = everyRun(dir);
    const QByteArray points2 = cli(dir, {"points", "2"}).out;
    ASSERT_FALSE(points2.isEmpty());

    // The order counts: the expected messages carry the edit numbers 1 and 2, given in the order
    // the edits are made.
    struct Case {
        QStringList edit;
        QByteArray said;
    } const cases[] = {
        {{"sport", "1", "3", "walking"},
         "Sport běhů 1, 3 změněn na Chůze (úprava č. 1; vrátí ji morvika-cli undo)\n"},
        {{"delete", "2"}, "Smazány běhy 2 (úprava č. 2; vrátí ji morvika-cli undo)\n"},
    };
    for (const Case &c : cases) {
        const auto r = cli(dir, c.edit);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.said);
    }
    const QJsonArray runs = QJsonDocument::fromJson(cli(dir, {"runs", "--json"}).out).array();
    ASSERT_EQ(runs.size(), 2);
    // Both runs left, 1 and 3, were set to walking, so this holds whichever is listed first.
    EXPECT_EQ(runs[0].toObject()["sport"].toString(), QStringLiteral("walking"));
    EXPECT_EQ(cli(dir, {"points", "2"}).exitCode, 1);

    const QJsonArray edits = QJsonDocument::fromJson(cli(dir, {"edits", "--json"}).out).array();
    ASSERT_EQ(edits.size(), 2);
    // The history lists the newest edit first: the delete, no. 2, is at index 0 and the sport
    // change at 1.
    EXPECT_EQ(edits[0].toObject()["kind"].toString(), QStringLiteral("delete"));
    EXPECT_EQ(edits[1].toObject()["sport"].toString(), QStringLiteral("walking"));

    // The newest first, then the one named.
    auto r = cli(dir, {"undo"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Vrácena úprava č. 2: Smazány běhy 2\n");
    // Run 2 is compared alone here, because runs 1 and 3 are still walking until edit 1 is undone
    // as well.
    EXPECT_EQ(cli(dir, {"points", "2"}).out, points2);
    r = cli(dir, {"undo", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(everyRun(dir), before);
    // An undone edit leaves the history, so just the heading line remains.
    EXPECT_EQ(cli(dir, {"edits"}).out, "Úprava\tKdy\tCo\n");
}

TEST(CliEdits, ANewRunNeverTakesTheNumberOfADeletedOne)
{
    TempDir dir;
    fill(dir);
    ASSERT_EQ(cli(dir, {"delete", "3"}).exitCode, 0);
    // Zero days makes even the edit of a moment ago old enough to forget, and with it goes the way
    // to bring run 3 back.
    ASSERT_EQ(cli(dir, {"purge", "--older-than", "0"}).out, "Zapomenuto úprav: 1\n");
    {
        TrackStore s(dir.file("behy.cds"));
        const TrackStore::NumberingBase base = s.numberingBase();
        // The points left end at run 2 and id 600, yet the base must still say run 3 and id 3 ×
        // 300 = 900. Numbering on from the remaining points would hand run 3's number out again.
        EXPECT_EQ(base.lastRun, 3);
        EXPECT_EQ(base.lastId, 900);
    }
    EXPECT_EQ(cli(dir, {"undo"}).exitCode, 1) << "forgotten";
}

TEST(CliEdits, BadRequestsChangeNothing)
{
    TempDir dir;
    fill(dir);
    // Two edits of the same run, so that undoing no. 1 is refused while the later no. 2 stands.
    // Runs 2 and 3 stay for the cases below.
    ASSERT_EQ(cli(dir, {"sport", "1", "cycling"}).exitCode, 0);
    ASSERT_EQ(cli(dir, {"delete", "1"}).exitCode, 0);
    const QByteArray bytes = testsupport::readFile(dir.file("behy.cds"));
    // Exit 2 is for arguments that make no valid request, 1 for a well-formed request the file
    // cannot meet. Naming run 2 together with the missing run 9 checks that one bad number stops
    // the whole edit.
    struct Case {
        QStringList args;
        int exit;
        QByteArray err; // the start of standard error
    } const cases[] = {
        {{"sport", "2", "swimming"}, 2, "morvika-cli: neznámý sport swimming"},
        {{"sport", "cycling"}, 2, "morvika-cli: zadejte čísla běhů a sport"},
        {{"sport", "2", "9", "hiking"}, 1, "Běh číslo 9 v souboru"},
        {{"delete"}, 2, "morvika-cli: zadejte čísla běhů"},
        {{"delete", "2", "9"}, 1, "Běh číslo 9 v souboru"},
        {{"undo", "1"}, 1, "Úpravu č. 1 nelze vrátit: tytéž běhy změnila pozdější úprava č. 2."},
        {{"undo", "7"}, 1, "Úprava č. 7 v historii úprav není."},
        {{"undo", "x"}, 2, "morvika-cli: zadejte nejvýš jedno číslo úpravy"},
        {{"purge"}, 2, "morvika-cli: zadejte --older-than DNŮ"},
        {{"purge", "--older-than", "-1"}, 2, "morvika-cli: zadejte --older-than DNŮ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = cli(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
        EXPECT_EQ(testsupport::readFile(dir.file("behy.cds")), bytes);
    }
}

// Totals and bests count running alone unless told otherwise.
TEST(CliEdits, TotalsAndBestsFollowTheSport)
{
    TempDir dir;
    fill(dir);
    ASSERT_EQ(cli(dir, {"sport", "2", "cycling"}).exitCode, 0);
    // All three runs lie in 2024, so grouping by year puts the whole count into one row. No row at
    // all, as for hiking, counts as 0.
    auto runsCounted = [&](const QStringList &extra) {
        const auto r = cli(dir, QStringList{"totals", "--by", "year", "--json"} + extra);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonArray rows = QJsonDocument::fromJson(r.out).array();
        return rows.isEmpty() ? 0 : rows[0].toObject()["runs"].toInt();
    };
    EXPECT_EQ(runsCounted({}), 2);
    EXPECT_EQ(runsCounted({"--sport", "running"}), 2);
    EXPECT_EQ(runsCounted({"--sport", "all"}), 3);
    EXPECT_EQ(runsCounted({"--sport=cycling"}), 1);
    EXPECT_EQ(runsCounted({"--sport", "hiking"}), 0);
    const auto bad = cli(dir, {"bests", "--sport", "swimming"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.startsWith("morvika-cli: --sport swimming: zadejte running"))
        << bad.err.toStdString();
    // The ride's kilometre is not a running best.
    const auto bestRun = [&](const QStringList &extra) {
        const QJsonArray rows =
            QJsonDocument::fromJson(cli(dir, QStringList{"bests", "--json"} + extra).out).array();
        return rows.isEmpty() ? QJsonValue() : rows[0].toObject()["run"];
    };
    // Runs 1 and 3 have the same track and pace, so either may hold the best; what matters is that
    // the ride, run 2, does not.
    EXPECT_NE(bestRun({}).toInt(), 2);
    EXPECT_EQ(bestRun({"--sport", "cycling"}).toInt(), 2);
}
