// One writer per file whatever name reaches it, and a daily backup that is
// only ever a backup of ours.
#include "base/app_error.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "writer_process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::trackPoint;
using testsupport::writeFile;

namespace
{

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args, const QByteArray &in = {})
{
    return testsupport::runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), in);
}

std::vector<TrackPoint> pointOfRun(qint32 id, qint32 run)
{
    return {trackPoint(id, run, QDate(2024, 5, 1), QTime(7, 0).addSecs(id), 49.2, 16.6)};
}

bool hardLink(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// While a writer in another process holds w/behy.cds, neither a second
// process nor this one gets in through a symlink or a hard link; readers
// still read through any name.
TEST(TrackStoreWriterLock, BelongsToTheFileNotToItsName)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("w"));
    const QString data = dir.file("w/behy.cds");
    {
        TrackStore s(data);
        s.appendPoints(pointOfRun(1, 1));
    }
    ASSERT_TRUE(QFile::link(data, dir.file("a.cds")));
    ASSERT_TRUE(QFile::link(dir.file("w"), dir.file("slozka")));
    ASSERT_TRUE(hardLink(data, dir.file("h.cds")));
    writeFile(dir.file("blok.bin"), QByteArray(1, '\0') + QByteArray(23, '\0'));

    testsupport::WriterInAnotherProcess writer(data);
    ASSERT_TRUE(writer.holding());
    const QByteArray before = readFile(data);
    const QString names[] = {"a.cds", "h.cds", "slozka/behy.cds", "w/../a.cds"};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        for (const QStringList &args :
             {QStringList{"comment", "1", "x"}, QStringList{"import", "blok.bin"}}) {
            const auto r = cli(dir, QStringList{"--db", name} + args);
            EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(
                QString::fromUtf8(r.err).contains(QStringLiteral("právě používá jiný spuštěný program")))
                << r.err.constData();
        }
        EXPECT_THROW(TrackStore{dir.file(name)}, StoreError);
        const auto read = cli(dir, {"--db", name, "comment", "1"});
        EXPECT_EQ(read.exitCode, 0) << read.err.constData();
    }
    EXPECT_EQ(readFile(data), before);

    // Once the writer is gone, one name at a time holds the lock. A file
    // with two hard links is never written, under either name.
    ASSERT_TRUE(writer.release());
    {
        TrackStore viaLink(dir.file("h.cds"));
        EXPECT_THROW(TrackStore{dir.file("a.cds")}, StoreError);
        EXPECT_THROW(TrackStore{data}, StoreError);
        EXPECT_THROW(viaLink.setComment(1, QStringLiteral("přes odkaz")), StoreError);
    }
    EXPECT_EQ(readFile(data), before);
    ASSERT_EQ(::unlink(QFile::encodeName(dir.file("h.cds")).constData()), 0);
    TrackStore viaSymlink(dir.file("a.cds"));
    EXPECT_THROW(TrackStore{data}, StoreError);
    EXPECT_TRUE(viaSymlink.setComment(1, QStringLiteral("přes odkaz")));
    EXPECT_EQ(TrackStore(data, TrackStore::Mode::ReadOnly).run(1)->comment, QStringLiteral("přes odkaz"));
}

// A reader in the same process opens the file only through SQLite, which
// keeps its own books of the locks the process holds: another connection's
// write lock survives the reader's opening and closing, so a writer of
// another process still waits for it.
TEST(TrackStoreWriterLock, AReaderInTheSameProcessKeepsItsLocks)
{
    TempDir dir;
    const QString data = dir.file("behy.cds");
    {
        TrackStore s(data);
        s.appendPoints(pointOfRun(1, 1));
    }
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(data).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 3; ++i) {
        const TrackStore reader(data, TrackStore::Mode::ReadOnly);
        EXPECT_EQ(reader.runCount(), 1);
    }
    const auto r = cli(dir, {"comment", "1", "x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("používá jiný program")))
        << r.err.constData();
    sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    EXPECT_EQ(TrackStore(data, TrackStore::Mode::ReadOnly).run(1)->comment, QString());
}

// Only a regular file of our own format under the backup's name counts as
// the day's backup; anything else made today is refused, and left as it is.
TEST(TrackStoreBackup, OnlyABackupOfOursCounts)
{
    struct Case {
        const char *what;
        std::function<void(const QString &bak, const QString &data, const TempDir &dir)> make;
        bool refused;
    };
    const Case cases[] = {
        {"an empty file", [](const QString &bak, const QString &, const TempDir &) { writeFile(bak, {}); },
         true},
        {"another program's file",
         [](const QString &bak, const QString &, const TempDir &) { writeFile(bak, "not a backup\n"); },
         true},
        {"a folder made today",
         [](const QString &bak, const QString &, const TempDir &) { ASSERT_TRUE(QDir().mkdir(bak)); }, true},
        {"a symlink to a file changed today",
         [](const QString &bak, const QString &, const TempDir &dir) {
             writeFile(dir.file("dnes.txt"), "x");
             ASSERT_TRUE(QFile::link(dir.file("dnes.txt"), bak));
         },
         true},
        {"a symlink to the data file",
         [](const QString &bak, const QString &data, const TempDir &) {
             ASSERT_TRUE(QFile::link(data, bak));
         },
         true},
        {"a hard link to the data file",
         [](const QString &bak, const QString &data, const TempDir &) { ASSERT_TRUE(hardLink(data, bak)); },
         true},
        {"a backup of ours made today",
         [](const QString &bak, const QString &data, const TempDir &) {
             ASSERT_TRUE(QFile::copy(data, bak));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const QString data = dir.file("behy.cds");
        const QString bak = data + ".bak";
        {
            TrackStore s(data);
            s.appendPoints(pointOfRun(1, 1));
        }
        ::unlink(QFile::encodeName(bak).constData()); // the first write's own backup
        c.make(bak, data, dir);
        const QFileInfo bakBefore(bak);
        const QByteArray bakBytes = bakBefore.isFile() ? readFile(bak) : QByteArray();
        const QByteArray dataBefore = readFile(data);

        TrackStore s(data);
        if (c.refused) {
            try {
                s.appendPoints(pointOfRun(2, 2));
                ADD_FAILURE() << "stored without a backup";
            } catch (const StoreError &e) {
                // A hard link makes the data file one of two names, which
                // is refused before the backup is looked at.
                const bool hardLinked = e.fault().cause == StoreFault::Cause::HardLinked;
                EXPECT_EQ(hardLinked, QString::fromUtf8(c.what).contains(QStringLiteral("hard link")));
                EXPECT_TRUE(hardLinked || e.userText().contains(bak)) << e.userText().toStdString();
                EXPECT_TRUE(e.userText().contains(hardLinked ? QStringLiteral("pevných odkazů")
                                                             : QStringLiteral("zálohu")))
                    << e.userText().toStdString();
            }
            EXPECT_EQ(s.runCount(), 1);
            EXPECT_EQ(readFile(data), dataBefore);
            const QFileInfo bakAfter(bak);
            EXPECT_EQ(bakAfter.isSymLink(), bakBefore.isSymLink());
            EXPECT_EQ(bakAfter.isDir(), bakBefore.isDir());
            if (bakBefore.isFile())
                EXPECT_EQ(readFile(bak), bakBytes);
        } else {
            s.appendPoints(pointOfRun(2, 2));
            EXPECT_EQ(s.runCount(), 2);
            EXPECT_EQ(readFile(bak), bakBytes); // today's backup stays as it was
        }
    }
}
