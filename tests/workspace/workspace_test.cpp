// The operations both front ends share: what they announce, what they refuse,
// and that looking never writes.
#include "damaged_file.h"
#include "example_block.h"
#include "run_fixtures.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "workspace/workspace.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::trackPoint;

namespace
{

// What a workspace announced, as whoever shows the runs hears it.
struct Notices {
    explicit Notices(Workspace &ws)
    {
        QObject::connect(&ws, &Workspace::runsChanged, [this](const QList<qint32> &r) { runs += r; });
        QObject::connect(&ws, &Workspace::zoneSetsChanged, [this] { ++zoneSets; });
    }
    QList<qint32> runs;
    int zoneSets = 0;
};

ZoneSet hrMaxSet(const QDate &from)
{
    ZoneSet set;
    set.validFrom = from;
    set.method = ZoneMethod::HrMax;
    set.maxBpm = 190;
    return zones::withBounds(set);
}

} // namespace

// Every write says what it changed; a write that changes nothing says nothing.
TEST(Workspace, EveryWriteAnnouncesWhatItChanged)
{
    TempDir dir;
    Workspace ws(dir.file("behy.cds"), Workspace::Access::Write);
    Notices heard(ws);

    ws.storePoints({trackPoint(1, 1, QDate(2024, 5, 1), QTime(7, 0), 49, 16),
                    trackPoint(2, 2, QDate(2024, 5, 2), QTime(7, 0), 49, 16)});
    EXPECT_EQ(heard.runs, (QList<qint32>{1, 2}));
    heard.runs.clear();

    ws.storeDownloadedBlock(testsupport::kExampleBlock);
    EXPECT_EQ(heard.runs, (QList<qint32>{3}));
    heard.runs.clear();

    EXPECT_TRUE(ws.setComment(2, QStringLiteral("kopce")));
    EXPECT_EQ(heard.runs, (QList<qint32>{2}));
    heard.runs.clear();
    EXPECT_FALSE(ws.setComment(9, QStringLiteral("nikde")));
    EXPECT_TRUE(heard.runs.isEmpty());

    ws.putZoneSet(hrMaxSet(QDate(2024, 1, 1)));
    EXPECT_EQ(heard.zoneSets, 1);
    EXPECT_TRUE(ws.removeZoneSet(QDate(2024, 1, 1)));
    EXPECT_FALSE(ws.removeZoneSet(QDate(2024, 1, 1)));
    EXPECT_EQ(heard.zoneSets, 2);
    EXPECT_TRUE(heard.runs.isEmpty());
}

// A damaged file is refused by every write before anything is stored, and a
// reader's workspace refuses to write at all.
TEST(Workspace, WritesAreRefusedOnADamagedFileAndByAReader)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    const QByteArray damaged = testsupport::writeDamagedFile(path);
    ASSERT_FALSE(damaged.isEmpty());
    {
        Workspace ws(path, Workspace::Access::Write);
        Notices heard(ws);
        EXPECT_THROW(ws.setComment(1, QStringLiteral("x")), StoreError);
        EXPECT_FALSE(ws.writable());
        EXPECT_THROW(ws.storeDownloadedBlock(testsupport::kExampleBlock), StoreError);
        EXPECT_THROW(ws.putZoneSet(hrMaxSet(QDate(2024, 1, 1))), StoreError);
        EXPECT_TRUE(heard.runs.isEmpty());
        EXPECT_EQ(heard.zoneSets, 0);
    }
    EXPECT_EQ(readFile(path), damaged);
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));

    TempDir other;
    {
        Workspace writer(other.file("behy.cds"), Workspace::Access::Write);
        writer.storePoints({trackPoint(1, 1, QDate(2024, 5, 1), QTime(7, 0), 49, 16)});
    }
    Workspace reader(other.file("behy.cds"), Workspace::Access::Read);
    EXPECT_THROW(reader.setComment(1, QStringLiteral("x")), StoreError);
    EXPECT_EQ(reader.store().run(1)->comment, QString());
}

// A command's file that nothing was stored in is gone with the command; one
// that got anything, zone sets alone included, stays.
TEST(Workspace, NewFileOfACommandStaysOnlyWithSomethingInIt)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    {
        Workspace ws(path, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
        EXPECT_FALSE(ws.setComment(1, QStringLiteral("x")));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    {
        Workspace ws(path, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
        ws.putZoneSet(hrMaxSet(QDate(2024, 1, 1)));
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(Workspace(path, Workspace::Access::Read).store().zoneSets().size(), 1u);
    {
        // The window keeps the file it starts with.
        TempDir window;
        {
            Workspace ws(window.file("behy.cds"), Workspace::Access::Write);
        }
        EXPECT_TRUE(QFileInfo::exists(window.file("behy.cds")));
    }
}

// Figures the file lacks are measured for a reader and kept with the next
// write, except for a run that write changed, which has new ones already.
TEST(Workspace, MeasuredFiguresAreKeptWithTheNextWrite)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    {
        TrackStore s(path); // stores no figures
        s.appendPoints(testsupport::overviewHistory());
    }
    const QByteArray before = readFile(path);
    Workspace ws(path, Workspace::Access::Write);
    const std::vector<training::RunFigures> measured = ws.runFigures();
    ASSERT_GE(measured.size(), 3u);
    EXPECT_EQ(readFile(path), before);

    const qint32 last = measured.back().run;
    const std::vector<TrackPoint> lastPoints = ws.store().points(last);
    TrackPoint more = lastPoints.back();
    more.id = qint32(ws.store().numberingBase().lastId + 1);
    more.time = more.time.addSecs(10);
    more.lat += 0.001;
    ws.storePoints({more});

    for (const TrackStore::RunWithFigures &r : ws.store().runsWithFigures()) {
        const std::optional<training::RunFigures> kept = training::unpack(r.figures, r.summary);
        ASSERT_TRUE(kept) << "run " << r.summary.run;
        if (r.summary.run == last)
            EXPECT_EQ(kept->pointCount, qint64(lastPoints.size()) + 1);
        else
            EXPECT_EQ(*kept, measured[size_t(r.summary.run - measured.front().run)]);
    }
}

// A change of sport measures its runs again for the new sport: figures a
// reader measured before, for the old one, are not kept over them.
TEST(Workspace, SportChangeKeepsTheNewSportsFigures)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    {
        TrackStore s(path); // stores no figures
        s.appendPoints(testsupport::overviewHistory());
    }
    Workspace ws(path, Workspace::Access::Write);
    ASSERT_EQ(ws.runFigures().size(), 3u);
    ASSERT_TRUE(ws.setSport({2}, Sport::Walking));
    for (const TrackStore::RunWithFigures &r : ws.store().runsWithFigures()) {
        const std::optional<training::RunFigures> kept = training::unpack(r.figures, r.summary);
        ASSERT_TRUE(kept) << "run " << r.summary.run;
        EXPECT_EQ(*kept, training::runFigures(ws.store().points(r.summary.run), r.summary.sport));
    }
    EXPECT_EQ(ws.store().run(2)->sport, Sport::Walking);
}

// The route as the map and morvika-cli map draw it: the run's coordinates in
// order, with colours for each point; a run without points is the error
// every reader of one run gives.
TEST(Workspace, RouteOfARun)
{
    TempDir dir;
    Workspace ws(dir.file("behy.cds"), Workspace::Access::Write);
    ws.storePoints({trackPoint(1, 1, QDate(2024, 5, 1), QTime(7, 0), 49.1, 16.1),
                    trackPoint(2, 1, QDate(2024, 5, 1), QTime(7, 0, 1), 49.2, 16.2),
                    trackPoint(3, 2, QDate(2024, 5, 2), QTime(7, 0), 50, 17)});
    const Route r = ws.route(1, RouteColouring::Speed);
    EXPECT_EQ(r.latLngs, (std::vector<double>{49.1, 16.1, 49.2, 16.2}));
    EXPECT_EQ(r.colours.speedLevel.size(), 2u);
    EXPECT_EQ(r.colours.initial, RouteColouring::Speed);
    EXPECT_THROW(ws.route(7), AppError);
}
