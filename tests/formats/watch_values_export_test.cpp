// Export of what a watch recorded: TCX laps from the watch's laps with
// their points, cadence as the schema counts it for the sport, power, and
// GPX's TrackPointExtension and power extension; other programs still read
// the files.
#include "export_fixtures.h"
#include "formats/gpx_format.h"
#include "formats/tcx_format.h"
#include "formats/track_format.h"
#include "formats/utc_text.h"
#include "store/local_offsets.h"
#include "store/track_store.h"
#include "store/watch_data.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using testsupport::TempDir;

namespace
{

// One element of a written file: where it is (local names from the root),
// its namespace, its attributes' text and its own text.
struct Element {
    QString path;
    QString ns;
    QXmlStreamAttributes attributes;
    QString text;
};

std::vector<Element> elements(const QByteArray &xmlText, QString *error)
{
    QXmlStreamReader xml(xmlText);
    std::vector<Element> out;
    std::vector<size_t> open;
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path << xml.name().toString();
            open.push_back(out.size());
            out.push_back({path.join(QLatin1Char('/')), xml.namespaceUri().toString(), xml.attributes(), {}});
        } else if (xml.isCharacters() && !xml.isWhitespace() && !open.empty()) {
            out[open.back()].text += xml.text();
        } else if (xml.isEndElement()) {
            path.removeLast();
            open.pop_back();
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return out;
}

// The texts of the elements whose path ends with `tail`.
QStringList texts(const std::vector<Element> &all, const QString &tail)
{
    QStringList out;
    for (const Element &e : all)
        if (e.path.endsWith(tail))
            out << e.text;
    return out;
}

QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s));
}

// Run 1, a run in Prague of 8 points 10 s apart, with four laps: the first
// begins after the first point, the second holds one point, the fourth lies
// past the last point. Run 2, a ride of 2 points.
void fillWatchRuns(const QString &path)
{
    TrackStore s(path);
    LocalOffsets prague(QTimeZone("Europe/Prague"));
    std::vector<TrackPoint> points;
    for (int i = 0; i < 8; ++i) {
        const QDateTime t = at(8, 0, 0).addSecs(10 * i);
        points.push_back(testsupport::trackPoint(i + 1, 1, t.date(), t.time(), 49.2 + i * 1e-4, 16.6, 250, 10,
                                                 i == 1 ? 0 : 140 + i));
    }
    for (int i = 0; i < 2; ++i) {
        const QDateTime t = at(9, 0, 0).addSecs(10 * i);
        points.push_back(
            testsupport::trackPoint(9 + i, 2, t.date(), t.time(), 49.3 + i * 3e-4, 16.6, 250, 25, 0));
    }
    for (TrackPoint &p : points)
        p.utcOffsetS = prague.next(p.run, p.date, p.time);
    TrackStore::Batch batch(s);
    s.appendPoints(points);
    s.setSportOfNewRun(2, Sport::Cycling);
    const std::vector<PointExtras> extras = {{1, 170, 300, 20.5},          {3, 171, kNoValue, kNoValue},
                                             {4, kNoValue, 280, kNoValue}, {5, kNoValue, kNoValue, -2},
                                             {9, 90, 200, kNoValue},       {10, 91.4, 1e6, kNoValue}};
    s.putPointExtras(extras);
    const auto instant = [&](int point, int plusS) {
        return points[size_t(point - 1)].instantMs() + plusS * 1000;
    };
    const std::vector<Lap> laps = {{instant(2, 0), 30000, 400, LapTrigger::Manual},
                                   {instant(5, 0), 1000, kNoValue, LapTrigger::SessionEnd},
                                   {instant(5, 1), 29000, 300, LapTrigger::Position},
                                   {instant(8, 100), 5000, 20, LapTrigger::HeartRate}};
    s.putLaps(1, laps);
    batch.commit();
}

QByteArray exported(const QString &db, const TrackFormat &format)
{
    TrackStore store(db, TrackStore::Mode::ReadOnly);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    writeRuns(store, runsToExport(store, {1, 2}), format, buf, QStringLiteral("buffer"));
    return buf.data();
}

const QString kActivityExtension = QStringLiteral("http://www.garmin.com/xmlschemas/ActivityExtension/v2");

TEST(WatchValuesExport, TcxHasALapPerWatchLapWithItsPointsAndCadenceAsTheSportCountsIt)
{
    TempDir dir;
    const QString db = dir.file("behy.cds");
    fillWatchRuns(db);
    QString error;
    const std::vector<Element> all = elements(exported(db, tcxFormat()), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    QStringList sports, starts, triggers, lapDistances, lapTimes;
    QList<int> pointsPerLap;
    QList<QStringList> lapChildren;
    for (const Element &e : all) {
        if (e.path.endsWith(QLatin1String("/Activity")))
            sports << e.attributes.value("Sport").toString();
        if (e.path.endsWith(QLatin1String("/Lap"))) {
            starts << e.attributes.value("StartTime").toString();
            pointsPerLap << 0;
            lapChildren << QStringList();
        }
        if (e.path.endsWith(QLatin1String("/Lap/Track/Trackpoint")))
            ++pointsPerLap.last();
        const qsizetype lapAt = e.path.lastIndexOf(QLatin1String("/Lap/"));
        if (lapAt >= 0 && e.path.indexOf(QLatin1Char('/'), lapAt + 5) < 0)
            lapChildren.last() << e.path.mid(lapAt + 5);
    }
    EXPECT_EQ(sports, QStringList({"Running", "Biking"}));
    // Summer time in Prague: 08:00:10 is 06:00:10 UTC.
    EXPECT_EQ(starts, QStringList({"2024-05-01T06:00:10Z", "2024-05-01T06:00:40Z", "2024-05-01T06:00:41Z",
                                   "2024-05-01T06:02:50Z", "2024-05-01T07:00:00Z"}));
    // The first point, before the first lap, goes with it; the lap past the
    // last point has no Track.
    EXPECT_EQ(pointsPerLap, QList<int>({4, 1, 3, 0, 2}));
    EXPECT_EQ(lapChildren[0], QStringList({"TotalTimeSeconds", "DistanceMeters", "MaximumSpeed", "Calories",
                                           "AverageHeartRateBpm", "MaximumHeartRateBpm", "Intensity",
                                           "TriggerMethod", "Track"}));
    EXPECT_EQ(lapChildren[3], QStringList({"TotalTimeSeconds", "DistanceMeters", "MaximumSpeed", "Calories",
                                           "Intensity", "TriggerMethod"}));
    EXPECT_EQ(texts(all, "/Lap/TriggerMethod"),
              QStringList({"Manual", "Manual", "Location", "HeartRate", "Manual"}));
    EXPECT_EQ(texts(all, "/Lap/TotalTimeSeconds"), QStringList({"30", "1", "29", "5", "10"}));
    // A lap the watch did not measure has its points' route, each leg going
    // with the lap of the point it starts from: here point 5 to point 6,
    // 1e-4° of latitude.
    const QStringList distances = texts(all, "/Lap/DistanceMeters");
    ASSERT_EQ(distances.size(), 5);
    EXPECT_EQ(distances[0], QStringLiteral("400"));
    EXPECT_NEAR(distances[1].toDouble(), 11.12, 0.01);
    EXPECT_EQ(distances.mid(2, 2), QStringList({"300", "20"}));
    // The lap's heart rates are its points': 140 (point 1), none, 142, 143.
    EXPECT_EQ(texts(all, "/Lap/AverageHeartRateBpm/Value").first(), QStringLiteral("142"));
    EXPECT_EQ(texts(all, "/Lap/MaximumHeartRateBpm/Value").first(), QStringLiteral("143"));

    // Strides on foot (half steps rounded), revolutions on a bike; power
    // in the extension; a value out of the schema's range left out.
    EXPECT_EQ(texts(all, "/TPX/RunCadence"), QStringList({"85", "86"}));
    EXPECT_EQ(texts(all, "/Trackpoint/Cadence"), QStringList({"90", "91"}));
    EXPECT_EQ(texts(all, "/TPX/Watts"), QStringList({"300", "280", "200"}));
    QStringList firstPoint;
    for (const Element &e : all) {
        if (e.path.endsWith(QLatin1String("/TPX"))) {
            EXPECT_EQ(e.ns, kActivityExtension);
        }
        const qsizetype tp = e.path.indexOf(QLatin1String("/Trackpoint/"));
        if (tp >= 0 && firstPoint.size() < 8 && e.path.count(QLatin1Char('/')) == 6)
            firstPoint << e.path.mid(tp + 12);
    }
    EXPECT_EQ(firstPoint, QStringList({"Time", "Position", "AltitudeMeters", "DistanceMeters", "HeartRateBpm",
                                       "Extensions", "Time", "Position"}));
}

TEST(WatchValuesExport, GpxHasCadenceTemperatureAndPowerInTheirExtensions)
{
    TempDir dir;
    const QString db = dir.file("behy.cds");
    fillWatchRuns(db);
    QString error;
    const std::vector<Element> all = elements(exported(db, gpxFormat()), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString tpx = QStringLiteral("http://www.garmin.com/xmlschemas/TrackPointExtension/v1");
    const QString pwr = QStringLiteral("http://www.garmin.com/xmlschemas/PowerExtension/v1");
    QStringList trkChildren, firstExtension;
    int point = 0;
    for (const Element &e : all) {
        if (e.path.count(QLatin1Char('/')) == 2 && e.path.startsWith(QLatin1String("gpx/trk/")))
            trkChildren << e.path.mid(8);
        if (e.path.endsWith(QLatin1String("/trkpt")))
            ++point;
        if (e.path.contains(QLatin1String("/TrackPointExtension"))) {
            EXPECT_EQ(e.ns, tpx) << e.path.toStdString();
        }
        if (e.path.endsWith(QLatin1String("/PowerInWatts"))) {
            EXPECT_EQ(e.ns, pwr);
        }
        if (point == 1 && e.path.contains(QLatin1String("/extensions/")))
            firstExtension << e.path.mid(e.path.indexOf(QLatin1String("/extensions/")) + 12);
    }
    // A ride says so; a run, as a track that names no sport reads, does not.
    EXPECT_EQ(trkChildren, QStringList({"name", "number", "trkseg", "name", "number", "type", "trkseg"}));
    EXPECT_EQ(texts(all, "/trk/type"), QStringList({"cycling"}));
    // The extension schema's order: atemp, hr, cad; power beside it.
    EXPECT_EQ(firstExtension,
              QStringList({"TrackPointExtension", "TrackPointExtension/atemp", "TrackPointExtension/hr",
                           "TrackPointExtension/cad", "PowerInWatts"}));
    EXPECT_EQ(texts(all, "/atemp"), QStringList({"20.5", "-2"}));
    EXPECT_EQ(texts(all, "/cad"), QStringList({"85", "86", "90", "91"}));
    EXPECT_EQ(texts(all, "/PowerInWatts"), QStringList({"300", "280", "200"}));
    EXPECT_EQ(texts(all, "/hr").size(), 7); // run 1 but its second point
}

// gpsbabel reads every point of both files, the TCX with its several laps
// and the laps without points among them.
TEST(WatchValuesExport, GpsbabelReadsEveryPointBack)
{
    ASSERT_TRUE(exporttest::haveGpsbabel()) << "gpsbabel is needed (scripts/ installs it)";
    TempDir dir;
    const QString db = dir.file("behy.cds");
    fillWatchRuns(db);
    TrackStore store(db, TrackStore::Mode::ReadOnly);
    using Case = std::pair<const TrackFormat *, const char *>;
    for (const auto &[format, type] : {Case(&gpxFormat(), "gpx"), Case(&tcxFormat(), "gtrnctr")}) {
        SCOPED_TRACE(type);
        const QString file = dir.file(QStringLiteral("out.") + format->suffix());
        exportRunsToFile(store, {1, 2}, *format, file);
        QString error;
        const auto back = exporttest::readWithGpsbabel(QString::fromLatin1(type), file, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(back.size(), 10u);
        std::vector<TrackPoint> points = store.points(1);
        for (const TrackPoint &p : store.points(2))
            points.push_back(p);
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(back[i].lat, points[i].lat, 5e-7) << i;
            EXPECT_EQ(back[i].utc, utctext::text(utctext::epochMs(points[i].instantMs()))) << i;
        }
    }
}

} // namespace
