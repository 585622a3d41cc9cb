/*
 * Drives TrackStore on real files and checks what it keeps, what it sums up per run and which
 * files it refuses. Points go in through appendPoints and come out through points(), runs() and
 * run(), or past the store as raw bytes and SQLite rows. A store keeps a second writing store off
 * its path while the object lives, so inner braces end one before the file is opened again. Each
 * test has a TempDir of its own, declared first and so destroyed after the stores in it. Damaged
 * and foreign files must end in a StoreError whose user text names the file.
 */
#include "base/app_error.h"
#include "store/track_store.h"
#include "store_fixtures.h"
#include "test_support.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

// The values are picked to show any loss of precision: 0.1 + 0.2 is not the double 0.3 and needs
// 17 digits as text, and 1e-300 would become zero in a float. IDs 1 and 2 share run 1, so a run of
// several points is covered as well as runs of one.
std::vector<TrackPoint> threeRuns()
{
    return {makePoint(1, 1, 0, 49.1872427, 16.2263187, 287.5, 10.060064),
            makePoint(2, 1, 5, 49.1873, 16.2264, 288.1, 22.85368),
            makePoint(3, 2, 0, 50.0, 14.4, 200.0, 0.1 + 0.2),
            makePoint(4, 3, 0, 1e-300, 179.9999999, 999.9, 0.0)};
}

// Gives the user text of the refusal. If the store opens after all, ADD_FAILURE marks the test as
// failed without leaving it (FAIL() could not be used in a function that returns a value), and the
// null text then fails the caller's contains() checks too.
QString expectStoreError(const QString &path)
{
    try {
        TrackStore s(path);
    } catch (const StoreError &e) {
        return e.userText();
    }
    ADD_FAILURE() << "no StoreError for " << path.toStdString();
    return {};
}

} // namespace

TEST(TrackStore, MissingFileGivesEmptyTableAndFileOnDisk)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    {
        TrackStore s(path);
        EXPECT_TRUE(s.createdNew());
        EXPECT_TRUE(s.runs().empty());
        EXPECT_EQ(s.numberingBase().lastId, 0);
        EXPECT_EQ(s.numberingBase().lastRun, 0);
    }
    // Asked before the path is opened again, because opening creates a missing file and would hide
    // that the first store had left none.
    ASSERT_TRUE(QFileInfo::exists(path));
    TrackStore again(path);
    EXPECT_FALSE(again.createdNew());
    EXPECT_EQ(again.pointCount(), 0);
}

TEST(TrackStore, ReopenKeepsEveryFieldExactly)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    auto pts = threeRuns();
    pts[1].time = QTime(10, 0, 5, 123); // milliseconds survive too
    {
        TrackStore s(path);
        EXPECT_EQ(s.appendPoints(pts), (std::vector<qint32>{1, 2, 3}));
        ASSERT_TRUE(s.setComment(1, QStringLiteral("Žluťoučký kůň, \"řádek\"\nkonec")));
    }
    TrackStore s(path);
    // A run's comment is expected on its first point alone: pts[0] gets it, while pts[1] of the
    // same run must come back just as it was appended.
    pts[0].comment = QStringLiteral("Žluťoučký kůň, \"řádek\"\nkonec");
    std::vector<TrackPoint> back;
    // pts is ordered by run and then by ID, so reading the runs in turn lines both vectors up for
    // one whole comparison.
    for (qint32 r : {1, 2, 3})
        for (const TrackPoint &p : s.points(r))
            back.push_back(p);
    EXPECT_EQ(back, pts);
    EXPECT_EQ(s.run(1)->comment, pts[0].comment);
}

TEST(TrackStore, SessionWithoutChangesLeavesFileUntouched)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    {
        TrackStore s(path);
        s.appendPoints(threeRuns());
    }
    // Taken after the writing store is gone, so that whatever it does on closing is already part
    // of the snapshot.
    const QByteArray before = readFile(path);
    const QDateTime mtime = QFileInfo(path).lastModified();
    {
        TrackStore s(path);
        s.runs();
        s.points(1);
        s.numberingBase();
        EXPECT_TRUE(s.setComment(2, QString())); // same as stored: no write
    }
    EXPECT_EQ(readFile(path), before);
    // The bytes alone would not show a file rewritten with the same content; the modification time
    // can.
    EXPECT_EQ(QFileInfo(path).lastModified(), mtime);
}

TEST(TrackStore, SummariesKeptInStepMatchOneBlock)
{
    // Appending in three downloads must give bit for bit the summaries of one.
    TempDir dir;
    std::vector<TrackPoint> pts;
    // i / 12 puts IDs 1 to 12 in run 1, 13 to 24 in run 2 and 25 to 30 in run 3.
    for (int i = 0; i < 30; ++i)
        pts.push_back(makePoint(i + 1, 1 + i / 12, i * 7, 49.0 + i * 0.00137, 16.0 + i * 0.0021,
                                200 + (i * 37) % 50, 8.0 + (i % 7) * 1.3));
    TrackStore a(dir.file("a.cds")), b(dir.file("b.cds"));
    a.appendPoints(pts);
    // The blocks hold 5, 8 and 17 points and their borders fall inside runs: run 1 is split after
    // ID 5, and run 2 after its first point, ID 13. Both later appends must therefore extend a
    // summary already stored, not just add new ones.
    b.appendPoints({pts.begin(), pts.begin() + 5});
    b.appendPoints({pts.begin() + 5, pts.begin() + 13});
    b.appendPoints({pts.begin() + 13, pts.end()});
    EXPECT_EQ(a.runs(), b.runs());
    ASSERT_EQ(a.runs().size(), 3u);
    EXPECT_EQ(a.run(1)->pointCount, 12);
    EXPECT_EQ(a.run(1)->firstId, 1);
    EXPECT_EQ(a.run(2)->firstId, 13);
}

// The date and time columns hold the texts Qt writes for them, whatever
// the date: the readers of older files parse exactly these.
TEST(TrackStore, DateAndTimeColumnsHoldIsoTexts)
{
    TempDir dir;
    const QString path = dir.file("a.cds");
    // The edges matter here: years under 1000 need leading zeros, and milliseconds such as 1 and
    // 40 need three digits. For the years 10000 and -5 Qt's ISODate text is empty, and as QString
    // treats null and empty as equal, an empty text and an SQL NULL would both match.
    const std::vector<std::pair<QDate, QTime>> cases = {{QDate(1, 1, 1), QTime(0, 0)},
                                                        {QDate(999, 3, 4), QTime(0, 0, 0, 1)},
                                                        {QDate(1999, 12, 31), QTime(23, 59, 59, 999)},
                                                        {QDate(2024, 2, 29), QTime(7, 5, 9, 40)},
                                                        {QDate(9999, 12, 31), QTime(12, 0, 0, 500)},
                                                        {QDate(10000, 1, 1), QTime(1, 2, 3)},
                                                        {QDate(-5, 6, 7), QTime(4, 5, 6)}};
    std::vector<TrackPoint> pts;
    for (size_t i = 0; i < cases.size(); ++i)
        pts.push_back(testsupport::trackPoint(qint32(i + 1), qint32(i + 1), cases[i].first, cases[i].second,
                                              49, 16, 250, 10, 140));
    {
        TrackStore store(path);
        store.appendPoints(pts);
    }
    // The columns are read with SQLite itself, since reading through the store could hide a wrong
    // text that the store parses back correctly.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT datum, cas FROM track_points ORDER BY ID", -1, &st, nullptr),
              SQLITE_OK);
    for (const auto &[date, time] : cases) {
        // Must stop the test on failure: sqlite3_column_text needs a current row.
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))),
                  date.toString(Qt::ISODate));
        EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))),
                  time.toString(QStringLiteral("HH:mm:ss.zzz")));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(TrackStore, FailedAppendStoresNothing)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    s.appendPoints({makePoint(1, 1, 0)});
    // The third point repeats an ID: the whole block is refused.
    std::vector<TrackPoint> bad = {makePoint(2, 1, 1), makePoint(3, 2, 0), makePoint(3, 2, 1)};
    // The two points before the repeated ID are good ones, ID 2 for the existing run 1 and ID 3
    // for a new run 2. Anything left of them would show below as a higher point count, a second
    // run or a longer run 1.
    EXPECT_ANY_THROW(s.appendPoints(bad));
    EXPECT_EQ(s.pointCount(), 1);
    EXPECT_EQ(s.runs().size(), 1u);
    EXPECT_EQ(s.run(1)->pointCount, 1);
    // ID 2 was in the refused block, so this also shows that the number is free again and the
    // store still usable.
    EXPECT_NO_THROW(s.appendPoints({makePoint(2, 1, 1)}));
}

TEST(TrackStore, NumberingBaseIsHighestRunAndHighestId)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    // Run offsets that went down within a download: the last row in run order
    // (run 3, ID 6) is not the highest ID (7).
    s.appendPoints({makePoint(5, 2, 0), makePoint(6, 3, 0), makePoint(7, 2, 9)});
    EXPECT_EQ(s.numberingBase().lastRun, 3);
    EXPECT_EQ(s.numberingBase().lastId, 7);
}

TEST(TrackStore, SecondProgramOnSameFileIsRefused)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    // Stays open to the end of the test. Both stores live in one process, so the refusal must also
    // work between two objects, not only between two programs.
    TrackStore first(path);
    const QString text = expectStoreError(path);
    EXPECT_TRUE(text.contains(QStringLiteral("používá"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("behy.cds")));
}

// One way to spoil a file. make writes it to path, starting from the intact file good where it
// needs one; reasonPart is UTF-8 text that the message must contain. name becomes part of the
// test's name, so it must be unique and made of letters and digits.
struct BadFileCase {
    const char *name;
    std::function<void(const QString &path, const QString &good)> make;
    const char *reasonPart;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of BadFileCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const BadFileCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadFile : public ::testing::TestWithParam<BadFileCase>
{
};

TEST_P(BadFile, IsRefusedWithItsNameAndNeverWritten)
{
    TempDir dir;
    const QString good = dir.file("good.cds");
    testsupport::writeLongFile(good);
    const QString path = dir.file("behy.cds");
    GetParam().make(path, good);
    // Taken after make has spoiled the file, so the later comparison covers only what the refused
    // opening did.
    const QByteArray before = readFile(path);
    const QString text = expectStoreError(path);
    EXPECT_TRUE(text.contains(QStringLiteral("behy.cds"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().reasonPart))) << text.toStdString();
    EXPECT_EQ(readFile(path), before);
    // SQLite puts its rollback journal beside the database under this suffix; one left here would
    // point to a write that was begun.
    EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFile,
    ::testing::Values(
        BadFileCase{
            "Text",
            [](const QString &p, const QString &) { writeFile(p, "ID;ID_beh;datum\n1;1;1.5.2024\n"); },
            "není databáze"},
        BadFileCase{"OtherSqlite",
                    [](const QString &p, const QString &) {
                        // A sound SQLite file, so the refusal has to come from what it holds and
                        // not from its header.
                        sqliteExec(p, "CREATE TABLE contacts(name TEXT); INSERT INTO contacts VALUES('x');");
                    },
                    "jiného programu"},
        BadFileCase{"NewerFormat",
                    [](const QString &p, const QString &good) {
                        writeFile(p, readFile(good));
                        // All else in the copy stays intact, so the version number alone must
                        // decide.
                        sqliteExec(p, "PRAGMA user_version = 99");
                    },
                    "novější verze"},
        BadFileCase{"Truncated",
                    [](const QString &p, const QString &good) {
                        QByteArray d = readFile(good);
                        // The first half keeps the SQLite header, so the file still looks like a
                        // database.
                        writeFile(p, d.left(d.size() / 2));
                    },
                    "zkrácený"},
        BadFileCase{"DamagedHeader",
                    [](const QString &p, const QString &good) {
                        QByteArray d = readFile(good);
                        // These 16 bytes are the signature that opens every SQLite 3 file; the
                        // pages behind it stay whole.
                        for (int i = 0; i < 16; ++i)
                            d[i] = char(0xA5);
                        writeFile(p, d);
                    },
                    "není databáze"},
        BadFileCase{"ShortGarbage", [](const QString &p, const QString &) { writeFile(p, "x"); },
                    "není databáze"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TrackStore, DamagedPagesReportedWhenRead)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    QByteArray d = readFile(path);
    // Overwrite everything after the first two pages with noise.
    for (qsizetype i = 8192; i < d.size(); ++i)
        d[i] = char((i * 131) & 0xff);
    // The length is unchanged, so this is not the truncated case. The noise is the same on each
    // run: 131 is odd, so the low byte takes all 256 values before it repeats, starting 0, 131, 6.
    writeFile(path, d);
    try {
        // Opening and reading share one try, as the damage may be met at either step; only silence
        // to the end is a failure.
        TrackStore s(path);
        for (qint32 r = 1; r <= 30; ++r)
            s.points(r);
        s.runs();
        FAIL() << "damage went unnoticed";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.userText().contains(QStringLiteral("behy.cds")));
    }
}

// The rates 0, 300 and -5 must be left out and 255 still counted, so 120, 140 and 255 remain: sum
// 515, count 3, highest 255. Were run 5 to leak in, the top speed would be 30 and the count 4.
TEST(TrackStore, RunPeaksCountOnlyRecordedHeartRates)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    const QDate day(2024, 5, 1);
    struct Row {
        double speed;
        qint32 hr;
    } rows[] = {{8.5, 0}, {12.25, 120}, {3, 300}, {9, -5}, {11, 140}, {7, 255}};
    std::vector<TrackPoint> pts;
    qint32 id = 0;
    for (const Row &r : rows) {
        ++id;
        pts.push_back(
            testsupport::trackPoint(id, 4, day, QTime(10, 0).addSecs(id), 49.2, 16.6, 250, r.speed, r.hr));
    }
    // A run of its own that must not leak into run 4.
    pts.push_back(testsupport::trackPoint(++id, 5, day, QTime(11, 0), 49.2, 16.6, 250, 30, 200));
    s.appendPoints(pts);

    const TrackStore::RunPeaks p = s.runPeaks(4);
    EXPECT_EQ(p.maxSpeed, 12.25);
    EXPECT_EQ(p.hrSum, 120 + 140 + 255);
    EXPECT_EQ(p.hrCount, 3);
    EXPECT_EQ(p.hrMax, 255);

    // Run 9 does not exist: the answer is zeros, not an exception, so a caller has to look at
    // hrCount before dividing by it.
    const TrackStore::RunPeaks none = s.runPeaks(9);
    EXPECT_EQ(none.maxSpeed, 0);
    EXPECT_EQ(none.hrCount, 0);
    EXPECT_EQ(none.hrMax, 0);
}

// A long run is read along the table: in order, without the points of
// another run that lie among its numbers, and without a deleted run's.
TEST(TrackStore, ALongRunIsReadInOrderWithoutOtherRunsPoints)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    TrackStore s(path);
    std::vector<TrackPoint> pts;
    for (qint32 id = 1; id <= 120000; ++id) {
        const bool other = id >= 60000 && id < 60010; // run 2's, amid run 1's
        // The seconds start again at IDs 40000, 80000 and 120000, so time does not rise with the
        // ID and a read sorted by time would fail the order check below.
        pts.push_back(makePoint(id, other ? 2 : 1, id % 40000, 49.2 + id * 1e-6, 16.6, 250 + id % 7));
    }
    pts.push_back(makePoint(120001, 3, 5));
    s.appendPoints(pts);
    // Run 3's only point, ID 120001, comes right after run 1's last, where a read along the table
    // that ran on too far would pick it up.
    s.deleteRuns({3});
    const std::vector<TrackPoint> read = s.points(1);
    ASSERT_EQ(read.size(), 120000u - 10u);
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end(),
                               [](const TrackPoint &a, const TrackPoint &b) { return a.id < b.id; }));
    EXPECT_TRUE(std::all_of(read.begin(), read.end(), [](const TrackPoint &p) { return p.run == 1; }));
    // Opened while s still holds the file: unlike a second writing store, a read-only one is let
    // in, and it must see the same points.
    const TrackStore reader(path, TrackStore::Mode::ReadOnly);
    EXPECT_EQ(read, reader.points(1));
    EXPECT_EQ(s.points(2).size(), 10u);
    EXPECT_TRUE(s.points(3).empty());
}
