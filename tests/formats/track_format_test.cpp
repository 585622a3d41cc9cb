// GPX and TCX export: the bytes of a short run, the structure other programs rely on, a read
// back with gpsbabel, and failures that must not leave half a file.
#include "base/app_error.h"
#include "export_fixtures.h"
#include "formats/gpx_format.h"
#include "formats/tcx_format.h"
#include "formats/track_format.h"
#include "formats/utc_text.h"
#include "golden.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::TempDir;

namespace
{

// Runs the same two steps as a real export, resolving the run numbers and then writing them, but
// into memory, so tests can look at the bytes. The order of `runs` is kept in the output. The last
// argument only names the target in error texts, as the x.out test below shows.
QByteArray exportToBytes(const QString &db, const QList<qint32> &runs, const TrackFormat &format)
{
    TrackStore store(db, TrackStore::Mode::ReadOnly);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    writeRuns(store, runsToExport(store, runs), format, buf, QStringLiteral("buffer"));
    return buf.data();
}

} // namespace

TEST(TrackExporter, ShortRunMatchesGoldenFiles)
{
    TempDir dir;
    const QString db = dir.file("behy.cds");
    exporttest::fillShortRuns(db);
    testsupport::expectGolden(QStringLiteral("export.midnight.gpx"), exportToBytes(db, {1}, gpxFormat()));
    testsupport::expectGolden(QStringLiteral("export.midnight.tcx"), exportToBytes(db, {1}, tcxFormat()));
}

// Walks the file once with a stream reader, keeping the names of the open elements in `path`, and
// collects names, orders and values that are compared only after the walk. Golden bytes would also
// catch a change here, but these checks say which rule of the format was broken.
TEST(TrackExporter, GpxStructure)
{
    TempDir dir;
    const QString db = dir.file("behy.cds");
    exporttest::fillShortRuns(db);
    const QString gpxNs = QStringLiteral("http://www.topografix.com/GPX/1/1");
    const QString tpxNs = QStringLiteral("http://www.garmin.com/xmlschemas/TrackPointExtension/v1");
    // Run 2 is asked for before run 1, so an export that sorted by run number would give the names
    // the wrong way round.
    QXmlStreamReader xml(exportToBytes(db, {2, 1}, gpxFormat()));
    QStringList trkChildren, names, descs, firstPointChildren;
    QList<int> heartRates;
    int points = 0;
    // Holds the open elements from the root down, without the current one. Elements read whole
    // with readElementText() are not left in it, because that call also consumes their end tag and
    // the branch for end elements never sees it.
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (path.isEmpty()) {
                EXPECT_EQ(xml.name(), QLatin1String("gpx"));
                EXPECT_EQ(xml.namespaceUri(), gpxNs);
                EXPECT_EQ(xml.attributes().value("version"), QLatin1String("1.1"));
            }
            const QString name = xml.name().toString();
            // With gpx and trk open the size is 2, so only direct children of a track count. This
            // has to come before the branches for name and desc, which leave the loop early and
            // would otherwise be missing from the list.
            if (path.size() == 2 && path.last() == "trk")
                trkChildren << name;
            if (name == "trkpt") {
                ++points;
                EXPECT_FALSE(xml.attributes().value("lat").isEmpty());
                EXPECT_FALSE(xml.attributes().value("lon").isEmpty());
            }
            // The open path is gpx, trk, trkseg, trkpt, hence 4. Deeper elements, such as those
            // inside extensions, are not recorded.
            if (path.size() == 4 && path.last() == "trkpt" && points == 1)
                firstPointChildren << name;
            if (name == "hr") {
                EXPECT_EQ(xml.namespaceUri(), tpxNs);
                EXPECT_EQ(path.last(), QLatin1String("TrackPointExtension"));
                path << name;
                heartRates << xml.readElementText().toInt();
                // Undoes the push above by hand, since readElementText() has already passed the
                // end tag of hr. Without it every later depth check would be off by one.
                path.removeLast();
                continue;
            }
            // The parent is checked because GPX allows a name in other places too, for example in
            // the metadata. The root is gpx, so the left side is false while `path` is still empty
            // and last() is not called.
            if (name == "name" && path.last() == "trk") {
                names << xml.readElementText();
                continue;
            }
            if (name == "desc") {
                descs << xml.readElementText();
                continue;
            }
            path << name;
        } else if (xml.isEndElement()) {
            path.removeLast();
        }
    }
    // The loop also ends on malformed XML, with the lists only partly filled, so this comes before
    // the comparisons and stops the test.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Runs in the order asked for; a run without a comment has no desc.
    EXPECT_EQ(names, QStringList({QStringLiteral("Záznam č. 2"), QStringLiteral("Záznam č. 1")}));
    EXPECT_EQ(descs, QStringList({QStringLiteral("Noční <okruh> & \"zpět\"")}));
    // GPX fixes the order of a track's children.
    EXPECT_EQ(trkChildren, QStringList({"name", "number", "trkseg", "name", "desc", "number", "trkseg"}));
    EXPECT_EQ(firstPointChildren, QStringList({"ele", "time"})); // run 2's point has no heart rate
    // Four points of run 1 and one of run 2. One point of run 1 and the one of run 2 have no heart
    // rate, which leaves the three values below.
    EXPECT_EQ(points, 5);
    EXPECT_EQ(heartRates, QList<int>({142, 151, 149}));
}

TEST(TrackExporter, TcxStructure)
{
    TempDir dir;
    const QString db = dir.file("behy.cds");
    exporttest::fillShortRuns(db);
    const QString tcxNs = QStringLiteral("http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2");
    QXmlStreamReader xml(exportToBytes(db, {1, 2}, tcxFormat()));
    QList<QStringList> lapChildren, activityChildren;
    QStringList path, ids, sports, trackpointChildren;
    QStringList distances;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Holds for each element, root included: one written without the schema's namespace
            // fails here and is named in the message.
            EXPECT_EQ(xml.namespaceUri(), tcxNs) << xml.name().toString().toStdString();
            const QString name = xml.name().toString();
            if (name == "Activity") {
                sports << xml.attributes().value("Sport").toString();
                // Opens a fresh list per activity, before any child is seen, so last() below
                // always has a list to add to. Laps are handled the same way.
                activityChildren.append(QStringList());
            }
            if (name == "Lap")
                lapChildren.append(QStringList());
            if (!path.isEmpty() && path.last() == "Activity")
                activityChildren.last() << name;
            if (!path.isEmpty() && path.last() == "Lap")
                lapChildren.last() << name;
            // Five is the number of children of the first point, which has a heart rate, so the
            // list stops there and describes that point alone.
            if (!path.isEmpty() && path.last() == "Trackpoint" && trackpointChildren.size() < 5)
                trackpointChildren << name;
            if (name == "Id") {
                ids << xml.readElementText();
                continue;
            }
            // These go into one flat list in document order. Value stands both in the lap's two
            // heart rates and in each point's own, so what an entry means follows from its
            // position.
            if (name == "DistanceMeters" || name == "TotalTimeSeconds" || name == "MaximumSpeed" ||
                name == "Value") {
                distances << name + '=' + xml.readElementText();
                continue;
            }
            path << name;
        } else if (xml.isEndElement()) {
            path.removeLast();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(sports, QStringList({"Running", "Running"}));
    EXPECT_EQ(ids, QStringList({"2024-05-01T21:58:00Z", "2024-01-15T11:00:00Z"}));
    // Notes comes after the laps, and only run 1 has a comment to put there.
    EXPECT_EQ(activityChildren[0], QStringList({"Id", "Lap", "Notes"}));
    EXPECT_EQ(activityChildren[1], QStringList({"Id", "Lap"}));
    EXPECT_EQ(lapChildren[0], QStringList({"TotalTimeSeconds", "DistanceMeters", "MaximumSpeed", "Calories",
                                           "AverageHeartRateBpm", "MaximumHeartRateBpm", "Intensity",
                                           "TriggerMethod", "Track"}));
    // Without any heart rate the two figures are left out.
    EXPECT_EQ(lapChildren[1], QStringList({"TotalTimeSeconds", "DistanceMeters", "MaximumSpeed", "Calories",
                                           "Intensity", "TriggerMethod", "Track"}));
    EXPECT_EQ(trackpointChildren,
              QStringList({"Time", "Position", "AltitudeMeters", "DistanceMeters", "HeartRateBpm"}));
    // The lap: 3 min 15 s, the route length the run list shows in metres,
    // 11 km/h as m/s, the mean of the recorded heart rates and their maximum.
    // Then the cumulative distance of each point, ending at the unrounded sum.
    TrackStore store(db, TrackStore::Mode::ReadOnly);
    // The same figure is checked twice: rounded to whole metres in the lap, and with two decimals
    // at the last point.
    const double routeM = store.run(1)->routeKm * 1000.0;
    ASSERT_GE(distances.size(), 6);
    EXPECT_EQ(distances.mid(0, 5),
              QStringList({"TotalTimeSeconds=195", "DistanceMeters=" + QString::number(qRound64(routeM)),
                           "MaximumSpeed=3.0555555555555554", "Value=147", "Value=151"}));
    // Entries 0 to 4 belong to the lap. Then come 5 and 6 for point 1 (distance, heart rate), 7
    // for point 2 (distance only), 8 and 9 for point 3, 10 and 11 for point 4. Run 2's lap starts
    // at 12 with its time, so its distance is 13.
    EXPECT_EQ(distances[5], QStringLiteral("DistanceMeters=0.00"));
    // Points 2 to 4 (point 2 without heart rate) and run 2's lap.
    EXPECT_EQ(distances[10], QStringLiteral("DistanceMeters=") + QString::number(routeM, 'f', 2));
    EXPECT_EQ(distances[13], QStringLiteral("DistanceMeters=0"));
}

TEST(TrackExporter, GpsbabelReadsBackEveryPoint)
{
    ASSERT_TRUE(exporttest::haveGpsbabel()) << "gpsbabel is needed (scripts/ installs it)";
    TempDir dir;
    const QString db = dir.file("behy.cds");
    // Three runs across both summer-time changes, with every seventh point
    // without heart rate.
    std::vector<TrackPoint> pts;
    // Each run lasts 149 steps of 10 s, that is 24 min 50 s. The third therefore goes from 23:50
    // to 00:14:50 and crosses both midnight and the new year.
    const QDateTime starts[] = {QDateTime(QDate(2024, 3, 31), QTime(1, 40)),
                                QDateTime(QDate(2024, 10, 27), QTime(3, 40)),
                                QDateTime(QDate(2024, 12, 31), QTime(23, 50))};
    qint32 id = 0;
    for (int run = 0; run < 3; ++run) {
        for (int i = 0; i < 150; ++i) {
            const QDateTime at = starts[run].addSecs(10 * i);
            ++id;
            // Neighbouring points differ by 0.000137° and runs by a whole degree of latitude, far
            // more than the tolerance below, so a lost or swapped point shows. Heart rate 0 stands
            // for none and is expected back as 0.
            pts.push_back(testsupport::trackPoint(
                id, run + 1, at.date(), at.time(), 49.1 + i * 0.000137 + run, 16.5 - i * 0.000211,
                200 + (i % 30) * 0.5, 8 + (i % 5), i % 7 == 0 ? 0 : 120 + i % 60));
        }
    }
    {
        // The block ends the writing store before the file is opened again for reading.
        TrackStore s(db);
        s.appendPoints(pts);
    }
    struct Case {
        const TrackFormat *format;
        const char *type;
        const char *file;
    } cases[] = {{&gpxFormat(), "gpx", "out.gpx"}, {&tcxFormat(), "gtrnctr", "out.tcx"}};
    for (const Case &c : cases) {
        const QString file = dir.file(c.file);
        {
            TrackStore store(db, TrackStore::Mode::ReadOnly);
            exportRunsToFile(store, {1, 2, 3}, *c.format, file);
        }
        QString error;
        const auto back = exporttest::readWithGpsbabel(c.type, file, &error);
        ASSERT_TRUE(error.isEmpty()) << c.type << ": " << error.toStdString();
        ASSERT_EQ(back.size(), pts.size()) << c.type;
        for (size_t i = 0; i < pts.size(); ++i) {
            const TrackPoint &p = pts[i];
            // Half a unit of the sixth decimal place, roughly 5 cm of latitude, so coordinates
            // have to survive to about six decimals.
            EXPECT_NEAR(back[i].lat, p.lat, 5e-7) << c.type << " point " << i;
            EXPECT_NEAR(back[i].lon, p.lon, 5e-7) << c.type << " point " << i;
            EXPECT_NEAR(back[i].alt, p.alt, 0.05) << c.type << " point " << i;
            EXPECT_EQ(back[i].heartRate, p.hr) << c.type << " point " << i;
            EXPECT_EQ(back[i].utc, utctext::text(utctext::epochMs(p.instantMs())))
                << c.type << " point " << i;
        }
    }
}

TEST(TrackExporter, UnwritableTargetsFailWithTheReasonAndLeaveNoFile)
{
    TempDir dir;
    const QString db = dir.file("behy.cds");
    exporttest::fillShortRuns(db);
    testsupport::writeFile(dir.file("plain"), "x");
    QDir(dir.path()).mkdir("locked");
    // Reading and entering stay allowed but creating a file does not, so the failure comes from
    // the folder's permissions and not from a missing path.
    QFile::setPermissions(dir.file("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Case {
        QString path;
        bool onlyWithoutRoot; // root writes into any folder
    } cases[] = {{dir.file("missing/out.gpx"), false},
                 {dir.file("plain/out.gpx"), false},
                 {dir.file("locked/out.gpx"), true}};
    TrackStore store(db, TrackStore::Mode::ReadOnly);
    for (const Case &c : cases) {
        if (c.onlyWithoutRoot && geteuid() == 0)
            continue;
        try {
            exportRunsToFile(store, {1}, gpxFormat(), c.path);
            ADD_FAILURE() << "no error for " << c.path.toStdString();
        } catch (const AppError &e) {
            EXPECT_TRUE(e.userText().contains(c.path)) << e.userText().toStdString();
            // The text must be clearly longer than the path alone; a message that only named the
            // file would not pass.
            EXPECT_GT(e.userText().size(), c.path.size() + 20) << "a reason: " << e.userText().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
    // Deleting anything inside the folder needs write permission on it, so it is given back before
    // the test ends.
    QFile::setPermissions(dir.file("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Checks the whole folder, hidden entries included, because a partly written file could have
    // been left under another name than the target's.
    EXPECT_EQ(QDir(dir.file("locked")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

TEST(TrackExporter, UnknownRunIsRefusedBeforeTheFileIsTouched)
{
    TempDir dir;
    const QString db = dir.file("behy.cds");
    exporttest::fillShortRuns(db);
    const QString out = dir.file("old.gpx");
    testsupport::writeFile(out, "previous export");
    TrackStore store(db, TrackStore::Mode::ReadOnly);
    try {
        // Run 1 exists and run 7 does not, so the whole list has to be checked before the output
        // is opened. A writer that failed only on reaching run 7 would already have replaced the
        // old export.
        exportRunsToFile(store, {1, 7}, tcxFormat(), out);
        ADD_FAILURE() << "run 7 does not exist";
    } catch (const AppError &e) {
        EXPECT_EQ(e.userText(), QStringLiteral("Běh číslo 7 v souboru %1 není.").arg(store.path()));
    }
    EXPECT_EQ(testsupport::readFile(out), QByteArray("previous export"));
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // Drops the database and anything beside it that shares its name, so that only traces of the
    // export remain to be compared.
    left.removeIf([](const QString &n) { return n.startsWith(QLatin1String("behy.cds")); });
    EXPECT_EQ(left, QStringList({"old.gpx"}));
}

namespace
{
// Takes `room` bytes and then fails, like a disk that fills up.
class FillingDevice : public QIODevice
{
  public:
    explicit FillingDevice(qint64 room) : m_room(room) {}
    QByteArray written;

  protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        // A chunk is taken whole or not at all: with 590 of 600 bytes used, 10 more fit and 11 are
        // refused. A smaller chunk may still succeed after a refusal, so a writer that looked only
        // at its last write could miss the failure.
        if (written.size() + len > m_room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        written.append(data, len);
        return len;
    }

  private:
    // The total allowed, not what is left; the space used is read from the size of `written`.
    qint64 m_room;
};
} // namespace

TEST(TrackExporter, FailedWriteIsAnErrorWithTheReason)
{
    TempDir dir;
    const QString db = dir.file("behy.cds");
    exporttest::fillShortRuns(db);
    TrackStore store(db, TrackStore::Mode::ReadOnly);
    // A braced list needs one element type, so both pointers are cast to the common base.
    for (const TrackFormat *f :
         {static_cast<const TrackFormat *>(&gpxFormat()), static_cast<const TrackFormat *>(&tcxFormat())}) {
        // Must stay smaller than the export of the two runs in either format, otherwise nothing
        // fails and the test reports that.
        FillingDevice dev(600);
        dev.open(QIODevice::WriteOnly);
        try {
            writeRuns(store, runsToExport(store, {1, 2}), *f, dev, QStringLiteral("x.out"));
            ADD_FAILURE() << "a full device went unnoticed";
        } catch (const AppError &e) {
            EXPECT_EQ(e.userText(),
                      QStringLiteral("Do souboru x.out se nepodařilo zapsat: No space left on device"));
        }
    }
}

TEST(TrackExporter, RunsTwiceNamedAreWrittenOnce)
{
    TempDir dir;
    const QString db = dir.file("behy.cds");
    exporttest::fillShortRuns(db);
    TrackStore store(db, TrackStore::Mode::ReadOnly);
    // A repeated run keeps the place of its first mention: 2, 1, 2 gives 2, 1. Sorting, or keeping
    // the last mention, would give 1, 2 and fail below.
    const std::vector<RunSummary> runs = runsToExport(store, {2, 1, 2});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].run, 2);
    EXPECT_EQ(runs[1].run, 1);
}
