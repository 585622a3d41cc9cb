// Runs across a change of summer time, whichever way they came in (device
// records, a GPX that gpsbabel wrote, a file from before the offsets were
// kept): every point keeps its instant, so durations, bests and exports are
// those of the real clock.
#include "device/block_import.h"
#include "devsim/record_encoder.h"
#include "formats/file_import.h"
#include "formats/gpx_format.h"
#include "formats/track_format.h"
#include "formats/utc_text.h"
#include "import_fixtures.h"
#include "runs/run_details.h"
#include "runs/training.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <ctime>
#include <gtest/gtest.h>
#include <sqlite3.h>

using testsupport::TempDir;

namespace
{

// The device's clock and the migration read the computer's zone.
const bool kPragueTime = [] {
    qputenv("TZ", "Europe/Prague");
    tzset();
    return true;
}();

QTimeZone prague()
{
    return QTimeZone("Europe/Prague");
}

// Two hours, one point a second, across each change of 2024 in Prague.
constexpr int kPoints = 7200;
struct Change {
    const char *name;
    qint64 startUtcMs;
};
const Change kChanges[] = {
    {"October", QDateTime(QDate(2024, 10, 26), QTime(23, 30), Qt::UTC).toMSecsSinceEpoch()},
    {"March", QDateTime(QDate(2024, 3, 31), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch()},
};

// About 3 m a second, northwards: 1 km in a little over five minutes.
constexpr double kDegPerSecond = 0.000027;

QByteArray deviceBlock(qint64 startUtcMs)
{
    QList<DeviceRecordFields> records;
    for (int i = 0; i < kPoints; ++i) {
        const QDateTime local =
            QDateTime::fromMSecsSinceEpoch(startUtcMs + i * 1000, Qt::UTC).toTimeZone(prague());
        DeviceRecordFields f;
        f.hour = local.time().hour();
        f.minute = local.time().minute();
        f.second = local.time().second();
        f.day = local.date().day();
        f.month = local.date().month();
        f.year = local.date().year();
        f.latitude = 49.2 + i * kDegPerSecond;
        f.longitude = 16.6;
        f.altitudeM = 250;
        f.speedKmh = 10.8;
        f.heartRate = 140;
        f.runOffset = 1;
        records.append(f);
    }
    return encodeBlock(records);
}

// What every way in must give: the instants one second apart from the
// start, a run of 1:59:59 in the list and the details, all of it moving,
// and a kilometre in about five and a half minutes.
void expectRealClock(const TrackStore &store, qint64 startUtcMs)
{
    const std::vector<TrackPoint> points = store.points(1);
    ASSERT_EQ(points.size(), size_t(kPoints));
    for (int i = 0; i < kPoints; ++i)
        ASSERT_EQ(utctext::epochMs(points[size_t(i)].instantMs()), startUtcMs + i * 1000) << "point " << i;
    EXPECT_EQ(store.run(1)->durationMs(), qint64(kPoints - 1) * 1000);
    const RunDetails d(points);
    EXPECT_EQ(d.elapsedS, kPoints - 1);
    EXPECT_EQ(d.movingS, kPoints - 1);
    for (const RunDetails::Split &s : d.splits)
        EXPECT_GT(s.elapsedS, 0) << "km " << s.km;
    const std::optional<training::Best> km1 = training::bestOver(points, 1.0, Sport::Running);
    ASSERT_TRUE(km1);
    EXPECT_NEAR(km1->timeS, 1000.0 / (kDegPerSecond * 111195.0), 2.0);
}

// The <time> texts of an export, in order.
QStringList exportedTimes(const TrackStore &store)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    writeRuns(store, runsToExport(store, {1}), gpxFormat(), buf, QStringLiteral("buffer"));
    QStringList out;
    static const QRegularExpression time(QStringLiteral("<time>([^<]*)</time>"));
    for (const QRegularExpressionMatch &m : time.globalMatch(QString::fromUtf8(buf.data())))
        out << m.captured(1);
    return out;
}

void expectExportKeepsTheClock(const TrackStore &store, qint64 startUtcMs)
{
    const QStringList times = exportedTimes(store);
    ASSERT_EQ(times.size(), kPoints);
    for (int i = 0; i < kPoints; ++i)
        ASSERT_EQ(times[i], utctext::text(startUtcMs + i * 1000)) << "point " << i;
}

void rawExec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

} // namespace

TEST(SummerTime, DeviceRecordsAcrossAChangeKeepTheRealClock)
{
    ASSERT_TRUE(kPragueTime);
    for (const Change &c : kChanges) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TrackStore store(dir.file(QStringLiteral("behy.cds")));
        const BlockImportResult r = importDownloadedRecords(store, deviceBlock(c.startUtcMs));
        ASSERT_EQ(r.storedCount, kPoints);
        expectRealClock(store, c.startUtcMs);
        expectExportKeepsTheClock(store, c.startUtcMs);
    }
}

TEST(SummerTime, GpxOfGpsbabelAcrossAChangeKeepsTheRealClock)
{
    for (const Change &c : kChanges) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        QByteArray table = "Latitude,Longitude,Altitude,Heartrate,Speed,Date,Time\n";
        for (int i = 0; i < kPoints; ++i) {
            const QDateTime utc = QDateTime::fromMSecsSinceEpoch(c.startUtcMs + i * 1000, Qt::UTC);
            table += QByteArray::number(49.2 + i * kDegPerSecond, 'f', 7) + ",16.6000000,250.0,140,3.0," +
                     utc.toString(QStringLiteral("yyyy/MM/dd,HH:mm:ss")).toLatin1() + '\n';
        }
        testsupport::writeFile(dir.file(QStringLiteral("table.csv")), table);
        importtest::gpsbabel(dir.path(), {QStringLiteral("-i"), QStringLiteral("unicsv"),
                                          QStringLiteral("-f"), QStringLiteral("table.csv"),
                                          QStringLiteral("-x"), QStringLiteral("transform,trk=wpt,del"),
                                          QStringLiteral("-o"), QStringLiteral("gpx,gpxver=1.1"),
                                          QStringLiteral("-F"), QStringLiteral("run.gpx")});
        TrackStore store(dir.file(QStringLiteral("behy.cds")));
        formats::ImportOptions options;
        options.zone = prague();
        const formats::FileImportResult r =
            formats::importFile(store, QFile::encodeName(dir.file(QStringLiteral("run.gpx"))),
                                QStringLiteral("run.gpx"), options);
        ASSERT_FALSE(r.failed) << r.reason.toStdString();
        expectRealClock(store, c.startUtcMs);
        expectExportKeepsTheClock(store, c.startUtcMs);
    }
}

TEST(SummerTime, OlderFormatGetsItsOffsetsFromTheZoneAndTheOrderOfItsPoints)
{
    // A file as the format before the offsets kept it: local times only,
    // the repeated hour of October twice over in one run, and a run that
    // passes the March change.
    for (const Change &c : kChanges) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.file(QStringLiteral("behy.cds"));
        {
            TrackStore store(path);
            importDownloadedRecords(store, deviceBlock(c.startUtcMs));
        }
        // The summary as that format kept it had eleven fields.
        rawExec(path,
                "ALTER TABLE track_points DROP COLUMN utc_offset; UPDATE runs SET summary = "
                "substr(summary, 1, 88); ALTER TABLE runs DROP COLUMN sport; DROP TABLE numbering; "
                "DROP TABLE edits; DROP TABLE edit_runs; DROP TABLE edit_points; DROP TABLE edit_moves; "
                "DROP TABLE point_extras; DROP TABLE laps; DROP TABLE edit_laps; DROP TABLE imported_files; "
                "ALTER TABLE zone_sets DROP COLUMN sex; PRAGMA user_version = 2");
        {
            TrackStore probe(path, TrackStore::Mode::ReadOnly);
            ASSERT_EQ(probe.formatVersion(), 2);
            // A reader takes the offsets from the zone as the migration will.
            expectExportKeepsTheClock(probe, c.startUtcMs);
        }
        {
            TrackStore writer(path);
            writer.setComment(1, QStringLiteral("po změně času"));
            EXPECT_EQ(writer.formatVersion(), TrackStore::kFormatVersion);
        }
        const TrackStore after(path, TrackStore::Mode::ReadOnly);
        expectRealClock(after, c.startUtcMs);
        EXPECT_EQ(after.integrityCheck(), QStringList{QStringLiteral("ok")});
    }
}

TEST(SummerTime, FileOfTheFormatBeforeOffsetsMigratesToItsRealClock)
{
    // Written by the program of that format, which listed these runs as
    // 0:59:59 and 1:03:59 long.
    TempDir dir;
    const QString path = dir.file(QStringLiteral("behy.cds"));
    testsupport::writeFile(path,
                           testsupport::readFile(QStringLiteral(MORVIKA_TEST_DATA "/format-v2/behy.cds")));
    {
        TrackStore writer(path);
        ASSERT_EQ(writer.formatVersion(), 2);
        writer.setComment(2, QStringLiteral("jarní"));
    }
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".v2.bak")));
    const TrackStore after(path, TrackStore::Mode::ReadOnly);
    EXPECT_EQ(after.formatVersion(), TrackStore::kFormatVersion);
    struct Expected {
        qint32 run;
        qint64 startUtcMs;
        int points;
    } runs[] = {
        {1, QDateTime(QDate(2024, 10, 27), QTime(0, 57), Qt::UTC).toMSecsSinceEpoch(), 360},
        {2, QDateTime(QDate(2024, 3, 31), QTime(0, 58), Qt::UTC).toMSecsSinceEpoch(), 240},
    };
    for (const Expected &e : runs) {
        SCOPED_TRACE(e.run);
        const std::vector<TrackPoint> points = after.points(e.run);
        ASSERT_EQ(points.size(), size_t(e.points));
        for (int i = 0; i < e.points; ++i)
            ASSERT_EQ(utctext::epochMs(points[size_t(i)].instantMs()), e.startUtcMs + i * 1000)
                << "point " << i;
        const RunSummary s = *after.run(e.run);
        EXPECT_EQ(s.durationMs(), qint64(e.points - 1) * 1000);
        EXPECT_EQ(s.startLocalMs(), stampMs(points.front().date, points.front().time));
        EXPECT_EQ(RunDetails(points).elapsedS, e.points - 1);
    }
    EXPECT_EQ(after.run(1)->comment, QStringLiteral("Přes změnu času"));
    EXPECT_EQ(after.integrityCheck(), QStringList{QStringLiteral("ok")});
}

TEST(SummerTime, FileOfTheFirstFormatGetsTheOffsetsOfItsDays)
{
    // Both runs of that file are in May: summer time throughout.
    TempDir dir;
    const QString path = dir.file(QStringLiteral("behy.cds"));
    testsupport::writeFile(path,
                           testsupport::readFile(QStringLiteral(MORVIKA_TEST_DATA "/format-v1/behy.cds")));
    std::vector<RunSummary> before = TrackStore(path, TrackStore::Mode::ReadOnly).runs();
    {
        TrackStore writer(path);
        writer.setComment(1, QStringLiteral("ráno"));
    }
    const TrackStore after(path, TrackStore::Mode::ReadOnly);
    EXPECT_EQ(after.formatVersion(), TrackStore::kFormatVersion);
    for (const TrackPoint &p : after.points(1))
        ASSERT_EQ(p.utcOffsetS, 7200) << p.id;
    for (const RunSummary &b : before) {
        const RunSummary a = *after.run(b.run);
        EXPECT_EQ(a.durationMs(), b.durationMs());
        EXPECT_EQ(a.startLocalMs(), b.minStampMs) << "the start the list shows stays";
        EXPECT_EQ(a.startOffsetS, 7200);
    }
}

TEST(SummerTime, ClockSetBackMakesNoNegativeFigure)
{
    // Ten minutes a second apart, then the clock goes back ten minutes (a
    // device reset, or the repeated hour read the wrong way) and the run
    // goes on for ten more: the leg back is a gap, never negative time.
    std::vector<TrackPoint> points;
    for (int i = 0; i < 1200; ++i) {
        const int second = i < 600 ? i : i - 600;
        points.push_back(testsupport::trackPoint(i + 1, 1, QDate(2024, 6, 1), QTime(10, 0).addSecs(second),
                                                 49.2 + i * kDegPerSecond, 16.6, 250, 10.8, 140));
    }
    const RunDetails d(points);
    EXPECT_EQ(d.elapsedS, 599);
    EXPECT_GE(d.movingS, 0);
    ASSERT_FALSE(d.splits.empty());
    for (const RunDetails::Split &s : d.splits) {
        EXPECT_GE(s.elapsedS, 0) << "km " << s.km;
        EXPECT_GE(s.movingS, 0) << "km " << s.km;
    }
    // Each half holds 1.8 km: a kilometre in a little over five minutes, and
    // no two kilometres, which only a stretch across the gap could make.
    const std::optional<training::Best> km1 = training::bestOver(points, 1.0, Sport::Running);
    ASSERT_TRUE(km1);
    EXPECT_NEAR(km1->timeS, 1000.0 / (kDegPerSecond * 111195.0), 2.0);
    EXPECT_FALSE(training::bestOver(points, 2.0, Sport::Running));
}
