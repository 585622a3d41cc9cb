// morvika-cli trim, split, merge and spikes: each edit kept in the file,
// every figure measured again as if the file had held the edited points
// from the start, and each undo giving back exactly what was there.
#include "runs/training.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>

using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

// Drives the editing commands as separate processes on stores built here and compares what the
// program prints afterwards. points() makes the recorded runs, store() writes them through the
// library, and everyRun() and figures() join command output into one byte string, so that two
// states compare with a single equality. One test pairs each edit with a fresh file built from its
// result and then undoes it, one follows a stray GPS point through the best times, and one checks
// that refused requests leave the file's bytes alone. Each TrackStore is scoped to close before
// the program opens the file.
testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path());
}

// Run 1 on 1 May, an 11 km run northwards with a point every 3 s, 10 m
// apart; the point at 0:27:30 jumped 5 km east and back. Runs 2 and 3 on
// 2 May, one after the other, of 300 points each; the second commented.
std::vector<TrackPoint> points()
{
    std::vector<TrackPoint> pts;
    // Ids count on across the runs: 1 to 1101 for run 1, 1102 to 1401 for run 2 and 1402 to 1701
    // for run 3. The stray point at i = 550 therefore has id 551.
    qint32 id = 1;
    // 1100 steps of 3 s make 3300 s, the 0:55:00 that the refusal messages below quote as the
    // length of run 1.
    for (int i = 0; i <= 1100; ++i)
        pts.push_back(testsupport::trackPoint(id++, 1, QDate(2024, 5, 1), QTime(7, 0).addSecs(i * 3),
                                              49.2 + i * 10 / 111195.0, i == 550 ? 16.66 : 16.6, 250 + i % 7,
                                              12.0, 120 + i % 40));
    for (qint32 run = 2; run <= 3; ++run)
        for (int i = 0; i < 300; ++i)
            pts.push_back(testsupport::trackPoint(id++, run, QDate(2024, 5, 2),
                                                  QTime(run == 2 ? 7 : 8, 0).addSecs(i * 2), 49.2 + i * 5e-5,
                                                  16.6, 250 + i % 7, 9.0 + i % 5, 150));
    return pts;
}

// Builds both the file to be edited and the fresh one it is measured against, so the two differ
// only in how their points came about. Comments go in after the points, because setComment
// addresses a run by its number.
void store(const QString &path, const std::vector<TrackPoint> &pts,
           const std::map<qint32, QString> &comments = {})
{
    TrackStore s(path);
    training::keepFigures(s);
    s.appendPoints(pts);
    for (const auto &[run, text] : comments)
        s.setComment(run, text);
}

// The raw state that an undo has to restore. Asking for runs 4 and 5, which points() does not
// make, catches a run that a split created and an undo failed to take away. Exit codes are ignored
// here, since a missing run is expected.
QByteArray everyRun(const TempDir &dir)
{
    QByteArray out = cli(dir, {"runs", "--json"}).out;
    for (const char *run : {"1", "2", "3", "4", "5"})
        out += cli(dir, {"points", run}).out;
    return out;
}

// Everything a user reads of the runs: the list, the details of each, the
// totals, the bests (of every sport) and the history.
QByteArray figures(const TempDir &dir)
{
    QByteArray out = cli(dir, {"runs", "--json"}).out;
    for (const char *run : {"1", "2", "3", "4", "5"})
        out += cli(dir, {"stats", run, "--json"}).out;
    out += cli(dir, {"totals", "--by", "week", "--json", "--sport", "all"}).out;
    out += cli(dir, {"bests", "--json", "--sport", "all"}).out;
    return out;
}

} // namespace

TEST(CliReshape, EachEditIsMeasuredAgainAndUndoneByteForByte)
{
    // The expected sentences also fix how times are read and written back: 5:00 is minutes and
    // seconds, a bare 120 is seconds (0:02:00), and a missing --from becomes 0:00:00. The second
    // half of a split gets number 4, the first one free, and merging 3 with 2 keeps the lower
    // number whatever the order given.
    struct Case {
        QStringList edit;
        QByteArray said;
    } const cases[] = {
        {{"trim", "1", "--from", "5:00", "--to", "0:40:00.5"},
         "Běh 1 oříznut na úsek 0:05:00–0:40:00,5 (úprava č. 1; vrátí ji morvika-cli undo)\n"},
        {{"trim", "3", "--to", "120"},
         "Běh 3 oříznut na úsek 0:00:00–0:02:00 (úprava č. 1; vrátí ji morvika-cli undo)\n"},
        {{"split", "2", "--at", "0:04:00"},
         "Běh 2 rozdělen v čase 0:04:00, druhá část je běh 4 (úprava č. 1; vrátí ji morvika-cli undo)\n"},
        {{"merge", "3", "2"}, "Běhy 2, 3 sloučeny do běhu 2 (úprava č. 1; vrátí ji morvika-cli undo)\n"},
        {{"spikes", "1", "--remove"},
         "Z běhu 1 odstraněny chybné body GPS: 1 (úprava č. 1; vrátí ji morvika-cli undo)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit.join(' ').toStdString());
        // A new folder for each case keeps the edit number at 1 in every message.
        TempDir dir;
        store(dir.file("behy.cds"), points(), {{3, QStringLiteral("třetí")}});
        const QByteArray before = everyRun(dir);
        const auto r = cli(dir, c.edit);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.said);

        // The same points in a file that held them from the start.
        TempDir fresh;
        std::vector<TrackPoint> edited;
        std::map<qint32, QString> comments;
        {
            const TrackStore s(dir.file("behy.cds"), TrackStore::Mode::ReadOnly);
            for (const RunSummary &run : s.runs()) {
                // Each point is copied because its comment is cleared before it is stored again;
                // the comment travels by run in the map and is set through store().
                for (TrackPoint p : s.points(run.run)) {
                    p.comment.clear();
                    edited.push_back(p);
                }
                comments[run.run] = run.comment;
            }
        }
        // Points were gathered run by run, but after the split the ids of run 4 lie between those
        // of runs 2 and 3. Sorting by id restores the order in which points() first laid them
        // down.
        std::sort(edited.begin(), edited.end(),
                  [](const TrackPoint &a, const TrackPoint &b) { return a.id < b.id; });
        store(fresh.file("behy.cds"), edited, comments);
        EXPECT_EQ(figures(dir), figures(fresh));

        ASSERT_EQ(cli(dir, {"undo"}).exitCode, 0);
        // Compares what the commands print, not the bytes of the file on disk.
        EXPECT_EQ(everyRun(dir), before);
    }
}

TEST(CliReshape, ASpikeHoldsNoBestAndItsRemovalIsUndone)
{
    TempDir dir;
    store(dir.file("behy.cds"), points());
    // Maps each distance in kilometres to its best time in seconds; a distance the run offers no
    // valid stretch for stays in the map as an empty optional.
    auto bests = [&] {
        const auto r = cli(dir, {"bests", "--json"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        std::map<double, std::optional<double>> out;
        for (const QJsonValue &v : QJsonDocument::fromJson(r.out).array()) {
            const QJsonObject o = v.toObject();
            out[o["distance_km"].toDouble()] =
                o["time_s"].isNull() ? std::nullopt : std::optional(o["time_s"].toDouble());
        }
        return out;
    };
    // Before: the route measures some 20 km, 9 of them the spike's, yet no
    // stretch is faster than a runner goes, and none reaches 10 km.
    const auto spiked = bests();
    // Allows at most 12 m/s on average: a 5 km best, for example, must take at least 417 s.
    // Distances without a time are skipped.
    for (const auto &[km, s] : spiked)
        if (s)
            EXPECT_GE(*s * 12.0, km * 1000) << km << " km in " << *s << " s";
    // The stray point sits in the middle of 11 km, leaving just under 5.5 km on either side:
    // enough for a 5 km best, too little for 10 km.
    EXPECT_TRUE(spiked.at(5.0));
    EXPECT_FALSE(spiked.at(10.0));

    const auto listed = cli(dir, {"spikes", "1"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(
        listed.out.startsWith("Bod\tČas od začátku\tRychlost před (m/s)\tRychlost po (m/s)\n551\t0:27:30\t"))
        << listed.out.toStdString();
    const QJsonArray json = QJsonDocument::fromJson(cli(dir, {"spikes", "1", "--json"}).out).array();
    ASSERT_EQ(json.size(), 1);
    EXPECT_EQ(json[0].toObject()["point"].toInt(), 551);
    // 550 steps of 3 s give 1650 s, the 0:27:30 of the text listing.
    EXPECT_EQ(json[0].toObject()["elapsed_s"].toDouble(), 1650.0);
    // The jump covers more than 4 km in 3 s, hence a speed above 1000 m/s.
    EXPECT_GT(json[0].toObject()["speed_in"].toDouble(), 1000.0);
    EXPECT_EQ(cli(dir, {"spikes", "2"}).out, "Běh 2 nemá žádné chybné body GPS.\n");

    ASSERT_EQ(cli(dir, {"spikes", "1", "--remove"}).exitCode, 0);
    const auto clean = bests();
    ASSERT_TRUE(clean.at(10.0));
    // With the stray point gone, 10 km is 1000 steps of 3 s. The tolerance of 1 s leaves room for
    // small differences in how distance is measured.
    EXPECT_NEAR(*clean.at(10.0), 3000.0, 1.0) << "10 km at 10 m per 3 s";
    EXPECT_EQ(cli(dir, {"spikes", "1"}).out, "Běh 1 nemá žádné chybné body GPS.\n");
    // Removing from a run with nothing to remove must not count as an edit; otherwise the undo
    // below would take back that empty edit and the stray point would stay away.
    EXPECT_EQ(cli(dir, {"spikes", "1", "--remove"}).out, "Běh 1 nemá žádné chybné body GPS.\n");

    ASSERT_EQ(cli(dir, {"undo"}).exitCode, 0);
    EXPECT_EQ(bests(), spiked);
}

TEST(CliReshape, BadRequestsChangeNothing)
{
    TempDir dir;
    store(dir.file("behy.cds"), points());
    // One file serves all the cases, since none of them may change it. The comparison is on raw
    // bytes, so even a rewrite with equal content would show if it altered the file.
    const QByteArray bytes = testsupport::readFile(dir.file("behy.cds"));
    // Code 2 goes with arguments that cannot be understood, such as 1:75 with its 75 seconds, and
    // code 1 with well-formed requests that the stored runs rule out. Where --to is missing, the
    // message fills in the end of the run, 0:55:00.
    struct Case {
        QStringList args;
        int exit;
        QByteArray err; // the start of standard error
    } const cases[] = {
        {{"trim", "1"}, 2, "morvika-cli: zadejte číslo běhu a --from"},
        {{"trim", "1", "--from"}, 2, "morvika-cli: --from potřebuje hodnotu"},
        {{"trim", "1", "--from", "1:75"}, 2, "morvika-cli: --from 1:75: zadejte čas od začátku běhu"},
        {{"trim", "1", "--to", "abc"}, 2, "morvika-cli: --to abc: zadejte čas"},
        {{"trim", "1", "--from", "2:00:00"}, 1, "V úseku běhu č. 1 od 2:00:00 do 0:55:00 není žádný bod"},
        {{"trim", "9", "--to", "1:00"}, 1, "Běh číslo 9 v souboru"},
        {{"split", "1"}, 2, "morvika-cli: zadejte číslo běhu a --at H:MM:SS"},
        {{"split", "1", "--at", "0"}, 1, "Běh č. 1 nelze rozdělit v čase 0:00:00"},
        {{"split", "1", "--at", "1:00:00"},
         1,
         "Běh č. 1 nelze rozdělit v čase 1:00:00: běh trvá jen 0:55:00"},
        {{"merge", "1"}, 2, "morvika-cli: zadejte aspoň dvě čísla běhů"},
        {{"merge", "2", "2"}, 1, "Sloučit lze nejméně dva různé běhy."},
        {{"merge", "1", "x"}, 2, "morvika-cli: číslo běhu x není celé číslo"},
        {{"spikes"}, 2, "morvika-cli: zadejte číslo běhu"},
        {{"spikes", "1", "--fix"}, 2, "morvika-cli: neznámý argument --fix"},
        {{"spikes", "9", "--remove"}, 1, "Běh číslo 9 v souboru"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = cli(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_TRUE(r.err.startsWith(c.err)) << r.err.toStdString();
        EXPECT_EQ(testsupport::readFile(dir.file("behy.cds")), bytes);
    }
    // Runs 2 and 3 follow each other; the first run shares their time of
    // day on another date, so only a file with both on one day overlaps.
    {
        // Run 5 lasts from 7:05 to 7:06, inside run 2, which goes from 7:00:00 to 7:09:58. Its ids
        // 2000 and 2001 lie clear of those already used.
        TrackStore s(dir.file("behy.cds"));
        s.appendPoints(
            {testsupport::trackPoint(2000, 5, QDate(2024, 5, 2), QTime(7, 5), 49.2, 16.6, 250, 9, 0),
             testsupport::trackPoint(2001, 5, QDate(2024, 5, 2), QTime(7, 6), 49.2, 16.6, 250, 9, 0)});
    }
    // Read again because the added points changed the file; the bytes taken at the start no longer
    // apply.
    const QByteArray withFive = testsupport::readFile(dir.file("behy.cds"));
    const auto r = cli(dir, {"merge", "2", "5"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith("Běhy č. 2 a 5 nelze sloučit: jejich časy se překrývají."))
        << r.err.toStdString();
    EXPECT_EQ(testsupport::readFile(dir.file("behy.cds")), withFive);
}
