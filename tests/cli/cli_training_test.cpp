// morvika-cli totals and bests: the rows of the training overview, for
// scripts as JSON and for people in their locale.
#include "run_fixtures.h"
#include "runs/training.h"
#include "runs/training_texts.h"
#include "store/track_store.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args, const char *lang = "cs_CZ.UTF-8")
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("LANG=%1").arg(QLatin1String(lang)), QStringLiteral("LC_ALL=")});
}

// With the figures kept by the store, or (keep false) computed from the
// points as for a file written by an older program.
void fill(const QString &path, bool keep = true)
{
    TrackStore s(path);
    if (keep)
        training::keepFigures(s);
    s.appendPoints(testsupport::overviewHistory());
}

// Ten kilometres of 100 m legs from 7:00 on 1 May 2024, each kilometre in
// its seconds of kmSeconds. With a spike, the point that would end leg
// `spikeAtLeg` is 5 km to the north 3 s after the one before it, and the
// route goes on from 100 m past that one in the rest of the leg's time.
std::vector<TrackPoint> tenKm(const std::vector<int> &kmSeconds, std::optional<int> spikeAtLeg)
{
    testsupport::RunBuilder b(1, QDateTime(QDate(2024, 5, 1), QTime(7, 0)), 300, 12, 150);
    int leg = 0;
    for (int seconds : kmSeconds)
        for (int i = 0; i < 10; ++i, ++leg) {
            if (leg == spikeAtLeg)
                b.add(5000, 3, 300, 12, 150).add(-4900, seconds / 10 - 3, 300, 12, 150);
            else
                b.add(100, seconds / 10, 300, 12, 150);
        }
    return b.points();
}

// A file holding the run as `sport`, its figures kept by the store or
// (keep false) left for the reader to measure.
void store(const QString &path, const std::vector<TrackPoint> &run, Sport sport, bool keep)
{
    TrackStore s(path);
    if (keep)
        training::keepFigures(s);
    s.appendPoints(run);
    s.setSport({1}, sport);
}

QJsonArray bestsOf(const TempDir &dir, Sport sport)
{
    const auto r = cli(dir, {"bests", "--sport", sportKey(sport), "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out).array();
}

struct Period {
    const char *period;
    int runs;
    double km, elapsedS, movingS, longestKm, pace;
};

} // namespace

TEST(CliTotals, JsonRowsOldestFirstForEachGrouping)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept figures" : "computed figures");
        TempDir dir;
        fill(dir.file("behy.cds"), keep);
        struct {
            QStringList args;
            std::vector<Period> rows;
        } const cases[] = {
            {{"totals", "--json"},
             {{"2024-W18", 1, 2, 600, 600, 2, 300},
              {"2024-W19", 1, 1, 290, 290, 1, 290},
              {"2025-W01", 1, 6, 1740, 1740, 6, 290}}},
            {{"totals", "--by", "week", "--json"},
             {{"2024-W18", 1, 2, 600, 600, 2, 300},
              {"2024-W19", 1, 1, 290, 290, 1, 290},
              {"2025-W01", 1, 6, 1740, 1740, 6, 290}}},
            {{"totals", "--json", "--by=month"},
             {{"2024-05", 2, 3, 890, 890, 2, 890 / 3.0}, {"2025-01", 1, 6, 1740, 1740, 6, 290}}},
            {{"totals", "--by", "year", "--json"},
             {{"2024", 2, 3, 890, 890, 2, 890 / 3.0}, {"2025", 1, 6, 1740, 1740, 6, 290}}},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.args.join(' ').toStdString());
            const auto r = cli(dir, c.args);
            ASSERT_EQ(r.exitCode, 0) << r.err.constData();
            const QJsonArray a = QJsonDocument::fromJson(r.out).array();
            ASSERT_EQ(a.size(), qsizetype(c.rows.size()));
            for (qsizetype i = 0; i < a.size(); ++i) {
                const QJsonObject o = a[i].toObject();
                const Period &e = c.rows[size_t(i)];
                EXPECT_EQ(o.keys(), QStringList({"distance_km", "elapsed_s", "gain_m", "impossible_leg_runs",
                                                 "longest_km", "moving_s", "pace_s_per_km", "period", "runs",
                                                 "zones_s"}));
                EXPECT_EQ(o["impossible_leg_runs"].toArray(), QJsonArray());
                EXPECT_EQ(o["period"].toString(), QString::fromLatin1(e.period));
                EXPECT_EQ(o["runs"].toInt(), e.runs);
                EXPECT_NEAR(o["distance_km"].toDouble(), e.km, 1e-6);
                EXPECT_NEAR(o["elapsed_s"].toDouble(), e.elapsedS, 1e-6);
                EXPECT_NEAR(o["moving_s"].toDouble(), e.movingS, 1e-6);
                EXPECT_EQ(o["gain_m"].toDouble(), 0);
                EXPECT_NEAR(o["longest_km"].toDouble(), e.longestKm, 1e-6);
                EXPECT_NEAR(o["pace_s_per_km"].toDouble(), e.pace, 1e-3);
                EXPECT_EQ(o["zones_s"].toArray(), QJsonArray({0, 0, 0, 0, 0, 0}));
            }
        }
    }
}

// Every reading of the history is 150 bpm: zone 3 of a set by 190 bpm
// maximum (bounds 95, 114, 133, 152, 171, 190), for the runs from its day on.
TEST(CliTotals, TimeInZonesPerPeriodUnderTheSetOfEachRunsDay)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept figures" : "computed figures");
        TempDir dir;
        fill(dir.file("behy.cds"), keep);
        const auto added =
            cli(dir, {"zones", "add", "--from", "2024-05-06", "--method", "hrmax", "--max", "190"});
        ASSERT_EQ(added.exitCode, 0) << added.err.constData();
        const auto r = cli(dir, {"totals", "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QJsonArray a = QJsonDocument::fromJson(r.out).array();
        ASSERT_EQ(a.size(), 3);
        EXPECT_EQ(a[0].toObject()["zones_s"].toArray(), QJsonArray({0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(a[1].toObject()["zones_s"].toArray(), QJsonArray({0, 0, 0, 290, 0, 0}));
        EXPECT_EQ(a[2].toObject()["zones_s"].toArray(), QJsonArray({0, 0, 0, 1740, 0, 0}));
    }
}

TEST(CliTotals, TextInTheLocale)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const auto cs = cli(dir, {"totals", "--by", "month"});
    ASSERT_EQ(cs.exitCode, 0) << cs.err.constData();
    EXPECT_EQ(QString::fromUtf8(cs.out),
              QStringLiteral("Období\tBěhy\tVzdálenost [km]\tCelkový čas\tČas v pohybu\tStoupání [m]\t"
                             "Průměrné tempo\tNejdelší běh [km]\tPod Z1\tZ1\tZ2\tZ3\tZ4\tZ5\n"
                             "2024-05\t2\t3,00\t14:50\t14:50\t0\t4:57 min/km\t2,00\t–\t–\t–\t–\t–\t–\n"
                             "2025-01\t1\t6,00\t29:00\t29:00\t0\t4:50 min/km\t6,00\t–\t–\t–\t–\t–\t–\n"));
    const auto en = cli(dir, {"totals", "--by", "year"}, "en_US.UTF-8");
    EXPECT_TRUE(en.out.contains("2025\t1\t6.00\t29:00")) << en.out.constData();
}

// A run whose position jumps 5 km away and back in 15 s: the totals keep
// its distance as the run list shows it and name it on standard error (the
// table stays one a script reads), the JSON names it in its period, and no
// best measures across the jump.
TEST(CliTotals, RunWithAJumpIsNamedAndMakesNoBest)
{
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept figures" : "computed figures");
        TempDir dir;
        {
            TrackStore s(dir.file("behy.cds"));
            if (keep)
                training::keepFigures(s);
            std::vector<TrackPoint> pts = testsupport::overviewHistory();
            // Run 2 (1 km in 4:50, 100 m legs of 29 s) with its sixth point 5 km off.
            for (TrackPoint &p : pts)
                if (p.run == 2 && p.id == 27)
                    p.lat += 5.0 / 111.19;
            s.appendPoints(pts);
        }
        const auto text = cli(dir, {"totals"});
        ASSERT_EQ(text.exitCode, 0) << text.err.constData();
        EXPECT_EQ(QString::fromUtf8(text.err), QString::fromUtf8(trainingtext::kImpossibleLegs)
                                                       .arg(QStringLiteral("43,2"), QStringLiteral("2")) +
                                                   QLatin1Char('\n'));
        EXPECT_EQ(text.out.count('\n'), 4);

        const auto json = cli(dir, {"totals", "--json"});
        ASSERT_EQ(json.exitCode, 0) << json.err.constData();
        const QJsonArray a = QJsonDocument::fromJson(json.out).array();
        ASSERT_EQ(a.size(), 3);
        EXPECT_EQ(a[1].toObject()["impossible_leg_runs"].toArray(), QJsonArray({2}));
        EXPECT_GT(a[1].toObject()["distance_km"].toDouble(), 10);
        EXPECT_EQ(a[0].toObject()["impossible_leg_runs"].toArray(), QJsonArray());

        // The kilometre in 4:50 is gone with the jump; run 3's 4:00 holds.
        const auto bests = cli(dir, {"bests", "--json"});
        ASSERT_EQ(bests.exitCode, 0) << bests.err.constData();
        const QJsonObject km = QJsonDocument::fromJson(bests.out).array()[0].toObject();
        EXPECT_EQ(km["run"].toInt(), 3);
        EXPECT_NEAR(km["time_s"].toDouble(), 240, 1e-3);
        EXPECT_TRUE(bests.err.isEmpty());
    }
}

// A run of 10 km with one point 5 km off the route, out and back within a
// leg: no best is faster than a runner goes or crosses the spike, so the
// 1 km and 5 km are the run's own, as without the spike, and the 10 km is
// gone until the spike is removed. The spike's distance stays in the totals.
TEST(CliBests, SpikeOfFiveKmMakesNoBestFasterThanARunner)
{
    const std::vector<int> kmSeconds = {300, 240, 300, 300, 300, 300, 300, 300, 300, 300};
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept figures" : "computed figures");
        TempDir clean, spiked;
        store(clean.file("behy.cds"), tenKm(kmSeconds, std::nullopt), Sport::Running, keep);
        store(spiked.file("behy.cds"), tenKm(kmSeconds, 75), Sport::Running, keep);
        const QJsonArray without = bestsOf(clean, Sport::Running);
        const QJsonArray with = bestsOf(spiked, Sport::Running);
        ASSERT_EQ(with.size(), 5);
        ASSERT_EQ(without.size(), 5);
        const struct {
            qsizetype row;
            double km, timeS, startS;
        } expected[] = {{0, 1, 240, 300}, {1, 5, 1440, 0}};
        for (const auto &e : expected) {
            SCOPED_TRACE(e.km);
            for (const QJsonArray *a : {&without, &with}) {
                const QJsonObject o = (*a)[e.row].toObject();
                EXPECT_NEAR(o["time_s"].toDouble(), e.timeS, 1e-3);
                EXPECT_NEAR(o["start_s"].toDouble(), e.startS, 1e-3);
                EXPECT_GE(o["time_s"].toDouble(), e.km * 1000 / speedLimitMs(Sport::Running));
            }
        }
        EXPECT_NEAR(without[2].toObject()["time_s"].toDouble(), 2940, 1e-3);
        EXPECT_TRUE(with[2].toObject()["time_s"].isNull());

        const auto totals = cli(spiked, {"totals", "--json"});
        ASSERT_EQ(totals.exitCode, 0) << totals.err.constData();
        const QJsonObject week = QJsonDocument::fromJson(totals.out).array()[0].toObject();
        EXPECT_NEAR(week["distance_km"].toDouble(), 9.9 + 5 + 4.9, 1e-3);
        EXPECT_EQ(week["impossible_leg_runs"].toArray(), QJsonArray({1}));
        const auto text = cli(spiked, {"totals"});
        EXPECT_EQ(QString::fromUtf8(text.err), QString::fromUtf8(trainingtext::kImpossibleLegs)
                                                       .arg(QStringLiteral("43,2"), QStringLiteral("1")) +
                                                   QLatin1Char('\n'));
        EXPECT_TRUE(cli(clean, {"totals"}).err.isEmpty());
    }
}

// One run stored as each sport: kilometres at 18, 72 and 120 km/h among
// ones of about 12 km/h, and a spike in the ninth. Each sport's bests cross
// only the legs it can cover, and the totals name its limit.
TEST(CliBests, LimitFollowsTheSportTheRunIsStoredAs)
{
    const auto run = tenKm({300, 300, 300, 300, 200, 50, 30, 310, 310, 310}, 85);
    const QString sports = QString::fromUtf8(trainingtext::kImpossibleLegsBySport);
    const struct {
        Sport sport;
        std::optional<double> km1, km1Start, km5, km5Start;
        QString notice;
    } cases[] = {
        {Sport::Running, 200, 1200, 1400, 0,
         QString::fromUtf8(trainingtext::kImpossibleLegs).arg(QStringLiteral("43,2"), QStringLiteral("1"))},
        {Sport::Cycling, 50, 1400, 1150, 300, sports.arg(QStringLiteral("kolo nad 108 km/h – 1"))},
        {Sport::Walking, 300, 0, std::nullopt, std::nullopt,
         sports.arg(QStringLiteral("chůze nad 14,4 km/h – 1"))},
        {Sport::Hiking, 300, 0, std::nullopt, std::nullopt,
         sports.arg(QStringLiteral("turistika nad 14,4 km/h – 1"))},
        {Sport::Other, 30, 1450, 880, 600, sports.arg(QStringLiteral("jiné nad 180 km/h – 1"))},
    };
    for (bool keep : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(sportKey(c.sport).toStdString() + (keep ? ", kept figures" : ", computed figures"));
            TempDir dir;
            store(dir.file("behy.cds"), run, c.sport, keep);
            const QJsonArray bests = bestsOf(dir, c.sport);
            ASSERT_EQ(bests.size(), 5);
            const struct {
                double km;
                std::optional<double> timeS, startS;
            } rows[] = {{1, c.km1, c.km1Start}, {5, c.km5, c.km5Start}};
            for (qsizetype i = 0; i < 2; ++i) {
                const QJsonObject o = bests[i].toObject();
                ASSERT_EQ(o["time_s"].isNull(), !rows[i].timeS) << rows[i].km;
                if (!rows[i].timeS)
                    continue;
                EXPECT_NEAR(o["time_s"].toDouble(), *rows[i].timeS, 1e-3) << rows[i].km;
                EXPECT_NEAR(o["start_s"].toDouble(), *rows[i].startS, 1e-3) << rows[i].km;
                EXPECT_GE(o["time_s"].toDouble(), rows[i].km * 1000 / speedLimitMs(c.sport));
            }
            const auto totals = cli(dir, {"totals", "--sport", sportKey(c.sport)});
            ASSERT_EQ(totals.exitCode, 0);
            EXPECT_EQ(QString::fromUtf8(totals.err), c.notice + QLatin1Char('\n'));
        }
    }
}

TEST(CliBests, JsonOneRowPerDistance)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    QByteArray first;
    for (const char *lang : {"cs_CZ.UTF-8", "en_US.UTF-8"}) {
        const auto r = cli(dir, {"bests", "--json"}, lang);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        if (first.isEmpty())
            first = r.out;
        EXPECT_EQ(r.out, first) << lang;
    }
    const QJsonArray a = QJsonDocument::fromJson(first).array();
    ASSERT_EQ(a.size(), 5);
    const double km[] = {1, 5, 10, 21.0975, 42.195};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i].toObject()["distance_km"].toDouble(), km[i]);
    const QJsonObject one = a[0].toObject();
    EXPECT_NEAR(one["time_s"].toDouble(), 240, 1e-3);
    EXPECT_NEAR(one["pace_s_per_km"].toDouble(), 240, 1e-3);
    EXPECT_EQ(one["run"].toInt(), 3);
    EXPECT_EQ(one["date"].toString(), QStringLiteral("2025-01-02"));
    EXPECT_NEAR(one["start_s"].toDouble(), 300, 1e-3);
    const QJsonObject five = a[1].toObject();
    EXPECT_NEAR(five["time_s"].toDouble(), 1440, 1e-3);
    EXPECT_NEAR(five["pace_s_per_km"].toDouble(), 288, 1e-3);
    EXPECT_NEAR(five["start_s"].toDouble(), 0, 1e-3);
    for (int i = 2; i < 5; ++i) {
        const QJsonObject o = a[i].toObject();
        for (const char *key : {"time_s", "pace_s_per_km", "run", "date", "start_s"})
            EXPECT_TRUE(o[QLatin1String(key)].isNull()) << i << key;
    }
}

TEST(CliBests, TextInTheLocale)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const auto r = cli(dir, {"bests"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Vzdálenost\tČas\tTempo\tDatum\tČíslo záznamu"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1 km\t4:00\t4:00 min/km\t"))) << qPrintable(lines[1]);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\t3")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("5 km\t24:00\t4:48 min/km\t")));
    EXPECT_EQ(lines[4], QStringLiteral("Půlmaraton\t–\t–\t–\t–"));
}

TEST(CliTraining, WrongUsageAndMissingFile)
{
    TempDir dir;
    struct {
        QStringList args;
        int exit;
        const char *err;
    } const cases[] = {
        {{"totals", "--by", "day"}, 2, "--by: zadejte week, month nebo year"},
        {{"totals", "--by"}, 2, "--by: zadejte week, month nebo year"},
        {{"totals", "--csv"}, 2, "neznámý argument --csv"},
        {{"bests", "5"}, 2, "neznámý argument 5"},
    };
    for (const auto &c : cases) {
        const auto r = cli(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.err))) << r.err.constData();
    }
    // A reader creates nothing and says that the file is missing, as every
    // reading command does.
    for (const char *command : {"totals", "bests"}) {
        const auto r = cli(dir, {command, "--json"});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("neexistuje"))) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(QFile::exists(dir.file("behy.cds")));
    }
}
