// What a watch records beside the track, from the file into the track point
// file and back out: cadence (strides on foot, revolutions on a bike),
// power, temperature and laps from FIT, from gpsbabel's TCX and GPX, and
// the round trip through our own export.
#include "export_fixtures.h"
#include "formats/file_import.h"
#include "formats/track_format.h"
#include "import_fixtures.h"
#include "store/track_store.h"
#include "store/watch_data.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

using namespace importtest;
using testsupport::TempDir;

namespace
{

QTimeZone prague()
{
    return QTimeZone("Europe/Prague");
}

formats::FileImportResult importInto(TrackStore &store, const QString &path)
{
    formats::ImportOptions options;
    options.zone = prague();
    return formats::importFile(store, QFile::encodeName(path), path, options);
}

formats::FileImportResult importBytes(TrackStore &store, const TempDir &dir, const QString &name,
                                      const QByteArray &bytes)
{
    const QString path = dir.file(name);
    testsupport::writeFile(path, bytes);
    return importInto(store, path);
}

bool sameValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

qint64 instantOfFit(qint64 fitSeconds)
{
    return instantOfUtcMs((fitSeconds + 631065600) * 1000);
}

// A session message on local type 3 for a span starting at `start`.
void session(FitBuilder &fit, qint64 end, qint64 start, int sport)
{
    fit.define(3, 18, {{253, 4, kUint32}, {2, 4, kUint32}, {5, 1, kEnum}});
    fit.data(3, {end, start, sport});
}

struct SportCadenceCase {
    const char *name;
    int fitSport;        // -1: the file names none
    double perFileCycle; // stored cadence per cycle the file gives
};

class FitCadence : public ::testing::TestWithParam<SportCadenceCase>
{
};

// Strides of one foot become steps (cadence plus its fraction, twice); a
// bike's revolutions stay as they are.
TEST_P(FitCadence, IsStepsOnFootAndRevolutionsOnABike)
{
    const SportCadenceCase &c = GetParam();
    FitBuilder fit;
    activityStart(fit);
    defineWatchRecord(fit, 4);
    const qint64 t = fitTime(2024, 5, 1, 6, 0, 0);
    watchRecord(fit, 4, t, 49.2, 16.6, {85, 64, 240, 18});
    watchRecord(fit, 4, t + 1, 49.20001, 16.6, {-1, -1, -1, kNoTemperature});
    watchRecord(fit, 4, t + 2, 49.20002, 16.6, {90, 0, -1, kNoTemperature});
    if (c.fitSport >= 0)
        session(fit, t + 2, t, c.fitSport);
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const formats::FileImportResult r = importBytes(store, dir, QStringLiteral("a.fit"), fit.file());
    ASSERT_FALSE(r.failed) << r.reason.toStdString();
    ASSERT_EQ(store.runCount(), 1);
    EXPECT_EQ(store.points(1).size(), 3u);
    const std::vector<PointExtras> e = store.pointExtras(1);
    ASSERT_EQ(e.size(), 2u); // the point without any has no row
    EXPECT_EQ(e[0].id, 1);
    EXPECT_DOUBLE_EQ(e[0].cadence, 85.5 * c.perFileCycle);
    EXPECT_DOUBLE_EQ(e[0].power, 240);
    EXPECT_DOUBLE_EQ(e[0].temperature, 18);
    EXPECT_EQ(e[1].id, 3);
    EXPECT_DOUBLE_EQ(e[1].cadence, 90 * c.perFileCycle);
    EXPECT_TRUE(std::isnan(e[1].power));
    EXPECT_TRUE(store.laps(1).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sports, FitCadence,
    ::testing::Values(SportCadenceCase{"running", 1, 2}, SportCadenceCase{"walking", 11, 2},
                      SportCadenceCase{"hiking", 17, 2}, SportCadenceCase{"none_named", -1, 2},
                      SportCadenceCase{"cycling", 2, 1}, SportCadenceCase{"other", 5, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// A value out of any human range is dropped and its point kept, with the
// values beside it that are in range.
TEST(WatchValuesImport, ValuesOutOfRangeAreDroppedAndThePointKept)
{
    struct Case {
        WatchValues raw;
        double cadence, power, temperature; // as stored, NaN when dropped
    };
    const Case cases[] = {
        {{151, 0, 3000, 70}, kNoValue, 3000, 70}, // 302 steps
        {{150, 0, 3001, -60}, 300, kNoValue, -60},
        {{100, 0, 0, 71}, 200, 0, kNoValue},
        {{100, 0, 65534, -61}, 200, kNoValue, kNoValue},
        // The fraction's and the temperature's "no value" (0x7F) too.
        {{254, 255, -1, 127}, kNoValue, kNoValue, kNoValue},
    };
    FitBuilder fit;
    activityStart(fit);
    defineWatchRecord(fit, 4);
    const qint64 t = fitTime(2024, 5, 1, 6, 0, 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        watchRecord(fit, 4, t + qint64(i), 49.2 + double(i) * 1e-5, 16.6, cases[i].raw);
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const formats::FileImportResult r = importBytes(store, dir, QStringLiteral("a.fit"), fit.file());
    ASSERT_FALSE(r.failed) << r.reason.toStdString();
    ASSERT_EQ(store.points(1).size(), std::size(cases));
    std::vector<PointExtras> byId(std::size(cases) + 1);
    for (const PointExtras &e : store.pointExtras(1))
        byId.at(size_t(e.id)) = e;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const PointExtras &e = byId[i + 1];
        EXPECT_PRED2(sameValue, e.cadence, cases[i].cadence);
        EXPECT_PRED2(sameValue, e.power, cases[i].power);
        EXPECT_PRED2(sameValue, e.temperature, cases[i].temperature);
    }
}

// A run of 12 points with laps of every trigger the formats share, one of
// them overlapping the next and one past the last point, and a ride an
// hour later with the lap that ended the recording.
QByteArray watchFile()
{
    FitBuilder fit;
    activityStart(fit);
    defineWatchRecord(fit, 4);
    defineLap(fit, 5);
    const qint64 a = fitTime(2024, 5, 1, 6, 0, 0), b = a + 3600;
    for (int i = 0; i < 12; ++i) {
        WatchValues v{80 + i, 0, 200 + 10 * i, 15 + i % 3 - 1};
        if (i == 5)
            v = {};
        watchRecord(fit, 4, a + 10 * i, 49.2 + i * 1e-4, 16.6 + i * 1e-4, v);
        if (i == 4)
            lap(fit, 5, {a + 40, a, 40000, 39500, 5678, 0});
    }
    lap(fit, 5, {a + 80, a + 35, 45000, 45000, 6000, 2});
    lap(fit, 5, {a + 100, a + 80, 20000, 20000, -1, 1});
    lap(fit, 5, {a + 200, a + 150, 50000, 50000, 1000, 3});
    for (int i = 0; i < 6; ++i)
        watchRecord(fit, 4, b + 10 * i, 49.3 + i * 2e-4, 16.7, {90 + i, 0, 150 + i, 20});
    lap(fit, 5, {b + 50, b, 50000, 50000, 16000, 7});
    session(fit, a + 110, a, 1);
    fit.data(3, {b + 50, b, 2});
    return fit.file();
}

TEST(WatchValuesImport, FitRunAndRideKeepTheirValuesAndLapsAsTheFileHasThem)
{
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const formats::FileImportResult r = importBytes(store, dir, QStringLiteral("a.fit"), watchFile());
    ASSERT_FALSE(r.failed) << r.reason.toStdString();
    ASSERT_EQ(store.runCount(), 2);
    EXPECT_EQ(store.run(2)->sport, Sport::Cycling);
    const std::vector<PointExtras> run = store.pointExtras(1);
    ASSERT_EQ(run.size(), 11u);
    EXPECT_DOUBLE_EQ(run[0].cadence, 160);
    EXPECT_DOUBLE_EQ(run[0].power, 200);
    EXPECT_DOUBLE_EQ(run[0].temperature, 14);
    EXPECT_EQ(run[5].id, 7); // point 6 has none
    EXPECT_DOUBLE_EQ(run[5].cadence, 172);
    const std::vector<PointExtras> ride = store.pointExtras(2);
    ASSERT_EQ(ride.size(), 6u);
    EXPECT_DOUBLE_EQ(ride[2].cadence, 92);
    EXPECT_DOUBLE_EQ(ride[2].power, 152);

    const qint64 a = fitTime(2024, 5, 1, 6, 0, 0), b = a + 3600;
    const std::vector<Lap> want = {{instantOfFit(a), 39500, 56.78, LapTrigger::Manual},
                                   {instantOfFit(a + 35), 45000, 60, LapTrigger::Distance},
                                   {instantOfFit(a + 80), 20000, kNoValue, LapTrigger::Time},
                                   {instantOfFit(a + 150), 50000, 10, LapTrigger::Position}};
    EXPECT_EQ(store.laps(1), want);
    const std::vector<Lap> wantRide = {{instantOfFit(b), 50000, 160, LapTrigger::SessionEnd}};
    EXPECT_EQ(store.laps(2), wantRide);
    // The laps cut nothing: every point is in its run.
    EXPECT_EQ(store.points(1).size(), 12u);
    EXPECT_EQ(store.points(2).size(), 6u);
}

// What our export carries comes back from it: every value in GPX but the
// laps, which GPX has no place for; cadence, power and the laps in TCX,
// which has no place for temperature and no word for the end of the
// recording (such a lap comes back as one ended by hand).
TEST(WatchValuesImport, RoundTripThroughOurOwnExport)
{
    for (const char *name : {"gpx", "tcx"}) {
        SCOPED_TRACE(name);
        const bool tcx = QByteArray(name) == "tcx";
        const TrackFormat &format = *trackFormatNamed(QString::fromLatin1(name));
        TempDir dir;
        TrackStore from(dir.file(QStringLiteral("from.cds")));
        ASSERT_FALSE(importBytes(from, dir, QStringLiteral("a.fit"), watchFile()).failed);
        const QString file = dir.file(QStringLiteral("x.") + format.suffix());
        exportRunsToFile(from, {1, 2}, format, file);

        TrackStore to(dir.file(QStringLiteral("to.cds")));
        const formats::FileImportResult r = importInto(to, file);
        ASSERT_FALSE(r.failed) << r.reason.toStdString();
        ASSERT_EQ(to.runCount(), 2);
        for (qint32 run : {1, 2}) {
            SCOPED_TRACE(run);
            EXPECT_EQ(to.run(run)->sport, from.run(run)->sport);
            EXPECT_EQ(to.points(run).size(), from.points(run).size());
            const std::vector<PointExtras> a = from.pointExtras(run), b = to.pointExtras(run);
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].id, b[i].id);
                EXPECT_PRED2(sameValue, a[i].cadence, b[i].cadence);
                EXPECT_PRED2(sameValue, a[i].power, b[i].power);
                EXPECT_PRED2(sameValue, tcx ? kNoValue : a[i].temperature, b[i].temperature);
            }
            std::vector<Lap> laps = from.laps(run);
            if (!tcx) {
                laps.clear();
            } else {
                for (Lap &l : laps)
                    if (l.trigger == LapTrigger::SessionEnd)
                        l.trigger = LapTrigger::Manual;
            }
            const std::vector<Lap> back = to.laps(run);
            ASSERT_EQ(back.size(), laps.size());
            for (size_t i = 0; i < laps.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(back[i].startMs, laps[i].startMs);
                EXPECT_EQ(back[i].durationMs, laps[i].durationMs);
                EXPECT_EQ(back[i].trigger, laps[i].trigger);
                // A lap the watch did not measure is given its points' route.
                if (std::isnan(laps[i].distanceM))
                    EXPECT_GT(back[i].distanceM, 0);
                else
                    EXPECT_DOUBLE_EQ(back[i].distanceM, laps[i].distanceM);
            }
        }
    }
}

// gpsbabel writes cadence and power into TCX (Cadence, TPX Watts) and
// cadence, temperature and heart rate into GPX; its TCX lap is a lap.
TEST(WatchValuesImport, GpsbabelFilesGiveTheirCadencePowerTemperatureAndLap)
{
    if (!exporttest::haveGpsbabel())
        GTEST_SKIP() << "gpsbabel is not installed";
    const char table[] = "No,Latitude,Longitude,Altitude,Heartrate,Cadence,Power,Temperature,Date,Time\n"
                         "1,50.0800000,14.4200000,200.0,120,85,250,21.5,2024/05/01,06:00:00\n"
                         "2,50.0801000,14.4201000,201.0,121,86,251,-3.5,2024/05/01,06:00:10\n"
                         "3,50.0802000,14.4202000,202.0,122,,,,2024/05/01,06:00:20\n";
    struct Case {
        const char *format;
        const char *file;
        double cadencePerCycle;
        bool power, temperature, lap;
    };
    const Case cases[] = {
        {"gtrnctr,course=0,sport=Running", "a.tcx", 2, true, false, true},
        {"gtrnctr,course=0,sport=Biking", "b.tcx", 1, true, false, true},
        {"gpx,garminextensions", "c.gpx", 2, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        TempDir dir;
        testsupport::writeFile(dir.file(QStringLiteral("table.csv")), table);
        ASSERT_NO_FATAL_FAILURE(
            gpsbabel(dir.path(), {"-i", "unicsv", "-f", "table.csv", "-x", "transform,trk=wpt,del", "-o",
                                  c.format, "-F", c.file}));
        TrackStore store(dir.file(QStringLiteral("behy.cds")));
        const formats::FileImportResult r = importInto(store, dir.file(QString::fromLatin1(c.file)));
        ASSERT_FALSE(r.failed) << r.reason.toStdString();
        ASSERT_EQ(store.runCount(), 1);
        ASSERT_EQ(store.points(1).size(), 3u);
        const std::vector<PointExtras> e = store.pointExtras(1);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_DOUBLE_EQ(e[0].cadence, 85 * c.cadencePerCycle);
        EXPECT_DOUBLE_EQ(e[1].cadence, 86 * c.cadencePerCycle);
        EXPECT_PRED2(sameValue, e[0].power, c.power ? 250 : kNoValue);
        EXPECT_PRED2(sameValue, e[1].power, c.power ? 251 : kNoValue);
        EXPECT_PRED2(sameValue, e[0].temperature, c.temperature ? 21.5 : kNoValue);
        EXPECT_PRED2(sameValue, e[1].temperature, c.temperature ? -3.5 : kNoValue);
        EXPECT_EQ(store.points(1)[0].hr, 120);
        const std::vector<Lap> laps = store.laps(1);
        if (c.lap) {
            ASSERT_EQ(laps.size(), 1u);
            EXPECT_EQ(laps[0].startMs, store.points(1)[0].instantMs());
            EXPECT_EQ(laps[0].durationMs, 20000);
            EXPECT_GT(laps[0].distanceM, 20);
            EXPECT_EQ(laps[0].trigger, LapTrigger::Manual);
        } else {
            EXPECT_TRUE(laps.empty());
        }
    }
}

} // namespace
