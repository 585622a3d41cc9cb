// The track point file against careless names, damage, readers beside a
// writer, failing lock files, hand-edited numbers and the daily backup.
#include "base/app_error.h"
#include "base/messenger.h"
#include "block_import_warning.h"
#include "damaged_file.h"
#include "device/block_import.h"
#include "devsim/record_encoder.h"
#include "files_left_behind.h"
#include "store/check_record.h"
#include "store/track_store.h"
#include "store_fixtures.h"
#include "test_support.h"
#include "writer_process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/time.h>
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

QByteArray rawQuickCheck(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    QByteArray out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out += reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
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

// One flipped byte in an index page: a child pointer of the index on
// (ID_beh, ID) that names a page the file does not have, or an entry in one
// of its leaves that names point 0 instead of point 1, which only the full
// check sees (PRAGMA quick_check passes such a file).
TEST(TrackStoreCheck, DamagedFileIsNeverWritten)
{
    const struct {
        const char *what;
        QByteArray (*write)(const QString &);
        bool quickCheckSeesIt;
    } cases[] = {
        {"interior page", testsupport::writeDamagedFile, true},
        {"leaf page", testsupport::writeFileWithDamagedIndexLeaf, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const QString path = dir.file("behy.cds");
        const QByteArray d = c.write(path);
        ASSERT_FALSE(d.isEmpty());
        EXPECT_EQ(rawQuickCheck(path) == "ok", !c.quickCheckSeesIt);

        TrackStore s(path);
        const TrackStore::CheckResult check = s.checkForWriting();
        EXPECT_FALSE(check.ok);
        EXPECT_FALSE(check.problem.isEmpty());
        if (!c.quickCheckSeesIt)
            EXPECT_TRUE(check.problem.contains(QStringLiteral("row 1 missing from index track_points_beh")))
                << check.problem.toStdString();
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
                EXPECT_TRUE(e.userText().contains(QStringLiteral("behy.cds.bak")))
                    << e.userText().toStdString();
                EXPECT_TRUE(e.userText().contains(QStringLiteral("poškozený"))) << e.userText().toStdString();
            }
            EXPECT_EQ(s.checkState(), TrackStore::CheckState::Failed);
        }
        EXPECT_THROW(s.setComment(1, QStringLiteral("x")), StoreError);
        EXPECT_EQ(readFile(path), d);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{"behy.cds", "behy.cds.lock"}))
            << "a refused write made something";
        EXPECT_TRUE(s.checkFailureText().contains(QStringLiteral("neexistuje")));
        // With backups present the text names them, newest first, and tells
        // how to put one back.
        writeFile(path + ".bak", "stand-in");
        EXPECT_TRUE(s.checkFailureText().contains(QStringLiteral("zkopírujte zálohu")))
            << s.checkFailureText().toStdString();
        writeFile(path + ".bak.3", "stand-in");
        EXPECT_TRUE(s.checkFailureText().contains(path + ".bak, " + path + ".bak.3 (nejnovější první)"))
            << s.checkFailureText().toStdString();
    }
}

// The day's backup is a copy checked before it takes its name: a file
// damaged since its last check (here: since a check handed in as passed)
// never replaces a good backup, and nothing new is left beside it.
TEST(TrackStoreBackup, DamagedFileNeverReplacesTheLastGoodBackup)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    const QByteArray damaged = testsupport::writeFileWithDamagedIndexLeaf(path);
    ASSERT_FALSE(damaged.isEmpty());
    // A sound backup of the same file, from before the damage.
    testsupport::writeLongFile(dir.file("zdroj.cds"));
    ASSERT_TRUE(QFile::copy(dir.file("zdroj.cds"), path + ".bak"));
    QFile::remove(dir.file("zdroj.cds"));
    const QByteArray lastGood = readFile(path + ".bak");
    {
        const qint64 yesterday = QDateTime::currentDateTime().addDays(-1).toSecsSinceEpoch();
        const timeval times[2] = {{yesterday, 0}, {yesterday, 0}};
        ASSERT_EQ(::utimes(QFile::encodeName(path + ".bak").constData(), times), 0);
    }

    TrackStore s(path);
    s.acceptCheck(TrackStore::CheckResult{true, {}}); // as a worker's verdict of long ago
    try {
        s.setComment(1, QStringLiteral("x"));
        ADD_FAILURE() << "written";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.fault().kind, StoreFault::Kind::Damaged);
        EXPECT_TRUE(e.userText().contains(QStringLiteral("row 1 missing from index")))
            << e.userText().toStdString();
        EXPECT_TRUE(e.userText().contains(path + ".bak")) << e.userText().toStdString();
    }
    EXPECT_EQ(s.checkState(), TrackStore::CheckState::Failed);
    EXPECT_EQ(readFile(path), damaged);
    EXPECT_EQ(readFile(path + ".bak"), lastGood);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"behy.cds", "behy.cds.bak", "behy.cds.lock"}));
    EXPECT_EQ(testsupport::expectEveryFileChecksOk(dir.path(), {"behy.cds"}), QStringList{"behy.cds.bak"});
}

TEST(TrackStoreCheck, CheckRunsInAnotherThreadAndIsHandedIn)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    TrackStore s(path);
    auto check = std::async(std::launch::async, [&s] { return s.checkForWriting(); });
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
    EXPECT_EQ(reader.checkForWriting().ok, true);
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

// Seven days on which the file was written keep seven backups: behy.cds.bak
// the newest, behy.cds.bak.1 the day before, … behy.cds.bak.6 the oldest.
TEST(TrackStoreBackup, KeepsTheBackupsOfTheLastSevenDaysWritten)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path, 300);
    TrackStore s(path);
    const QDate first = QDate::currentDate().addDays(10);
    constexpr int kDays = 9;
    for (int day = 1; day <= kDays; ++day) {
        // Every other day passes without a write, which makes no backup.
        s.setToday([first, day] { return first.addDays(2 * day); });
        s.setComment(1, QStringLiteral("den %1").arg(day));
        s.setComment(2, QStringLiteral("den %1").arg(day)); // the same day: no second backup
    }
    // The backup of day d holds the file before its first write: the
    // comment of day d - 1.
    for (int g = 0; g < TrackStore::kBackupGenerations; ++g) {
        SCOPED_TRACE(g);
        const QString name = g == 0 ? path + ".bak" : path + ".bak." + QString::number(g);
        EXPECT_EQ(s.backupPath(g), name);
        TrackStore copy(name, TrackStore::Mode::ReadOnly);
        EXPECT_EQ(copy.run(1)->comment, QStringLiteral("den %1").arg(kDays - 1 - g));
        EXPECT_EQ(copy.run(2)->comment, QStringLiteral("den %1").arg(kDays - 1 - g));
        EXPECT_EQ(copy.integrityCheck(), QStringList{QStringLiteral("ok")});
    }
    EXPECT_EQ(s.existingBackups().size(), TrackStore::kBackupGenerations);
    EXPECT_EQ(s.existingBackups().first(), path + ".bak");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              2 + TrackStore::kBackupGenerations)
        << "nothing else: no older generation, no temporary copy";

    // Something of the user's under an older generation's name is neither
    // moved nor overwritten: the write waits until it is moved away.
    QFile::remove(path + ".bak.4");
    ASSERT_TRUE(QDir(dir.path()).mkdir("behy.cds.bak.4"));
    s.setToday([first] { return first.addDays(100); });
    try {
        s.setComment(1, QStringLiteral("později"));
        ADD_FAILURE() << "written";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.fault().cause, StoreFault::Cause::BackupIsFolder);
        EXPECT_TRUE(e.userText().contains(path + ".bak.4")) << e.userText().toStdString();
    }
    EXPECT_EQ(s.run(1)->comment, QStringLiteral("den %1").arg(kDays));
    EXPECT_EQ(TrackStore(path + ".bak", TrackStore::Mode::ReadOnly).run(1)->comment,
              QStringLiteral("den %1").arg(kDays - 1));
    EXPECT_EQ(testsupport::expectEveryFileChecksOk(dir.path()).size(), TrackStore::kBackupGenerations);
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
    EXPECT_TRUE(s.checkForWriting(&running).ok);
    EXPECT_FALSE(running.stopped());

    TrackStore::CheckStop stopped;
    stopped.stop();
    EXPECT_FALSE(s.checkForWriting(&stopped).ok);
    EXPECT_TRUE(stopped.stopped());
    EXPECT_EQ(s.checkState(), TrackStore::CheckState::Unchecked);
}

// After a day's full check a write checks only what it relies on. Damage
// that leaves the file's size and time as they were (a disk's, a stray
// write's) in a page the write reads still stops it, and the file is not
// written.
TEST(TrackStoreCheck, DamageAfterTodaysFullCheckIsStillRefused)
{
    const struct {
        const char *page;
        std::function<void(TrackStore &)> write;
    } cases[] = {
        {"runs", [](TrackStore &s) { s.setComment(1, QStringLiteral("po poškození")); }},
        {"track_points_beh", [](TrackStore &s) { s.appendPoints({makePoint(3001, 31, 0)}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        TempDir dir;
        const QString path = dir.file("behy.cds");
        testsupport::writeLongFile(path);
        {
            TrackStore s(path);
            s.setComment(2, QStringLiteral("dnešní první zápis")); // the full check, the backup
            ASSERT_EQ(s.checkState(), TrackStore::CheckState::Passed);
        }
        ASSERT_TRUE(testsupport::damageRootPageKeepingTime(path, c.page));
        const QByteArray damaged = readFile(path);

        {
            TrackStore s(path);
            EXPECT_THROW(c.write(s), StoreError);
        }
        EXPECT_EQ(readFile(path), damaged);
        // Nor by the next program: the damage it met took the file's
        // record of a passed check away, so it is checked whole.
        TrackStore next(path);
        EXPECT_FALSE(next.checkForWriting().ok);
    }
}

// A file put under the name by something else (a backup restored, a copy from
// another computer renamed over it) is a new file: the record of the old
// one's check does not vouch for it, and it is checked whole before the
// first write. Here the replacement's damage is one only the full check sees.
TEST(TrackStoreCheck, FileReplacedUnderItsNameIsCheckedInFull)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    {
        TrackStore s(path);
        s.setComment(1, QStringLiteral("dnes zkontrolováno"));
    }
    const QByteArray replacement = testsupport::writeFileWithDamagedIndexLeaf(dir.file("kopie.cds"));
    ASSERT_FALSE(replacement.isEmpty());
    ASSERT_EQ(rawQuickCheck(dir.file("kopie.cds")), "ok");
    ASSERT_EQ(
        ::rename(QFile::encodeName(dir.file("kopie.cds")).constData(), QFile::encodeName(path).constData()),
        0);

    TrackStore s(path);
    try {
        s.setComment(1, QStringLiteral("do náhrady"));
        ADD_FAILURE() << "the replaced file was written";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.fault().kind, StoreFault::Kind::Damaged);
        EXPECT_TRUE(e.userText().contains(QStringLiteral("row 1 missing from index")))
            << e.userText().toStdString();
    }
    EXPECT_EQ(readFile(path), replacement);
}

// The record follows the program's own writes: a second program on the same
// day, after only our writes, needs no full check; a change made by another
// program (here: SQL run on the file from outside) does.
TEST(TrackStoreCheck, OnlyAChangeFromOutsideCallsForTheFullCheckAgain)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeFileWithDamagedIndexLeaf(path);
    // As if the damage were ours: vouched for by a record, it passes the
    // light check (which does not read the index); this is what tells which
    // check ran.
    {
        TrackStore s(path);
        s.acceptCheck(TrackStore::CheckResult{true, {}});
        const std::optional<FileIdentity> id = checkrecord::identityOf(path);
        ASSERT_TRUE(id);
        checkrecord::write(path, checkrecord::Record{*id, QDate::currentDate()});
        s.appendPoints({makePoint(3001, 31, 0)});
    }
    EXPECT_TRUE(TrackStore(path).checkForWriting().ok) << "the record did not follow our own write";
    rawExec(path, "UPDATE runs SET komentar = 'jiný program' WHERE ID_beh = 1");
    EXPECT_FALSE(TrackStore(path).checkForWriting().ok) << "a change from outside kept the light check";
}
