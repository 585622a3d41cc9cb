// morvika-cli load, predict and the load in stats: the numbers of the
// README's definitions, following a changed zone set at once, and wrong
// usage refused.
#include "run_fixtures.h"
#include "store/track_store.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    // An empty LC_ALL counts as unset, so a value inherited from the caller's shell cannot
    // override LANG. The tests below need that: they compare Czech words and decimal commas such
    // as "100,4".
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("LANG=cs_CZ.UTF-8"), QStringLiteral("LC_ALL=")});
}

QJsonDocument json(const TempDir &dir, const QStringList &args)
{
    const auto r = cli(dir, args);
    // This has to be EXPECT, because ASSERT cannot be used in a function that returns a value.
    // After a failure the caller still gets a document, an empty one if the output does not parse,
    // so callers check array sizes before they index.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out);
}

// Run 1: 10 km with a stop on 1 May 2024 at 150 bpm (52:00 elapsed);
// run 2: 60 minutes at a steady 150 on 3 May 2024, points every 10 s.
void twoRuns(const TempDir &dir)
{
    // The store is local so that it is closed on return, before the program opens the same file.
    // The tests here pass no --db, so the name must be the program's default, behy.cds.
    TrackStore s(dir.file("behy.cds"));
    s.appendPoints(testsupport::tenKilometresWithStop(1));
    testsupport::RunBuilder b(2, QDateTime(QDate(2024, 5, 3), QTime(7, 0)), 300, 10, 150, 10000);
    // 360 steps of 10 s make the 3600 s on which the expected loads of this run rest.
    for (int t = 0; t < 3600; t += 10)
        b.add(28, 10, 300, 10, 150);
    s.appendPoints(b.points());
}

} // namespace

TEST(CliForm, LoadFollowsTheZoneSetOfEachDay)
{
    TempDir dir;
    twoRuns(dir);
    // No set yet: every day is 0, and the runs without load are counted.
    const auto none = cli(dir, {"load", "--from", "2024-05-01", "--to", "2024-05-03"});
    // Having no zone set is not an error: the table is still printed with exit code 0, and the
    // remark about the two runs goes to standard error, which leaves standard output a plain
    // table. 2 May has no run and still gets its row.
    ASSERT_EQ(none.exitCode, 0) << none.err.constData();
    EXPECT_EQ(none.out, "Datum\tZátěž\tKondice\tÚnava\tForma\n"
                        "2024-05-01\t0,0\t0,0\t0,0\t0,0\n"
                        "2024-05-02\t0,0\t0,0\t0,0\t0,0\n"
                        "2024-05-03\t0,0\t0,0\t0,0\t0,0\n");
    EXPECT_TRUE(QString::fromUtf8(none.err).startsWith(QStringLiteral("2 běhy v tomto období nemají zátěž")))
        << none.err.constData();

    // The set starts between the two runs, so that run 2 gets a load and run 1 must stay without
    // one.
    ASSERT_EQ(cli(dir, {"zones", "add", "--from", "2024-05-02", "--method", "hrmax", "--max", "190", "--rest",
                        "60"})
                  .exitCode,
              0);
    // The range ends a day after the last run, because the effect of run 2 on the form shows only
    // on 4 May.
    QJsonArray days = json(dir, {"load", "--from", "2024-05-01", "--to", "2024-05-04", "--json"}).array();
    ASSERT_EQ(days.size(), 4);
    EXPECT_EQ(days[0].toObject()["trimp"].toDouble(), 0.0) << "run 1 is before the set";
    EXPECT_EQ(days[0].toObject()["runs_without_load"].toInt(), 1);
    const QJsonObject third = days[2].toObject(), fourth = days[3].toObject();
    EXPECT_EQ(third["date"].toString(), "2024-05-03");
    // The heart rate reserve is (150 - 60) / (190 - 60) = 0.6923. Banister's formula for men gives
    // 60 min * 0.6923 * 0.64 * exp(1.92 * 0.6923) = 100.44.
    EXPECT_NEAR(third["trimp"].toDouble(), 100.4, 0.05);
    // Fitness and fatigue start from zero, so after the first loaded day each is that load times 1
    // - exp(-1/days): about 2.36 for 42 days and 13.37 for 7 days.
    EXPECT_NEAR(third["fitness"].toDouble(), 100.44 * (1 - std::exp(-1.0 / 42)), 0.01);
    EXPECT_NEAR(third["fatigue"].toDouble(), 100.44 * (1 - std::exp(-1.0 / 7)), 0.01);
    // The form of a day is fitness minus fatigue of the day before. It is therefore still 0 on the
    // day of the run and about 2.36 - 13.37 = -11.0 on the next.
    EXPECT_EQ(third["form"].toDouble(), 0.0);
    EXPECT_NEAR(fourth["form"].toDouble(), third["fitness"].toDouble() - third["fatigue"].toDouble(), 1e-9);

    const QJsonObject stats = json(dir, {"stats", "2", "--json"}).object();
    EXPECT_NEAR(stats["trimp"].toDouble(), 100.4, 0.05);
    const QJsonObject set = stats["trimp_set"].toObject();
    EXPECT_EQ(set["max_bpm"].toInt(), 190);
    EXPECT_EQ(set["rest_bpm"].toInt(), 60);
    EXPECT_EQ(set["sex"].toString(), "male");
    EXPECT_TRUE(json(dir, {"stats", "1", "--json"}).object()["trimp"].isNull());
    const auto text = cli(dir, {"stats", "2"});
    EXPECT_TRUE(text.out.contains("Zátěž (TRIMP): 100,4 (max. tep 190, klidový 60, muž)\n"))
        << text.out.constData();
    EXPECT_TRUE(cli(dir, {"stats", "1"}).out.contains("Zátěž (TRIMP): – (v den běhu neplatí sada zón"));

    // The same set as a woman's: the load follows at once, nothing measured again.
    ASSERT_EQ(cli(dir, {"zones", "add", "--from", "2024-05-02", "--method", "hrmax", "--max", "190", "--rest",
                        "60", "--sex", "female"})
                  .exitCode,
              0);
    days = json(dir, {"load", "--from", "2024-05-03", "--to", "2024-05-03", "--json"}).array();
    ASSERT_EQ(days.size(), 1);
    // The reserve is still 0.6923; only the weighting differs: 60 * 0.6923 * 0.86 * exp(1.67 *
    // 0.6923) = 113.5.
    EXPECT_NEAR(days[0].toObject()["trimp"].toDouble(), 113.5, 0.05);
}

TEST(CliForm, PredictFromTheBestOfTheLastYear)
{
    TempDir dir;
    twoRuns(dir);
    const QJsonObject p = json(dir, {"predict", "--on", "2024-06-01", "--json"}).object();
    const QJsonObject source = p["source"].toObject();
    // The 10 km of run 1 holds its stop; its first 5 km at 12 km/h make
    // the higher VDOT.
    EXPECT_EQ(source["distance_km"].toDouble(), 5.0);
    EXPECT_NEAR(source["time_s"].toDouble(), 1500, 1.0);
    EXPECT_EQ(source["run"].toInt(), 1);
    EXPECT_EQ(source["date"].toString(), "2024-05-01");
    // The expected values are computed from the reported time, not from 1500. The time itself may
    // be off by up to a second, while the formulas are held to much tighter tolerances.
    const double t = source["time_s"].toDouble();
    const double v = 5000 / (t / 60);
    // This is the Daniels and Gilbert formula: the oxygen cost at v metres per minute over the
    // share of the maximum that can be held for t / 60 minutes. With v = 200 and 25 minutes it
    // gives about 38.3.
    const double vdot =
        (-4.60 + 0.182258 * v + 0.000104 * v * v) /
        (0.8 + 0.1894393 * std::exp(-0.012778 * t / 60) + 0.2989558 * std::exp(-0.1932605 * t / 60));
    EXPECT_NEAR(p["vdot"].toDouble(), vdot, 1e-9);
    const QJsonArray races = p["races"].toArray();
    ASSERT_EQ(races.size(), 4);
    EXPECT_EQ(races[3].toObject()["distance_km"].toDouble(), 42.195);
    EXPECT_NEAR(races[3].toObject()["riegel_s"].toDouble(), t * std::pow(42.195 / 5, 1.06), 1e-6);
    // The first race is the source distance itself, so going from time to VDOT and back must
    // return the same time.
    EXPECT_NEAR(races[0].toObject()["vdot_s"].toDouble(), t, 0.01);

    const auto text = cli(dir, {"predict", "--on", "2024-06-01"});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.startsWith("Odhad z nejlepšího výkonu: 5 km za 25:00 (běh 1, "))
        << text.out.constData();
    EXPECT_TRUE(text.out.contains("\nVzdálenost\tRiegel\tVDOT\n5 km\t25:00\t25:00\n"))
        << text.out.constData();

    // A year after run 2 every best is too old.
    const auto old = cli(dir, {"predict", "--on", "2025-05-03"});
    // 3 May 2025 is exactly 365 days after run 2, so this also pins the edge of the window: a best
    // 365 days old no longer counts. Having nothing to predict from is an answer, not a failure,
    // hence exit code 0.
    EXPECT_EQ(old.exitCode, 0);
    EXPECT_TRUE(old.out.startsWith("Za posledních 365 dní není žádný osobní rekord")) << old.out.constData();
    EXPECT_TRUE(json(dir, {"predict", "--on", "2025-05-03", "--json"}).object()["source"].isNull());
}

TEST(CliForm, WrongUsageExitsTwo)
{
    TempDir dir;
    twoRuns(dir);
    const QByteArray before = readFile(dir.file("behy.cds"));
    // Each case holds one mistake. 2024-02-30 is well formed but no such day exists, and --on is
    // an option of predict that load must refuse.
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"load", "--from", "2024-02-30"}, "není platné datum"},
        {{"load", "--to", "3.5.2024"}, "není platné datum"},
        {{"load", "--from", "2024-05-03", "--to", "2024-05-01"}, "je až po --to"},
        {{"load", "--from"}, "potřebuje hodnotu"},
        {{"load", "--from", "2024-05-01", "--from", "2024-05-02"}, "zadán dvakrát"},
        {{"load", "--on", "2024-05-01"}, "neznámý argument"},
        {{"predict", "--on", "zítra"}, "není platné datum"},
        {{"predict", "7"}, "neznámý argument"},
    };
    for (const auto &c : cases) {
        const auto r = cli(dir, c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message)))
            << c.args.join(' ').toStdString() << ": " << r.err.constData();
    }
    // Compared once after the loop, so a write by any of the refused commands would show here.
    EXPECT_EQ(readFile(dir.file("behy.cds")), before);
}
