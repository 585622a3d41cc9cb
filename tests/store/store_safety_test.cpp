// The track point file against careless names, damage, readers beside a
// writer, failing lock files, hand-edited numbers and the daily backup.
#include "base/app_error.h"
#include "base/messenger.h"
#include "block_import_warning.h"
#include "damaged_file.h"
#include "device/block_import.h"
#include "devsim/record_encoder.h"
#include "store/track_store.h"
#include "store_fixtures.h"
#include "test_support.h"
#include "writer_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

// Runs SQL on a file outside the store, as another program or a hand edit would.
void rawExec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

qint64 rawCount(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM track_points", -1, &st, nullptr);
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// The working folder for one test, put back afterwards.
class WorkingFolder
{
  public:
    explicit WorkingFolder(const QString &dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~WorkingFolder() { QDir::setCurrent(m_old); }

  private:
    QString m_old;
};

class SilentMessenger : public Messenger
{
  public:
    MsgAnswer show(MsgKind, const QString &, MsgButtons) override { return MsgAnswer::Cancel; }
};

std::vector<TrackPoint> onePointAfter(qint32 id, qint32 run)
{
    return {makePoint(id + 1, run + 1, 0)};
}

} // namespace

// Names that SQLite or Qt would read as something else than a file in the
// working folder.
TEST(TrackStoreNames, EveryNameIsAPlainFileInTheWorkingFolder)
{
    TempDir dir;
    WorkingFolder wf(dir.path());
    const QString foreign = dir.path() + "/:other.db"; // dir.file() would take it for a resource
    rawExec(foreign, "CREATE TABLE contacts(name TEXT); INSERT INTO contacts VALUES('x');");
    const QByteArray foreignBytes = readFile(foreign);

    const struct {
        const char *name;
        bool opens;         // else refused with StoreError
        const char *reason; // part of the refusal
    } cases[] = {
        {":memory:", true, ""},
        {"file:x?mode=memory", true, ""},
        {"file::memory:?cache=shared", true, ""},
        {":other.db", false, "jiného programu"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        const QString expected = dir.path() + u'/' + name;
        EXPECT_EQ(TrackStore::absolutePath(name), QDir::cleanPath(expected));
        if (c.opens) {
            {
                TrackStore s(name);
                EXPECT_EQ(s.path(), QDir::cleanPath(expected));
                EXPECT_TRUE(s.createdNew());
                s.appendPoints({makePoint(1, 1, 0)});
            }
            // Stored in a plain file of that name, and found there again.
            ASSERT_TRUE(QFileInfo(expected).isFile());
            EXPECT_EQ(rawCount(expected), 1);
            TrackStore again(name, TrackStore::Mode::ReadOnly);
            EXPECT_EQ(again.pointCount(), 1);
        } else {
            try {
                TrackStore s(name);
                ADD_FAILURE() << "opened";
            } catch (const StoreError &e) {
                EXPECT_TRUE(e.userText().contains(QString::fromUtf8(c.reason))) << e.userText().toStdString();
            }
        }
    }
    EXPECT_EQ(readFile(foreign), foreignBytes);
    EXPECT_FALSE(QFileInfo::exists(foreign + "-journal"));
}

TEST(TrackStoreNames, EmptyNameIsRefusedAndCreatesNothing)
{
    TempDir dir;
    WorkingFolder wf(dir.path());
    for (auto mode : {TrackStore::Mode::ReadWrite, TrackStore::Mode::ReadOnly}) {
        try {
            TrackStore s(QString(), mode);
            ADD_FAILURE() << "an empty name was opened";
        } catch (const StoreError &) {
            ADD_FAILURE() << "an empty name is wrong usage, not a file that cannot be used";
        } catch (const AppError &e) {
            EXPECT_FALSE(e.userText().isEmpty());
            EXPECT_EQ(e.kind(), FaultKind::Usage);
        }
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// One flipped byte in an index page: the child pointer of a cell of the
// index on (ID_beh, ID) then names a page the file does not have.
TEST(TrackStoreCheck, DamagedFileIsNeverWritten)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    const QByteArray d = testsupport::writeDamagedFile(path);
    ASSERT_FALSE(d.isEmpty());

    TrackStore s(path);
    const TrackStore::CheckResult quick = s.quickCheck();
    EXPECT_FALSE(quick.ok);
    EXPECT_FALSE(quick.problem.isEmpty());
    const QStringList full = s.integrityCheck();
    EXPECT_NE(full, QStringList{QStringLiteral("ok")});
    EXPECT_EQ(s.checkState(), TrackStore::CheckState::Unchecked);

    SilentMessenger messenger;
    const QByteArray block = encodeBlock({DeviceRecordFields{}});
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            importDownloadedRecords(s, block, messenger);
            ADD_FAILURE() << "a damaged file took the import";
        } catch (const StoreError &e) {
            EXPECT_TRUE(e.userText().contains(QStringLiteral("behy.cds.bak"))) << e.userText().toStdString();
            EXPECT_TRUE(e.userText().contains(QStringLiteral("poškozený"))) << e.userText().toStdString();
        }
        EXPECT_EQ(s.checkState(), TrackStore::CheckState::Failed);
    }
    EXPECT_THROW(s.setComment(1, QStringLiteral("x")), StoreError);
    EXPECT_EQ(readFile(path), d);
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));
    EXPECT_TRUE(s.checkFailureText().contains(QStringLiteral("neexistuje")));
    // With a backup present the text tells how to put it back.
    writeFile(path + ".bak", "stand-in");
    EXPECT_TRUE(s.checkFailureText().contains(QStringLiteral("zkopírujte zálohu")))
        << s.checkFailureText().toStdString();
}

TEST(TrackStoreCheck, CheckRunsInAnotherThreadAndIsHandedIn)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    TrackStore s(path);
    auto check = std::async(std::launch::async, [&s] { return s.quickCheck(); });
    EXPECT_EQ(s.runs().size(), 30u); // the store is used while the check runs
    const TrackStore::CheckResult r = check.get();
    EXPECT_TRUE(r.ok) << r.problem.toStdString();
    s.acceptCheck(r);
    EXPECT_EQ(s.checkState(), TrackStore::CheckState::Passed);
    EXPECT_TRUE(s.checkFailureText().isEmpty());
    EXPECT_EQ(s.integrityCheck(), QStringList{QStringLiteral("ok")});
    s.appendPoints({makePoint(3001, 31, 0)});

    // A failed result handed in refuses every write from then on.
    TrackStore::CheckResult bad;
    bad.problem = QStringLiteral("Tree 4 page 4: invalid page number");
    s.acceptCheck(bad);
    try {
        s.appendPoints({makePoint(3002, 31, 1)});
        ADD_FAILURE() << "written after a failed check";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.userText().contains(bad.problem)) << e.userText().toStdString();
        EXPECT_EQ(e.userText(), s.checkFailureText());
    }
    EXPECT_EQ(s.pointCount(), 3001);
}

TEST(TrackStoreReadOnly, ReadsBesideAWriterAndTakesNoLock)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    {
        TrackStore reader(path, TrackStore::Mode::ReadOnly);
        EXPECT_EQ(reader.pointCount(), 3000);
        EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
    }
    TrackStore writer(path);
    ASSERT_TRUE(QFileInfo::exists(path + ".lock"));
    TrackStore reader(path, TrackStore::Mode::ReadOnly);
    EXPECT_EQ(reader.runs().size(), 30u);
    EXPECT_EQ(reader.points(2).size(), 100u);
    EXPECT_EQ(reader.numberingBase().lastId, 3000);
    EXPECT_EQ(reader.quickCheck().ok, true);
    // The writer's commit is seen by the reader's next read.
    writer.appendPoints({makePoint(3001, 31, 0)});
    EXPECT_EQ(reader.runs().size(), 31u);
    const QByteArray before = readFile(path);
    EXPECT_THROW(reader.appendPoints({makePoint(3002, 31, 1)}), StoreError);
    EXPECT_THROW(reader.setComment(1, QStringLiteral("x")), StoreError);
    EXPECT_EQ(readFile(path), before);
}

// The writer here is another process, as a running window would be.
TEST(TrackStoreReadOnly, ReadsWhileAnotherProcessHoldsTheWriterLock)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    testsupport::WriterInAnotherProcess writer(path);
    ASSERT_TRUE(writer.holding());

    TrackStore reader(path, TrackStore::Mode::ReadOnly);
    EXPECT_EQ(reader.pointCount(), 3000);
    EXPECT_EQ(reader.points(7).size(), 100u);
    EXPECT_EQ(reader.integrityCheck(), QStringList{QStringLiteral("ok")});
    try {
        TrackStore second(path);
        ADD_FAILURE() << "a second writer was let in";
    } catch (const StoreError &e) {
        EXPECT_TRUE(e.userText().contains(QStringLiteral("používá"))) << e.userText().toStdString();
    }
    EXPECT_TRUE(writer.release());
}

// A reader never invents a file: a missing or empty one is an error that
// names it, and nothing is created.
TEST(TrackStoreReadOnly, MissingOrEmptyFileIsRefusedAndNotCreated)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    for (const QString &name : {path, dir.file("chybi/behy.cds")}) {
        try {
            TrackStore reader(name, TrackStore::Mode::ReadOnly);
            ADD_FAILURE() << "opened";
        } catch (const StoreError &e) {
            EXPECT_EQ(e.userText(), QStringLiteral("Soubor s daty %1 neexistuje.").arg(name));
        }
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    writeFile(path, {});
    EXPECT_THROW(TrackStore(path, TrackStore::Mode::ReadOnly), StoreError);
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(TrackStoreReadOnly, ReadsInAFolderWithoutWriteRight)
{
    TempDir dir;
    const QString folder = dir.file("ro");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/behy.cds";
    testsupport::writeLongFile(path);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    struct Restore {
        QByteArray f;
        ~Restore() { ::chmod(f.constData(), 0755); }
    } restore{QFile::encodeName(folder)};
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        GTEST_SKIP() << "this user (root?) may write into a chmod 555 folder, so it is no read-only folder";
    EXPECT_THROW(TrackStore writer(path), StoreError); // no lock file can be made there
    TrackStore reader(path, TrackStore::Mode::ReadOnly);
    EXPECT_EQ(reader.pointCount(), 3000);
    EXPECT_EQ(reader.points(30).size(), 100u);
}

// The system's reason for a lock file that cannot be made.
TEST(TrackStoreLock, FailureNamesTheSystemsReason)
{
    TempDir dir;
    const struct {
        const char *what;
        QString path;
        int err;
    } cases[] = {
        {"missing folder", dir.file("no-such-folder/behy.cds"), ENOENT},
        {"name too long", dir.file(QString(300, u'x')), ENAMETOOLONG},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            TrackStore s(c.path);
            ADD_FAILURE() << "opened";
        } catch (const StoreError &e) {
            const QString text = e.userText();
            EXPECT_TRUE(text.contains(qt_error_string(c.err))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("zámek"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("chybí právo zápisu"))) << text.toStdString();
        }
    }
}

TEST(TrackStoreNumbers, HandEditedIdPastTheLargestNumberStoresNothing)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path, 200);
    rawExec(path, "UPDATE track_points SET ID = 2147483648 WHERE ID = 200");
    TrackStore s(path);
    EXPECT_EQ(s.numberingBase().lastId, 2147483648LL);
    SilentMessenger messenger;
    EXPECT_THROW(importDownloadedRecords(s, encodeBlock({DeviceRecordFields{}}), messenger), AppError);
    EXPECT_EQ(rawCount(path), 200);
}

// The backup holds the file as it was before the first write of a day.
TEST(TrackStoreBackup, FirstWriteOfADayKeepsACopy)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    const QString bak = path + ".bak";
    testsupport::writeLongFile(path, 300);
    EXPECT_FALSE(QFileInfo::exists(bak)) << "a file without points needs no backup";

    TrackStore s(path);
    const auto before = s.runs();
    s.appendPoints(onePointAfter(300, 3));
    ASSERT_TRUE(QFileInfo::exists(bak));
    EXPECT_FALSE(QFileInfo::exists(bak + ".tmp"));
    {
        TrackStore copy(bak, TrackStore::Mode::ReadOnly);
        EXPECT_EQ(copy.runs(), before);
        EXPECT_EQ(copy.integrityCheck(), QStringList{QStringLiteral("ok")});
    }

    // Later writes of the same day, also after a restart, leave it alone.
    const QByteArray firstBackup = readFile(bak);
    const QDateTime firstTime = QFileInfo(bak).lastModified();
    s.setComment(1, QStringLiteral("ráno"));
    {
        TrackStore::NumberingBase b = s.numberingBase();
        s.appendPoints(onePointAfter(qint32(b.lastId), qint32(b.lastRun)));
    }
    const auto afterDay1 = s.runs();
    EXPECT_EQ(readFile(bak), firstBackup);
    EXPECT_EQ(QFileInfo(bak).lastModified(), firstTime);

    // The next day the copy is replaced by the file as it is then.
    s.setToday([] { return QDate::currentDate().addDays(1); });
    s.setComment(2, QStringLiteral("druhý den"));
    TrackStore copy(bak, TrackStore::Mode::ReadOnly);
    EXPECT_EQ(copy.runs(), afterDay1);
    EXPECT_EQ(copy.run(1)->comment, QStringLiteral("ráno"));
}

// A window that goes before its check ended stops it; such a result is no
// verdict on the file.
TEST(TrackStoreCheck, StoppedCheckIsNoVerdict)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    TrackStore s(path);
    TrackStore::CheckStop running;
    EXPECT_TRUE(s.quickCheck(&running).ok);
    EXPECT_FALSE(running.stopped());

    TrackStore::CheckStop stopped;
    stopped.stop();
    EXPECT_FALSE(s.quickCheck(&stopped).ok);
    EXPECT_TRUE(stopped.stopped());
    EXPECT_EQ(s.checkState(), TrackStore::CheckState::Unchecked);
}
