// What a watch recorded beside the points, on the command line: `points`
// ends each row with cadence, power and temperature, and `stats` gives the
// run's figures of them and the watch's laps; a run without them shows
// null, empty cells and no extra lines.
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

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args, const char *lang = "cs_CZ.UTF-8")
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("LANG=%1").arg(QLatin1String(lang)), QStringLiteral("LC_ALL=")});
}

constexpr qint64 kMinuteMs = 60000;

// Run 1 from a watch: six points a minute apart from 07:30 local time
// (UTC+2), cadence, power and temperature on some of them and two laps;
// run 2 a download of three points without any.
void fill(const QString &path)
{
    TrackStore s(path);
    std::vector<TrackPoint> pts;
    const double lats[] = {49.2, 49.202, 49.204, 49.206, 49.208, 49.21};
    for (int i = 0; i < 6; ++i) {
        TrackPoint p = testsupport::trackPoint(i + 1, 1, QDate(2024, 5, 1), QTime(7, 30).addSecs(i * 60),
                                               lats[i], 16.6, 250, 12, 150 + i);
        p.utcOffsetS = 7200;
        pts.push_back(p);
    }
    for (int i = 0; i < 3; ++i)
        pts.push_back(testsupport::trackPoint(7 + i, 2, QDate(2024, 5, 2), QTime(6, 0).addSecs(i * 10), 49.0,
                                              16.0 + 0.001 * i, 200, 10, 0));
    s.appendPoints(pts);
    const double none = kNoValue;
    const PointExtras extras[] = {
        {1, 170.5, 250, 18.25}, {2, 172, none, none}, {3, 0, 260, none},
        {4, 176, 270, 19.75},   {5, none, 280, none}, {6, 180, 1000, none},
    };
    s.putPointExtras(extras);
    const qint64 t0 = pts.front().instantMs();
    const Lap laps[] = {{t0, 3 * kMinuteMs, 1000, LapTrigger::Manual},
                        {t0 + 3 * kMinuteMs, 3 * kMinuteMs + 500, none, LapTrigger::SessionEnd}};
    s.putLaps(1, laps);
}

} // namespace

TEST(CliWatchValues, PointsEndWithCadencePowerAndTemperature)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    for (const char *lang : {"cs_CZ.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(lang);
        const auto r = cli(dir, {"points", "1"}, lang);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QList<QByteArray> lines = r.out.split('\n');
        ASSERT_EQ(lines.size(), 8); // header, six points, and the end after the last CRLF
        EXPECT_EQ(lines[0], "ID,ID_beh,datum,cas,z_sirka,z_delka,n_vyska,rychlost,tep,komentar,kadence,vykon,"
                            "teplota\r");
        // With a point whatever the locale, in the shortest form; empty where
        // the point has none.
        EXPECT_EQ(lines[1], "1,1,2024-05-01,07:30:00,49.2,16.6,250,12,150,,170.5,250,18.25\r");
        EXPECT_EQ(lines[2], "2,1,2024-05-01,07:31:00,49.202,16.6,250,12,151,,172,,\r");
        EXPECT_EQ(lines[3], "3,1,2024-05-01,07:32:00,49.204,16.6,250,12,152,,0,260,\r");
        EXPECT_EQ(lines[5], "5,1,2024-05-01,07:34:00,49.208,16.6,250,12,154,,,280,\r");
        EXPECT_TRUE(lines[7].isEmpty());
    }
    const auto download = cli(dir, {"points", "2"});
    ASSERT_EQ(download.exitCode, 0) << download.err.constData();
    for (const QByteArray &line : download.out.split('\n').mid(1, 3))
        EXPECT_TRUE(line.endsWith(",0,,,,\r")) << line.constData();
}

TEST(CliWatchValues, StatsJsonHasTheFiguresAndLaps)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const auto r = cli(dir, {"stats", "1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.constData();
    // 170.5, 172, 176 and 180: the 0 of standing is left out of the average.
    EXPECT_DOUBLE_EQ(o["cadence_avg"].toDouble(), (170.5 + 172 + 176 + 180) / 4);
    EXPECT_EQ(o["cadence_max"].toDouble(), 180);
    EXPECT_DOUBLE_EQ(o["power_avg"].toDouble(), (250.0 + 260 + 270 + 280 + 1000) / 5);
    EXPECT_EQ(o["power_max"].toDouble(), 1000);
    EXPECT_DOUBLE_EQ(o["temperature_avg"].toDouble(), 19);
    const QJsonArray laps = o["laps"].toArray();
    ASSERT_EQ(laps.size(), 2);
    const QJsonObject first = laps[0].toObject(), second = laps[1].toObject();
    EXPECT_EQ(first["start"].toString(), QStringLiteral("2024-05-01T07:30:00"));
    EXPECT_EQ(first["duration_s"].toDouble(), 180);
    EXPECT_EQ(first["distance_m"].toDouble(), 1000);
    EXPECT_EQ(first["trigger"].toString(), QStringLiteral("manual"));
    EXPECT_DOUBLE_EQ(first["avg_hr"].toDouble(), 151);
    EXPECT_DOUBLE_EQ(first["cadence_avg"].toDouble(), (170.5 + 172) / 2);
    EXPECT_DOUBLE_EQ(first["power_avg"].toDouble(), 255);
    EXPECT_EQ(second["start"].toString(), QStringLiteral("2024-05-01T07:33:00"));
    EXPECT_EQ(second["duration_s"].toDouble(), 180.5);
    EXPECT_TRUE(second["distance_m"].isNull());
    EXPECT_EQ(second["trigger"].toString(), QStringLiteral("session_end"));
    EXPECT_DOUBLE_EQ(second["power_avg"].toDouble(), (270.0 + 280 + 1000) / 3);
    // The splits stay where they were, last.
    EXPECT_TRUE(o["splits"].isArray());

    const auto d = cli(dir, {"stats", "2", "--json"});
    ASSERT_EQ(d.exitCode, 0) << d.err.constData();
    const QJsonObject download = QJsonDocument::fromJson(d.out).object();
    for (const char *key : {"cadence_avg", "cadence_max", "power_avg", "power_max", "temperature_avg"}) {
        ASSERT_TRUE(download.contains(QLatin1String(key))) << key;
        EXPECT_TRUE(download[key].isNull()) << key;
    }
    ASSERT_TRUE(download["laps"].isArray());
    EXPECT_TRUE(download["laps"].toArray().isEmpty());
}

TEST(CliWatchValues, StatsTextShowsThemOnlyWhenPresent)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const auto r = cli(dir, {"stats", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QString out = QString::fromUtf8(r.out);
    for (const char *line :
         {"\nPrůměrná kadence: 175 kroků/min\n", "\nMaximální kadence: 180 kroků/min\n",
          "\nPrůměrný výkon: 412 W\n", "\nMaximální výkon: 1000 W\n", "\nPrůměrná teplota: 19,0 °C\n",
          "\n\nOkruhy z hodinek\nOkruh\tDélka\tČas\tTempo\tTep\tKadence\tVýkon\n"
          "1\t1,00 km\t3:00\t3:00 min/km\t151\t171\t255\n"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << "\n" << qPrintable(out);
    // The laps come after the kilometres and before the zones.
    EXPECT_LT(out.indexOf(QStringLiteral("Km\tDélka")), out.indexOf(QStringLiteral("Okruhy z hodinek")));
    EXPECT_LT(out.indexOf(QStringLiteral("Okruhy z hodinek")),
              out.indexOf(QStringLiteral("Čas v tepových zónách")));

    const auto d = cli(dir, {"stats", "2"});
    ASSERT_EQ(d.exitCode, 0) << d.err.constData();
    for (const char *word : {"kadence", "výkon", "teplota", "Okruh"})
        EXPECT_FALSE(QString::fromUtf8(d.out).contains(QString::fromUtf8(word), Qt::CaseInsensitive)) << word;
}
