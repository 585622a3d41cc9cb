// Files into the track point file: gpsbabel's GPX, TCX and FIT, the round
// trip through our own export, numbering, the duplicate rule, and files that
// are refused without storing anything.
#include "base/app_error.h"
#include "base/messenger.h"
#include "block_import_warning.h"
#include "device/block_import.h"
#include "example_block.h"
#include "formats/file_import.h"
#include "formats/track_format.h"
#include "import_fixtures.h"
#include "runs/training.h"
#include "store/local_offsets.h"
#include "store/track_store.h"
#include "track_fixtures.h"

#include <QFile>
#include <QStringEncoder>
#include <cmath>
#include <gtest/gtest.h>

using namespace importtest;
using testsupport::TempDir;

namespace
{

// One track with a single timed point, without the gpx element around it, so that a test can put
// it in front of something bad or behind a document type. In the refused cases it is the good
// first run that must not be stored either.
const QByteArray kGoodTrack =
    "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time></trkpt>"
    "</trkseg></trk>";

// Made when asked: a zone made while static objects are built may miss the
// zone data another test of this program sets up then.
QTimeZone prague()
{
    return QTimeZone("Europe/Prague");
}

// Imports one file with the zone fixed to Prague unless the caller gives another, so that the
// local dates and times the tests expect do not depend on the zone of the machine. The path goes
// in twice, once encoded for the file system and once as text. The other options keep their
// defaults; a test that needs to change them calls importFile itself.
formats::FileImportResult importInto(TrackStore &store, const QString &path, QTimeZone zone = prague())
{
    formats::ImportOptions options;
    options.zone = std::move(zone);
    return formats::importFile(store, QFile::encodeName(path), path, options);
}

// One gpsbabel writer and what is left of the table's values after it. A FIT semicircle is
// 180/2^31 degrees, about 8.4e-8, so a tolerance of 1e-6 leaves room for rounding; one altitude
// step of a fifth of a metre gives the 0.2. The text formats are held to 1e-9.
struct WriterCase {
    const char *name;
    const char *format; // gpsbabel's output format with its options
    const char *file;
    bool heartRate;     // the writer keeps heart rates
    double positionTol; // FIT keeps positions in semicircles
    double altitudeTol; // and altitudes in fifths of a metre
    int runs;           // gpsbabel's FIT is one course of all tracks
};

class GpsbabelFiles : public ::testing::TestWithParam<WriterCase>
{
};

// The table's points in Prague time: the first run passes the change to
// summer time between its first and second point.
TEST_P(GpsbabelFiles, ImportWithTheirPointsLocalTimesAndHeartRates)
{
    const WriterCase &c = GetParam();
    TempDir dir;
    // The helper makes assertions of its own, and a fatal one there would only leave the helper.
    // The wrapper ends the test here too, before it tries to import a file that was not written.
    ASSERT_NO_FATAL_FAILURE(
        writeWithGpsbabel(dir.path(), QString::fromUtf8(c.file), QString::fromUtf8(c.format)));
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const formats::FileImportResult r = importInto(store, dir.file(QString::fromUtf8(c.file)));
    ASSERT_FALSE(r.failed) << r.reason.toStdString();
    ASSERT_EQ(store.runCount(), c.runs);

    struct Want {
        int run;
        QTime time;
        double lat, lon, alt;
        int hr;
    };
    // The clock goes from 2:00 to 3:00 that night, so 1:59:50 at +1 h is 00:59:50 UTC and 3:00:00
    // at +2 h is 01:00:00 UTC: the first two points are ten seconds apart. The third point is the
    // one without altitude and heart rate, so it shows the 201 m of the point before it and a rate
    // of 0.
    const Want want[] = {
        {1, QTime(1, 59, 50), 50.08, 14.42, 200.0, 120},
        {1, QTime(3, 0, 0), 50.0801, 14.4201, 201.0, 121},
        {1, QTime(3, 0, 10), 50.0802, 14.4202, 201.0, 0},
        {1, QTime(3, 0, 20), 50.0803, 14.4203, 203.5, 123},
        {1, QTime(3, 0, 30), 50.0804, 14.4204, 204.0, 124},
        {2, QTime(10, 0, 0), 50.09, 14.43, 210.0, 130},
        {2, QTime(10, 0, 5), 50.0901, 14.4301, 211.0, 131},
    };
    // Both runs in one list, to be compared with the one table. When the writer makes a single
    // course, run 1 already holds all seven points and run 2 has to add none, or the size check
    // fails.
    std::vector<TrackPoint> got = store.points(1);
    const std::vector<TrackPoint> second = store.points(2);
    got.insert(got.end(), second.begin(), second.end());
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        // Point numbers go on from one run to the next instead of starting again: run 2 begins
        // with point 6.
        EXPECT_EQ(got[i].id, int(i + 1));
        EXPECT_EQ(got[i].run, c.runs == 1 ? 1 : want[i].run);
        EXPECT_EQ(got[i].date, QDate(2024, 3, 31));
        EXPECT_EQ(got[i].time, want[i].time);
        EXPECT_NEAR(got[i].lat, want[i].lat, c.positionTol);
        EXPECT_NEAR(got[i].lon, want[i].lon, c.positionTol);
        // A point without altitude keeps the previous one.
        EXPECT_NEAR(got[i].alt, want[i].alt, c.altitudeTol);
        EXPECT_EQ(got[i].hr, c.heartRate ? want[i].hr : 0);
    }
    // The first point has no leg before it, so its speed is 0. The second lies about 11.1 m north
    // and 7.1 m east of it, 13.2 m in 10 s or 4.8 km/h. Were the leg timed by the local clock, it
    // would last an hour and ten seconds and the speed would be close to 0.
    EXPECT_EQ(got[0].speed, 0);
    EXPECT_GT(got[1].speed, 4.0);
    EXPECT_LT(got[1].speed, 5.5);
}

// The two GPX cases write the same file name, which does no harm because each test has its own
// directory. The case's name becomes part of the test's name, so it may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Writers, GpsbabelFiles,
    ::testing::Values(WriterCase{"gpx10", "gpx,gpxver=1.0", "run.gpx", false, 1e-9, 1e-9, 2},
                      WriterCase{"gpx11_garmin", "gpx,gpxver=1.1,garminextensions", "run.gpx", true, 1e-9,
                                 1e-9, 2},
                      WriterCase{"tcx", "gtrnctr,course=0,sport=Running", "run.tcx", true, 1e-9, 1e-9, 2},
                      WriterCase{"fit", "garmin_fit", "run.fit", false, 1e-6, 0.2, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// gpsbabel's GPX and TCX converted to UTF-16 by iconv, as an editor or a
// Windows tool may save them: with and without a byte order mark, in either
// byte order, their declaration still saying UTF-8. Each reads as the UTF-8
// file does; they were once taken for device blocks.
TEST(FileImport, GpsbabelFilesInUtf16ReadAsInUtf8)
{
    const struct {
        const char *file;
        const char *format;
        formats::FileKind kind;
    } writers[] = {
        {"run.gpx", "gpx,gpxver=1.1,garminextensions", formats::FileKind::Gpx},
        {"run.tcx", "gtrnctr,course=0,sport=Running", formats::FileKind::Tcx},
    };
    // What iconv is asked for and how the result must begin. The arrays with zero bytes are given
    // their length, since a plain literal would end at the first zero. In the third form iconv
    // writes the mark itself, so nothing is put before its output; in the last one iconv writes
    // none and the test adds it.
    const struct {
        const char *what;
        const char *encoding; // iconv's name
        QByteArray mark;      // put before iconv's output
        QByteArray starts;    // what the file then starts with
    } forms[] = {
        {"UTF-16LE without mark", "UTF-16LE", {}, QByteArray("<\0?\0x\0", 6)},
        {"UTF-16BE without mark", "UTF-16BE", {}, QByteArray("\0<\0?\0x", 6)},
        {"UTF-16 with iconv's mark", "UTF-16", {}, QByteArray("\xFF\xFE<\0", 4)},
        {"UTF-16BE with a mark", "UTF-16BE", "\xFE\xFF", QByteArray("\xFE\xFF\0<", 4)},
    };
    int n = 0;
    for (const auto &w : writers) {
        SCOPED_TRACE(w.file);
        TempDir dir;
        const QString file = QString::fromUtf8(w.file);
        ASSERT_NO_FATAL_FAILURE(writeWithGpsbabel(dir.path(), file, QString::fromUtf8(w.format)));
        TrackStore plain(dir.file(QStringLiteral("plain.cds")));
        // All seven points of both runs must come in from the UTF-8 file; only run 1, with five of
        // them, is then compared value by value with the converted files.
        ASSERT_EQ(importInto(plain, dir.file(file)).storedPoints, 7);
        const std::vector<TrackPoint> want = plain.points(1);
        for (const auto &f : forms) {
            SCOPED_TRACE(f.what);
            const testsupport::ProcessResult conv =
                testsupport::runProgram(QStringLiteral("iconv"),
                                        {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                         QString::fromUtf8(f.encoding), file},
                                        dir.path());
            ASSERT_EQ(conv.exitCode, 0) << conv.err.constData();
            const QByteArray wide = f.mark + conv.out;
            // Checks the set-up, not the importer: if iconv chose another byte order or left out
            // its mark, the case would pass or fail for a form other than the one it names.
            ASSERT_TRUE(wide.startsWith(f.starts)) << wide.left(8).toHex().constData();
            // QByteArrayView::first needs at least as many bytes as it is asked for, so the
            // converted file must be 4096 bytes or longer. A shorter fixture would have to be
            // passed to sniff whole.
            EXPECT_EQ(formats::sniff(QByteArrayView(wide).first(4096)), w.kind);
            const QString widePath = dir.file(QStringLiteral("wide-") + file);
            testsupport::writeFile(widePath, wide);

            // Each form gets a store of its own. In a shared one the second form would be a
            // duplicate of the first and store 0 points instead of 7. The counter runs on over
            // both writers, so the names differ throughout.
            TrackStore store(dir.file(QStringLiteral("wide%1.cds").arg(n++)));
            const formats::FileImportResult r = importInto(store, widePath);
            ASSERT_FALSE(r.failed) << r.reason.toStdString();
            EXPECT_EQ(r.kind, w.kind);
            EXPECT_EQ(r.storedPoints, 7);
            const std::vector<TrackPoint> got = store.points(1);
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].date, want[i].date);
                EXPECT_EQ(got[i].time, want[i].time);
                // Compared exactly, without a tolerance: the digits in both files are the same, so
                // the numbers read from them must be the same too.
                EXPECT_EQ(got[i].lat, want[i].lat);
                EXPECT_EQ(got[i].lon, want[i].lon);
                EXPECT_EQ(got[i].alt, want[i].alt);
                EXPECT_EQ(got[i].hr, want[i].hr);
            }
        }
    }
}

// A document type's internal subset (entity declarations, an entity bomb)
// is passed over to the root element, also when it is longer than what the
// first look at a file reads; its entities are never expanded.
TEST(FileImport, DocumentTypeWithEntitiesIsPassedOverToTheRoot)
{
    // Each entity names the next one twice, so expanding e0 in full would give 2^200 references to
    // e200. Each value also holds a '>', which would end the document type too early for a reader
    // that looks for the first one.
    QByteArray entities;
    for (int i = 0; i < 200; ++i)
        entities += "<!ENTITY e" + QByteArray::number(i) + " \"&e" + QByteArray::number(i + 1) + ";&e" +
                    QByteArray::number(i + 1) + ";>\">\n";
    const QByteArray gpx =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n" + entities + "]>\n<gpx>" + kGoodTrack + "</gpx>";
    // Makes sure the root element lies beyond the first 4096 bytes. With fewer or shorter entities
    // the test would still pass, but would no longer cover the case of a root that the first look
    // cannot see.
    ASSERT_GT(gpx.indexOf("<gpx>"), 4096);
    TempDir dir;
    testsupport::writeFile(dir.file(QStringLiteral("e.gpx")), gpx);
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const formats::FileImportResult r = importInto(store, dir.file(QStringLiteral("e.gpx")));
    ASSERT_FALSE(r.failed) << r.reason.toStdString();
    EXPECT_EQ(r.kind, formats::FileKind::Gpx);
    EXPECT_EQ(r.storedPoints, 1);
}

// A sport as gpsbabel's option names it and the key the importer must report for it. Other and
// MultiSport both come out as "other".
struct TcxSportCase {
    const char *option; // gpsbabel's sport option of its TCX writer
    const char *want;
};

class GpsbabelTcxSport : public ::testing::TestWithParam<TcxSportCase>
{
};

// The importer tells each activity's sport with what became of it.
TEST_P(GpsbabelTcxSport, IsEachActivitysSport)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(
        writeWithGpsbabel(dir.path(), QStringLiteral("s.tcx"),
                          QStringLiteral("gtrnctr,course=0,sport=") + QString::fromUtf8(GetParam().option)));
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const formats::FileImportResult r = importInto(store, dir.file(QStringLiteral("s.tcx")));
    ASSERT_FALSE(r.failed) << r.reason.toStdString();
    // The table has two tracks and each becomes an activity. Both are checked, so a sport read for
    // the first one only would show.
    ASSERT_EQ(r.activities.size(), 2u);
    for (const runimport::ActivityResult &a : r.activities) {
        EXPECT_EQ(a.kind, runimport::ActivityResult::Kind::Stored);
        EXPECT_EQ(keyOf(a.sport), GetParam().want);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, GpsbabelTcxSport,
                         ::testing::Values(TcxSportCase{"Running", "running"},
                                           TcxSportCase{"Biking", "cycling"}, TcxSportCase{"Other", "other"},
                                           TcxSportCase{"MultiSport", "other"}),
                         [](const auto &info) { return std::string(info.param.option); });

// A track that names no sport after one that does is a run, and a duplicate
// or an activity without position still tells the sport its file gave.
TEST(FileImport, ActivityThatNamesNoSportIsARun)
{
    // Four tracks: a ride, one without a type, one whose point has no position, and one that
    // repeats the time and place of the first. The second differs from the first in longitude and
    // time, so it is not taken for a duplicate.
    TempDir dir;
    testsupport::writeFile(
        dir.file(QStringLiteral("s.gpx")),
        "<gpx><trk><type>ride</type><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time>"
        "</trkpt></trkseg></trk>"
        "<trk><trkseg><trkpt lat=\"1\" lon=\"3\"><time>2024-05-01T09:00:00Z</time></trkpt></trkseg></trk>"
        "<trk><type>hiking</type><trkseg><trkpt><time>2024-05-01T10:00:00Z</time></trkpt></trkseg></trk>"
        "<trk><type>walking</type><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time>"
        "</trkpt></trkseg></trk></gpx>");
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const formats::FileImportResult r = importInto(store, dir.file(QStringLiteral("s.gpx")));
    ASSERT_FALSE(r.failed) << r.reason.toStdString();
    using Kind = runimport::ActivityResult::Kind;
    ASSERT_EQ(r.activities.size(), 4u);
    EXPECT_EQ(r.activities[0].kind, Kind::Stored);
    EXPECT_EQ(keyOf(r.activities[0].sport), "cycling");
    EXPECT_EQ(r.activities[1].kind, Kind::Stored);
    EXPECT_EQ(keyOf(r.activities[1].sport), "running");
    EXPECT_EQ(r.activities[2].kind, Kind::NoPosition);
    EXPECT_EQ(keyOf(r.activities[2].sport), "hiking");
    // The fourth track is a duplicate of a run from this same file, so the rule also sees runs
    // stored earlier in the batch. That one says ride and the other walking does not keep them
    // apart.
    EXPECT_EQ(r.activities[3].kind, Kind::Duplicate);
    EXPECT_EQ(keyOf(r.activities[3].sport), "walking");
}

// The figures of a stored ride are a ride's: the importer names the sport
// within its batch, before the batch measures the run. A leg of 150 m in
// 10 s would be a jump of the position in a run.
TEST(FileImport, RideIsMeasuredAsARide)
{
    // Each leg is 0.00135° of latitude, about 150 m, in 10 s: 15 m/s or 54 km/h, which is
    // plausible on a bicycle and not on foot.
    TempDir dir;
    testsupport::writeFile(dir.file(QStringLiteral("r.gpx")),
                           "<gpx><trk><type>ride</type><trkseg>"
                           "<trkpt lat=\"49.2\" lon=\"16.6\"><time>2024-05-01T08:00:00Z</time></trkpt>"
                           "<trkpt lat=\"49.20135\" lon=\"16.6\"><time>2024-05-01T08:00:10Z</time></trkpt>"
                           "<trkpt lat=\"49.2027\" lon=\"16.6\"><time>2024-05-01T08:00:20Z</time></trkpt>"
                           "</trkseg></trk></gpx>");
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    // Set up before the import, because the figures under test are those made while the importer
    // stores its batch, not ones worked out later.
    training::keepFigures(store);
    ASSERT_EQ(importInto(store, dir.file(QStringLiteral("r.gpx"))).storedPoints, 3);
    const auto runs = store.runsWithFigures();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].summary.sport, Sport::Cycling);
    const std::optional<training::RunFigures> kept = training::unpack(runs[0].figures, runs[0].summary);
    ASSERT_TRUE(kept);
    // The kept figures must equal those worked out afresh from the stored points. The last check
    // measures the same points as a run and finds both legs impossible, which shows that the 0
    // above comes from the sport and not from the data being too tame.
    EXPECT_EQ(*kept, training::runFigures(store.points(1), Sport::Cycling));
    EXPECT_EQ(kept->impossibleLegs, 0);
    EXPECT_EQ(training::runFigures(store.points(1), Sport::Running).impossibleLegs, 2);
}

// The duplicate rule goes by the runs and not by the file: the same table written as GPX and as
// TCX counts as the same two runs, and so does the first file read a second time.
TEST(FileImport, SecondImportOfTheSameFilesStoresNothing)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(writeWithGpsbabel(dir.path(), QStringLiteral("a.gpx"),
                                              QStringLiteral("gpx,gpxver=1.1,garminextensions")));
    ASSERT_NO_FATAL_FAILURE(writeWithGpsbabel(dir.path(), QStringLiteral("b.tcx"),
                                              QStringLiteral("gtrnctr,course=0,sport=Running")));
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    EXPECT_EQ(importInto(store, dir.file(QStringLiteral("a.gpx"))).storedPoints, 7);
    // The same runs through another format are already stored.
    const formats::FileImportResult tcx = importInto(store, dir.file(QStringLiteral("b.tcx")));
    EXPECT_EQ(tcx.storedPoints, 0);
    // The line names two numbers for each run, its place in the file and the stored run it
    // matches. They are equal here only because the store was empty before the first file.
    EXPECT_EQ(tcx.line(),
              dir.file(QStringLiteral("b.tcx")) +
                  QStringLiteral(": běh 1 v souboru: už je uložen jako běh 1; běh 2 v souboru: už je "
                                 "uložen jako běh 2."));
    EXPECT_EQ(importInto(store, dir.file(QStringLiteral("a.gpx"))).storedPoints, 0);
    EXPECT_EQ(store.runCount(), 2);
    // Duplicates use up no point numbers: after three imports the last one is still 7.
    EXPECT_EQ(store.numberingBase().lastId, 7);
}

// New numbers follow the highest ones in use, and gaps are left alone. With run 7 and point 40 as
// the highest, the file's runs become 8 and 9, although 2 to 6 are free, and its seven points
// become 41 to 47.
TEST(FileImport, RunsAreNumberedAfterTheHighestRunAndPointsAfterTheHighestPoint)
{
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    ScriptedMessenger m;
    importDownloadedRecords(store, testsupport::kExampleBlock, m); // run 1, points 1–2
    // A run from 2020 with high numbers: the numbers to continue from depend on what is highest,
    // not on which run is the latest by date.
    store.appendPoints({testsupport::trackPoint(40, 7, QDate(2020, 1, 1), QTime(8, 0), 1, 1)});
    ASSERT_NO_FATAL_FAILURE(writeWithGpsbabel(dir.path(), QStringLiteral("a.gpx"), QStringLiteral("gpx")));
    const formats::FileImportResult r = importInto(store, dir.file(QStringLiteral("a.gpx")));
    EXPECT_EQ(r.storedRuns, (std::vector<qint32>{8, 9}));
    EXPECT_EQ(r.line(), dir.file(QStringLiteral("a.gpx")) + QStringLiteral(": uloženo 7 bodů do běhů 8–9."));
    EXPECT_EQ(store.points(8).front().id, 41);
    EXPECT_EQ(store.points(9).back().id, 47);
}

// A track far longer than the pieces the importer hands to the store, with
// all the figures have to catch (jittering altitude for the climb's window,
// stops, heart rates, a jump of the position), then the same track again
// (a duplicate whose pieces were stored and are undone) and a short one
// that takes the undone run's number.
TEST(FileImport, LongTrackIsOneRunWithTheFiguresOfItsStoredPoints)
{
    constexpr int kLong = 10000; // two pieces of 4,096 and a part of a third
    // Builds the points by formula, so each call with the same arguments gives the same track.
    // That is what makes the second long track a duplicate; the short one starts a degree further
    // south and is not.
    const auto track = [](int count, double lat0) {
        std::vector<runimport::ImportedPoint> out;
        qint64 utc = 1714550400000; // 2024-05-01 08:00 UTC
        double lat = lat0;
        for (int i = 0; i < count; ++i) {
            runimport::ImportedPoint p;
            // Out of every 700 points the last 50 stand still, and every thousandth point comes a
            // minute after the one before instead of a second.
            const bool stop = i % 700 >= 650;
            utc += i % 1000 == 999 ? 60000 : 1000;
            // A moving step is 3e-5° or 3.3 m in a second, about 12 km/h. At point 5000 the
            // position jumps by half a degree, some 55 km, in one second; 5000 % 700 is 100, so
            // the jump does not fall into a stop, where it would be lost.
            lat += stop ? 0 : (i == 5000 ? 0.5 : 3e-5);
            p.utcMs = utc;
            p.lat = lat;
            p.lon = 14.42 + 1e-5 * std::sin(i / 50.0);
            // A slow swing of 40 m either way with a jitter of up to 4.2 m on top. The product
            // modulo 13 runs through the values 0 to 12 in a mixed order, so the noise is the same
            // on every run of the test.
            p.altitude = 300 + 40 * std::sin(i / 900.0) + ((i * 7919) % 13 - 6) * 0.7;
            p.heartRate = i % 17 == 0 ? -1 : 120 + i % 50;
            out.push_back(p);
        }
        return out;
    };
    const auto longTrack = track(kLong, 50.0);
    const auto shortTrack = track(300, 49.0);

    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    training::keepFigures(store);
    {
        // The calls go in this order: beginActivity, the points, endActivity, and one commit after
        // all three tracks. The duplicate is therefore undone inside a batch that still holds the
        // first track and goes on to take the third. The results are read before the importer goes
        // away at the end of the block.
        runimport::RunImporter importer(store, prague());
        for (const auto *points : {&longTrack, &longTrack, &shortTrack}) {
            importer.beginActivity();
            for (const runimport::ImportedPoint &p : *points)
                importer.addPoint(p);
            importer.endActivity();
        }
        importer.commit();
        ASSERT_EQ(importer.results().size(), 3u);
        EXPECT_EQ(importer.results()[1].kind, runimport::ActivityResult::Kind::Duplicate);
    }

    const auto runs = store.runsWithFigures();
    // Only the first long track and the short one are left. A count other than 10000 or 300 would
    // mean that pieces of the undone duplicate stayed behind or took points of a neighbour with
    // them.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].summary.pointCount, kLong);
    EXPECT_EQ(runs[1].summary.pointCount, 300);
    for (const auto &r : runs) {
        SCOPED_TRACE(r.summary.run);
        const std::optional<training::RunFigures> kept = training::unpack(r.figures, r.summary);
        ASSERT_TRUE(kept);
        // The importer sees the track piece by piece, while runFigures gets all stored points at
        // once. Both must agree exactly, also across the borders between pieces. No sport was
        // named, so both runs are measured as running.
        EXPECT_EQ(*kept, training::runFigures(store.points(r.summary.run), Sport::Running));
    }
    // Used without a check of its own, since the loop above has already ended the test if the
    // figures of any run could not be unpacked.
    const std::optional<training::RunFigures> f = training::unpack(runs[0].figures, runs[0].summary);
    EXPECT_GT(f->gainM, 0);
    // The one impossible leg is the jump at point 5000. Before it come 4650 moving steps of 3.3 m,
    // about 15.5 km, so a 10 km stretch fits in without crossing the jump.
    EXPECT_EQ(f->impossibleLegs, 1);
    EXPECT_TRUE(f->bests[2]); // 10 km within the part before the jump
}

// Export of a downloaded run read back: every value the formats carry
// comes back, and so does the comment.
TEST(FileImport, RoundTripThroughOurOwnGpxAndTcx)
{
    for (const char *name : {"gpx", "tcx"}) {
        SCOPED_TRACE(name);
        const TrackFormat &format = *trackFormatNamed(QString::fromLatin1(name));
        TempDir dir;
        TrackStore from(dir.file(QStringLiteral("from.cds")));
        ScriptedMessenger m;
        importDownloadedRecords(from, testsupport::kExampleBlock, m);
        // A second run across the change to winter time, with distinct times.
        std::vector<TrackPoint> autumn;
        // The times are 1:59:58, 2:00:00, 2:00:02 and 2:00:04. The hour from 2:00 to 3:00 comes
        // twice that night, first at +2 h and then at +1 h, so the local time alone does not name
        // the instant. The offset is therefore set on each point, from one object asked in the
        // order of time, and compared after the import.
        LocalOffsets offsets(prague());
        for (int i = 0; i < 4; ++i) {
            autumn.push_back(testsupport::trackPoint(3 + i, 2, QDate(2024, 10, 27),
                                                     QTime(1, 59, 58).addSecs(i * 2), 49.1234567 + i * 1e-7,
                                                     16.7654321 - i * 1e-7, 250.5 + i, 10, 130 + i));
            autumn.back().utcOffsetS = offsets.next(2, autumn.back().date, autumn.back().time);
        }
        from.appendPoints(autumn);
        // Line break, angle brackets, ampersand and diacritics: characters that XML needs escaped
        // or that a reader may change on the way.
        from.setComment(2, QStringLiteral("Podzimní běh\r\ns <diakritikou> & znaky"));
        const QString file = dir.file(QStringLiteral("x.") + format.suffix());
        exportRunsToFile(from, {1, 2}, format, file);

        TrackStore to(dir.file(QStringLiteral("to.cds")));
        const formats::FileImportResult r = importInto(to, file);
        ASSERT_FALSE(r.failed) << r.reason.toStdString();
        ASSERT_EQ(to.runCount(), 2);
        // The new store numbers from 1, so the runs have the same numbers on both sides. Positions
        // may differ by one unit in the seventh decimal place; the other values compared must be
        // equal. Speed is not compared.
        for (qint32 run : {1, 2}) {
            const std::vector<TrackPoint> a = from.points(run), b = to.points(run);
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_NEAR(a[i].lat, b[i].lat, 1e-7);
                EXPECT_NEAR(a[i].lon, b[i].lon, 1e-7);
                EXPECT_EQ(a[i].alt, b[i].alt);
                EXPECT_EQ(a[i].date, b[i].date);
                EXPECT_EQ(a[i].time, b[i].time);
                EXPECT_EQ(a[i].utcOffsetS, b[i].utcOffsetS);
                EXPECT_EQ(a[i].hr, b[i].hr);
            }
        }
        // Compared with what the first store gives back, not with the text above, so that a change
        // made when the comment was set would not count against the export.
        EXPECT_EQ(to.run(2)->comment, from.run(2)->comment);
        // And read again, nothing new.
        EXPECT_EQ(importInto(to, file).storedPoints, 0);
    }
}

// The first point has neither altitude nor speed, the second an altitude, the third a speed. This
// gives one case each for a missing leg, a speed worked out from the leg and a speed taken from
// the file, and for altitude filled in from the point after and from the point before.
TEST(FileImport, SpeedIsTheFilesOwnElseTheLegsAndAltitudeFillsFromTheNextKnown)
{
    TempDir dir;
    testsupport::writeFile(
        dir.file(QStringLiteral("s.gpx")),
        "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\"><trk><trkseg>"
        "<trkpt lat=\"49\" lon=\"16\"><time>2024-05-01T08:00:00Z</time></trkpt>"
        "<trkpt lat=\"49.001\" lon=\"16\"><ele>300</ele><time>2024-05-01T08:00:10Z</time></trkpt>"
        "<trkpt lat=\"49.002\" lon=\"16\"><time>2024-05-01T08:00:20Z</time><speed>2</speed></trkpt>"
        "</trkseg></trk></gpx>");
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    ASSERT_EQ(importInto(store, dir.file(QStringLiteral("s.gpx"))).storedPoints, 3);
    const std::vector<TrackPoint> p = store.points(1);
    EXPECT_EQ(p[0].speed, 0);
    // 0.001° of latitude in 10 s, on the run list's sphere of 6371.1 km.
    EXPECT_NEAR(p[1].speed, 6371.1 * 0.001 * M_PI / 180 / (10.0 / 3600), 1e-6);
    // The file gives metres per second and the store keeps km/h: 2 × 3.6 = 7.2. The leg itself
    // would give about 40 km/h, so the file's value clearly wins.
    EXPECT_DOUBLE_EQ(p[2].speed, 7.2);
    EXPECT_EQ(p[0].alt, 300);
    EXPECT_EQ(p[2].alt, 300);
    EXPECT_EQ(p[0].hr, 0);
}

// No heart beats above 250 a minute: a higher reading is a glitch and is
// stored as none, in every format, so that it counts in no average.
TEST(FileImport, HeartRatesAboveTheLimitAreNoReadings)
{
    // The second is a single digit put after "08:00:0", so it must be 0 to 9. The gpxtpx prefix is
    // not declared anywhere in the file built here, and the heart rate must be found all the same.
    const auto gpxPoint = [](int second, int hr) {
        return QByteArray("<trkpt lat=\"49\" lon=\"16\"><time>2024-05-01T08:00:0") +
               QByteArray::number(second) + "Z</time><extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>" +
               QByteArray::number(hr) + "</gpxtpx:hr></gpxtpx:TrackPointExtension></extensions></trkpt>";
    };
    const auto tcxPoint = [](int second, int hr) {
        return QByteArray("<Trackpoint><Time>2024-05-01T08:00:0") + QByteArray::number(second) +
               "Z</Time><Position><LatitudeDegrees>49</LatitudeDegrees><LongitudeDegrees>16"
               "</LongitudeDegrees></Position><HeartRateBpm><Value>" +
               QByteArray::number(hr) + "</Value></HeartRateBpm></Trackpoint>";
    };
    // The limit itself, the first value above it, the largest value a byte can hold, and an
    // ordinary rate. 250 is still a reading; 251 is not.
    const std::vector<int> rates = {250, 251, 255, 120};
    const std::vector<qint32> stored = {250, 0, 0, 120};
    QByteArray gpx = "<gpx><trk><trkseg>", tcx = "<TrainingCenterDatabase><Activities><Activity><Lap><Track>";
    FitBuilder fit;
    activityStart(fit);
    for (int i = 0; i < int(rates.size()); ++i) {
        gpx += gpxPoint(i, rates[size_t(i)]);
        tcx += tcxPoint(i, rates[size_t(i)]);
        record(fit, fitTime(2024, 5, 1, 8, 0, i), 49, 16, 300, rates[size_t(i)], 3);
    }
    gpx += "</trkseg></trk></gpx>";
    tcx += "</Track></Lap></Activity></Activities></TrainingCenterDatabase>";
    const struct {
        const char *file;
        QByteArray content;
    } files[] = {{"h.gpx", gpx}, {"h.tcx", tcx}, {"h.fit", fit.file()}};
    for (const auto &f : files) {
        SCOPED_TRACE(f.file);
        TempDir dir;
        testsupport::writeFile(dir.file(QString::fromLatin1(f.file)), f.content);
        TrackStore store(dir.file(QStringLiteral("behy.cds")));
        // All four points are stored: a rate above the limit costs the point its heart rate, not
        // its place in the run.
        ASSERT_EQ(importInto(store, dir.file(QString::fromLatin1(f.file))).storedPoints,
                  qint64(rates.size()));
        std::vector<qint32> hr;
        for (const TrackPoint &p : store.points(1))
            hr.push_back(p.hr);
        EXPECT_EQ(hr, stored);
    }
}

// Of 300 characters the first 256 are kept and the file is still imported. The notes stand after
// the lap, so the comment is read when the run's points have already gone by.
TEST(FileImport, LongCommentIsCutAsTheCommentDialogCutsIt)
{
    TempDir dir;
    const QByteArray longText(300, 'x');
    testsupport::writeFile(
        dir.file(QStringLiteral("c.tcx")),
        "<TrainingCenterDatabase><Activities><Activity><Lap><Track><Trackpoint>"
        "<Time>2024-05-01T08:00:00Z</Time><Position><LatitudeDegrees>1</LatitudeDegrees>"
        "<LongitudeDegrees>2</LongitudeDegrees></Position></Trackpoint></Track></Lap><Notes>" +
            longText + "</Notes></Activity></Activities></TrainingCenterDatabase>");
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    ASSERT_EQ(importInto(store, dir.file(QStringLiteral("c.tcx"))).storedPoints, 1);
    EXPECT_EQ(store.run(1)->comment, QString(256, QLatin1Char('x')));
}

// An activity without a position does not make the file fail. The line uses two counts: "běh 1 v
// souboru" is the first track of the file, while "do běhu 1" is the number in the store, which the
// second track gets because the skipped one takes none.
TEST(FileImport, ActivityWithoutPositionIsReportedAndNotStored)
{
    TempDir dir;
    testsupport::writeFile(dir.file(QStringLiteral("i.gpx")),
                           "<gpx><trk><trkseg><trkpt><time>2024-05-01T08:00:00Z</time></trkpt></trkseg></trk>"
                           "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T09:00:00Z</time></trkpt>"
                           "</trkseg></trk></gpx>");
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const formats::FileImportResult r = importInto(store, dir.file(QStringLiteral("i.gpx")));
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.line(), dir.file(QStringLiteral("i.gpx")) +
                            QStringLiteral(": uložen 1 bod do běhu 1; běh 1 v souboru: bez polohy."));
    EXPECT_EQ(store.runCount(), 1);
}

// The reason is only the start of the expected message, so a case may leave out what follows, such
// as the exact column of an XML error.
struct RefusedCase {
    const char *name;
    QByteArray content; // written to the file unless null (then it is missing)
    const char *reason;
};

class RefusedFiles : public ::testing::TestWithParam<RefusedCase>
{
};

// Each file is refused with its reason; what was stored before stays, and
// nothing of the refused file is stored, not even its good first run.
TEST_P(RefusedFiles, AreRefusedWholeWithTheirReason)
{
    const RefusedCase &c = GetParam();
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    store.appendPoints({testsupport::trackPoint(1, 1, QDate(2020, 1, 1), QTime(8, 0), 1, 1)});
    // The name ends in .gpx for every case, also for the TCX and FIT ones: the format must come
    // from the content.
    const QString path = dir.file(QStringLiteral("bad.gpx"));
    // A default QByteArray is null, while one made from "" is empty but not null. That is how the
    // "missing" case writes no file and the "empty" case writes one of zero bytes.
    if (!c.content.isNull())
        testsupport::writeFile(path, c.content);
    formats::ImportOptions options;
    options.zone = prague();
    // Device blocks are switched off, so content that is neither XML nor FIT has to be refused as
    // an unknown format, with a message that offers only GPX, TCX and FIT.
    options.deviceBlocks = false;
    const formats::FileImportResult r = formats::importFile(store, QFile::encodeName(path), path, options);
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.reason.startsWith(QString::fromUtf8(c.reason))) << r.reason.toStdString();
    EXPECT_TRUE(
        r.line().startsWith(path + QStringLiteral(": nelze importovat, ") + QString::fromUtf8(c.reason)));
    EXPECT_TRUE(r.line().endsWith(QStringLiteral(". Nic z něj nebylo uloženo.")));
    // The line adds its own full stop after the reason. A reason that already ended in one would
    // give two.
    EXPECT_FALSE(r.line().contains(QStringLiteral("..")));
    EXPECT_EQ(store.runCount(), 1);
    // The run stored beforehand is still the only one, and the good first run of a refused file
    // has not used up a point number either.
    EXPECT_EQ(store.numberingBase().lastId, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFiles,
    ::testing::Values(
        RefusedCase{"missing", QByteArray(), "soubor neexistuje"},
        RefusedCase{"empty", "", "soubor je prázdný"},
        RefusedCase{"unknown", "hello, world\n", "neznámý formát souboru (čtou se"},
        RefusedCase{"other_xml", "<?xml version=\"1.0\"?><!-- x --><kml></kml>",
                    "neznámý formát souboru: XML s kořenovým prvkem kml"},
        RefusedCase{
            "doctype_with_entities",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE kml [\n<!ENTITY a \"x>y\">\n<!ENTITY b '&a;&a;'>\n]>\n"
            "<kml></kml>",
            "neznámý formát souboru: XML s kořenovým prvkem kml (čtou se soubory GPX, TCX a FIT)"},
        RefusedCase{"doctype_past_the_first_look",
                    "<!DOCTYPE kml [\n" + QByteArray(5000, ' ') + "<!ENTITY a \"b\">]><kml/>",
                    "neznámý formát souboru: XML s kořenovým prvkem kml (čtou se soubory GPX, TCX a FIT)"},
        RefusedCase{"declared_entity_used",
                    "<!DOCTYPE gpx [<!ENTITY a \"b\"><!ENTITY c \"&a;&a;\">]>\n<gpx><trk><desc>&c;</desc>"
                    "</trk></gpx>",
                    "chybné XML na řádku 2, ve sloupci 17: neplatný nebo neznámý odkaz na entitu"},
        RefusedCase{"doctype_never_closed", "<!DOCTYPE kml [<!ENTITY a \"b\">",
                    "chybné XML na řádku 1, ve sloupci"},
        RefusedCase{"malformed_after_a_good_run", "<gpx>" + kGoodTrack + "\n<trk><trkseg></trk></gpx>",
                    "chybné XML na řádku 2, ve sloupci"},
        RefusedCase{"latitude_out_of_range",
                    "<gpx>" + kGoodTrack +
                        "<trk><trkseg><trkpt lat=\"91\" lon=\"2\"><time>2024-05-01T08:00:00Z</time></trkpt>"
                        "</trkseg></trk></gpx>",
                    "poloha mimo rozsah (šířka 91°, délka 2°)"},
        RefusedCase{"longitude_out_of_range",
                    "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"-180.5\"/></trkseg></trk></gpx>",
                    "poloha mimo rozsah"},
        RefusedCase{"before_1990",
                    "<gpx>" + kGoodTrack +
                        "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>1989-12-31T23:59:59Z</time></trkpt>"
                        "</trkseg></trk></gpx>",
                    "čas 1989-12-31T23:59:59Z leží mimo roky 1990 až 2100"},
        RefusedCase{"after_2100",
                    "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2101-01-01T00:00:00Z</time></trkpt>"
                    "</trkseg></trk></gpx>",
                    "čas 2101-01-01T00:00:00Z leží mimo roky 1990 až 2100"},
        // An altitude or a speed no runner reaches is refused as a position
        // off the globe is, after a good run as well: stored, it showed as
        // "inf km/h" and a climb of 300 digits.
        RefusedCase{"gpx_altitude_1e300",
                    "<gpx>" + kGoodTrack +
                        "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><ele>1e300</ele>"
                        "<time>2024-05-01T08:00:00Z</time></trkpt></trkseg></trk></gpx>",
                    "nadmořská výška 1e+300 m mimo rozsah -500 až 9000 m"},
        RefusedCase{"gpx_speed_1_7e308",
                    "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time>"
                    "<speed>1.7e308</speed></trkpt></trkseg></trk></gpx>",
                    "rychlost 1.7e+308 m/s mimo rozsah (nejvýše 300 km/h)"},
        RefusedCase{"gpx_extension_speed",
                    "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time>"
                    "<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>84</gpxtpx:speed>"
                    "</gpxtpx:TrackPointExtension></extensions></trkpt></trkseg></trk></gpx>",
                    "rychlost 84 m/s mimo rozsah"},
        RefusedCase{"tcx_altitude_below_the_dead_sea",
                    "<TrainingCenterDatabase><Activities><Activity><Lap><Track><Trackpoint>"
                    "<Time>2024-05-01T08:00:00Z</Time><Position><LatitudeDegrees>1</LatitudeDegrees>"
                    "<LongitudeDegrees>2</LongitudeDegrees></Position><AltitudeMeters>-9999</AltitudeMeters>"
                    "</Trackpoint></Track></Lap></Activity></Activities></TrainingCenterDatabase>",
                    "nadmořská výška -9999 m mimo rozsah"},
        RefusedCase{"fit_altitude_above_everest",
                    [] {
                        // The first record is good and only the second is too high, so the refusal
                        // comes when a point of the run has already been read.
                        FitBuilder fit;
                        activityStart(fit);
                        record(fit, fitTime(2024, 5, 1, 8, 0, 0), 1, 2, 300, 150, 3);
                        record(fit, fitTime(2024, 5, 1, 8, 0, 1), 1, 2, 12000, 150, 3);
                        return fit.file();
                    }(),
                    "nadmořská výška 12000 m mimo rozsah"},
        RefusedCase{"damaged_fit",
                    [] {
                        FitBuilder fit;
                        activityStart(fit);
                        record(fit, fitTime(2024, 5, 1, 8, 0, 0), 1, 2, 3, 4, 5);
                        QByteArray f = fit.file();
                        // Flips one bit after the file has been built, so the stored checksum no
                        // longer fits. Byte 20 lies behind the FIT header, which is 12 or 14 bytes
                        // long, so the file is still recognised as FIT and refused for the damage.
                        f[20] = char(f[20] ^ 0x40);
                        return f;
                    }(),
                    "soubor FIT je poškozený (nesouhlasí kontrolní součet)"}),
    [](const auto &info) { return std::string(info.param.name); });

// A directory gets a reason of its own, instead of being reported as missing, empty or of an
// unknown format.
TEST(FileImport, DirectoryIsRefused)
{
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const formats::FileImportResult r = importInto(store, dir.path());
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.reason, QStringLiteral("je to složka, ne soubor"));
}

TEST(FileImport, CancelStoresNothingOfTheFile)
{
    TempDir dir;
    QByteArray gpx = "<gpx><trk><trkseg>";
    // Minutes and seconds both run from 10 to 59, so they have two digits without padding. The
    // number of points matters more than their times: the file must be long enough for progress to
    // be reported at least twice.
    for (int i = 0; i < 3000; ++i)
        gpx += "<trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:" + QByteArray::number(10 + i / 60) + ":" +
               QByteArray::number(10 + i % 60 % 50) + "Z</time></trkpt>";
    gpx += "</trkseg></trk></gpx>";
    testsupport::writeFile(dir.file(QStringLiteral("l.gpx")), gpx);
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    formats::ImportOptions options;
    int calls = 0;
    // The callback's answer steers the import: true goes on, false cancels. It agrees once and
    // refuses the second time, so exactly two calls are expected, with none after the refusal.
    options.progress = [&](qint64 done, qint64 total) {
        EXPECT_LE(done, total);
        return ++calls < 2;
    };
    const QString path = dir.file(QStringLiteral("l.gpx"));
    const formats::FileImportResult r = formats::importFile(store, QFile::encodeName(path), path, options);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(store.runCount(), 0);
}

TEST(FileSniff, RecognisesContentNotNames)
{
    QString root;
    // A byte order mark, the XML declaration, a document type and a namespace prefix all stand
    // before the name that decides. The kind goes by the name without its prefix, while root gets
    // it as written.
    EXPECT_EQ(formats::sniff("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE x>\n<gpx:gpx>", &root),
              formats::FileKind::Gpx);
    EXPECT_EQ(root, QStringLiteral("gpx:gpx"));
    EXPECT_EQ(formats::sniff("  <TrainingCenterDatabase xmlns=\"x\">"), formats::FileKind::Tcx);
    EXPECT_EQ(formats::sniff("<?xml version=\"1.0\"?><kml>"), formats::FileKind::UnknownXml);
    // Content that begins as XML but ends before a root element is found is unknown XML, not a
    // device block.
    EXPECT_EQ(formats::sniff("<!-- never closed"), formats::FileKind::UnknownXml);
    // A FIT header is known by ".FIT" at its ninth byte. The length is given because the zero
    // bytes would otherwise cut the literal short.
    EXPECT_EQ(formats::sniff(QByteArray("\x0e\x10\x08\x08\x00\x00\x00\x00.FIT\x00\x00", 14)),
              formats::FileKind::Fit);
    EXPECT_EQ(formats::sniff(testsupport::kExampleBlock), formats::FileKind::DeviceBlock);
    EXPECT_EQ(formats::sniff(""), formats::FileKind::Empty);
    // The internal subset's '>' does not end the document type.
    EXPECT_EQ(formats::sniff("<!DOCTYPE x [<!ENTITY a \"<b>\">]><gpx>", &root), formats::FileKind::Gpx);
    EXPECT_EQ(root, QStringLiteral("gpx"));
    // UTF-16 in either order, with or without its mark.
    const QString text = QStringLiteral("\n<TrainingCenterDatabase>");
    // QStringEncoder writes no byte order mark unless asked to, so the first two heads have none
    // and the other two get theirs by hand. The text starts with a line break, so white space must
    // be passed over in two-byte units as well.
    const auto wide = [&](QStringConverter::Encoding e) {
        return QByteArray(QStringEncoder(e).encode(text));
    };
    const QByteArrayList heads{wide(QStringConverter::Utf16LE), wide(QStringConverter::Utf16BE),
                               QByteArray("\xFF\xFE") + wide(QStringConverter::Utf16LE),
                               QByteArray("\xFE\xFF") + wide(QStringConverter::Utf16BE)};
    for (const QByteArray &head : heads) {
        SCOPED_TRACE(head.left(6).toHex().constData());
        EXPECT_EQ(formats::sniff(head, &root), formats::FileKind::Tcx);
        // The name comes back as ordinary text whatever the byte order was, so messages can show
        // it directly.
        EXPECT_EQ(root, QStringLiteral("TrainingCenterDatabase"));
    }
    // A block whose first bytes read as UTF-16 white space (lead byte 0,
    // 9 h 0 min 20 s) is still a block: no '<' follows.
    QByteArray block = testsupport::kExampleBlock;
    // After the lead byte 0 the bytes read in big-endian UTF-16 as 0x0009 and 0x0020, a tab and a
    // space. The change is made to a copy; the shared example block stays as it is for the other
    // tests.
    block[1] = char(0x09), block[2] = char(0x00), block[3] = char(0x20);
    EXPECT_EQ(formats::sniff(block), formats::FileKind::DeviceBlock);
}

} // namespace
