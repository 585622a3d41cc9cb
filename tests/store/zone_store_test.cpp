// Zone sets in the file, and the file's move from format 1 to 2: a copy
// first, the change in one transaction, readers that never migrate.
#include "base/app_error.h"
#include "files_left_behind.h"
#include "store/track_store.h"
#include "store_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::TempDir;

namespace
{

const QString kV1File = QStringLiteral(MORVIKA_TEST_DATA "/format-v1/behy.cds");

ZoneSet karvonen(QDate from)
{
    ZoneSet z;
    z.validFrom = from;
    z.method = ZoneMethod::HrReserve;
    z.maxBpm = 190;
    z.restBpm = 50;
    z.bounds = {120, 134, 148, 162, 176, 190};
    return z;
}

ZoneSet custom(QDate from)
{
    ZoneSet z;
    z.validFrom = from;
    z.method = ZoneMethod::Custom;
    z.bounds = {100, 110, 120, 130, 140, 150};
    z.maxBpm = 185; // for the load of its runs
    z.restBpm = 55;
    z.sex = Sex::Female;
    return z;
}

int rawUserVersion(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr);
    const int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

// The file of format 1 from the test data, in a folder of the test's own.
QString copyOfV1(const TempDir &dir)
{
    const QString path = dir.file(QStringLiteral("behy.cds"));
    testsupport::writeFile(path, readFile(kV1File));
    return path;
}

} // namespace

TEST(ZoneSetStore, SetsAreAddedReplacedAndRemovedByTheirDate)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    EXPECT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
    EXPECT_TRUE(s.zoneSets().empty());

    const QDate may(2024, 5, 1), jan(2024, 1, 1);
    s.putZoneSet(karvonen(may));
    s.putZoneSet(karvonen(jan));
    s.putZoneSet(custom(jan)); // replaces the set of that date
    const std::vector<ZoneSet> expected = {custom(jan), karvonen(may)};
    EXPECT_EQ(s.zoneSets(), expected);
    EXPECT_EQ(TrackStore(s.path(), TrackStore::Mode::ReadOnly).zoneSets(), expected);

    const QByteArray before = readFile(s.path());
    EXPECT_FALSE(s.removeZoneSet(QDate(2024, 3, 1)));
    EXPECT_EQ(readFile(s.path()), before) << "removing nothing writes nothing";
    EXPECT_TRUE(s.removeZoneSet(jan));
    EXPECT_EQ(s.zoneSets(), std::vector<ZoneSet>{karvonen(may)});

    // The file itself refuses bounds that do not rise.
    ZoneSet bad = custom(jan);
    bad.bounds[2] = bad.bounds[1];
    EXPECT_THROW(s.putZoneSet(bad), StoreError);
    EXPECT_EQ(s.zoneSets(), std::vector<ZoneSet>{karvonen(may)});
}

// Sets kept before the sex was asked for keep their rates and count as a
// man's, before the move and after it.
TEST(FormatMigration, SetsOfFormatFiveKeepTheirRatesAndCountAsAMans)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("behy.cds"));
    testsupport::writeFile(path, readFile(QStringLiteral(MORVIKA_TEST_DATA "/format-v5/behy.cds")));
    ZoneSet hrr;
    hrr.validFrom = QDate(2024, 1, 1);
    hrr.method = ZoneMethod::HrReserve;
    hrr.maxBpm = 190;
    hrr.restBpm = 60;
    hrr.bounds = {125, 138, 151, 164, 177, 190};
    ZoneSet hrmax;
    hrmax.validFrom = QDate(2025, 1, 1);
    hrmax.maxBpm = 188;
    hrmax.bounds = {94, 113, 132, 150, 169, 188};
    const std::vector<ZoneSet> expected = {hrr, hrmax};
    EXPECT_EQ(TrackStore(path, TrackStore::Mode::ReadOnly).zoneSets(), expected);
    TrackStore s(path);
    ZoneSet woman = custom(QDate(2026, 1, 1));
    s.putZoneSet(woman);
    EXPECT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".v5.bak")));
    EXPECT_EQ(s.zoneSets(), (std::vector<ZoneSet>{expected[0], expected[1], woman}));
}

TEST(FormatMigration, ReadersReadTheOldFormatAndChangeNothing)
{
    TempDir dir;
    const QString path = copyOfV1(dir);
    const QByteArray original = readFile(path);
    {
        const TrackStore reader(path, TrackStore::Mode::ReadOnly);
        EXPECT_EQ(reader.formatVersion(), 1);
        ASSERT_EQ(reader.runCount(), 2);
        EXPECT_EQ(reader.pointCount(), 80);
        EXPECT_EQ(reader.run(2)->comment, QStringLiteral("Večerní běh, žádné zóny"));
        EXPECT_TRUE(reader.zoneSets().empty());
        EXPECT_EQ(reader.points(1).size(), 40u);
    }
    {
        // A writer that writes nothing migrates nothing either.
        const TrackStore writer(path);
        EXPECT_EQ(writer.formatVersion(), 1);
        EXPECT_TRUE(writer.zoneSets().empty());
    }
    EXPECT_EQ(readFile(path), original);
    EXPECT_FALSE(QFileInfo::exists(path + ".v1.bak"));
}

TEST(FormatMigration, FirstWriteCopiesTheFileThenMigratesIt)
{
    TempDir dir;
    const QString path = copyOfV1(dir);
    const QByteArray original = readFile(path);
    std::vector<RunSummary> runsBefore;
    std::vector<TrackPoint> pointsBefore;
    {
        const TrackStore reader(path, TrackStore::Mode::ReadOnly);
        runsBefore = reader.runs();
        pointsBefore = reader.points(2);
    }

    {
        TrackStore s(path);
        s.putZoneSet(karvonen(QDate(2024, 5, 1)));
        EXPECT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
    }
    EXPECT_EQ(readFile(path + ".v1.bak"), original) << "the copy is the old file byte for byte";
    EXPECT_FALSE(QFileInfo::exists(path + ".v1.bak.tmp"));
    EXPECT_EQ(rawUserVersion(path), TrackStore::kFormatVersion);

    const TrackStore after(path, TrackStore::Mode::ReadOnly);
    EXPECT_EQ(after.formatVersion(), TrackStore::kFormatVersion);
    EXPECT_EQ(after.runs(), runsBefore);
    EXPECT_EQ(after.points(2), pointsBefore);
    EXPECT_EQ(after.zoneSets(), std::vector<ZoneSet>{karvonen(QDate(2024, 5, 1))});
    EXPECT_EQ(after.integrityCheck(), QStringList{QStringLiteral("ok")});

    // The copy is still a file of format 1 that this program reads.
    const TrackStore copy(path + ".v1.bak", TrackStore::Mode::ReadOnly);
    EXPECT_EQ(copy.formatVersion(), 1);
    EXPECT_EQ(copy.runs(), runsBefore);
}

TEST(FormatMigration, CrashBetweenCopyAndCommitLeavesTheOldFormatUsable)
{
    TempDir dir;
    const QString path = copyOfV1(dir);
    const QByteArray original = readFile(path);
    std::vector<RunSummary> runsBefore = TrackStore(path, TrackStore::Mode::ReadOnly).runs();

    // The process dies inside the migration's transaction, as at a power cut:
    // no rollback, no close, the lock file and the journal left behind.
    ASSERT_EQ(dieAtTheMoveCommit(path, [](TrackStore &s) { s.putZoneSet(karvonen(QDate(2024, 5, 1))); }), 42)
        << "the child did not reach the commit";
    ASSERT_EQ(readFile(path + ".v1.bak"), original);
    EXPECT_TRUE(QFileInfo::exists(path + "-journal")) << "the transaction was under way";
    const QDateTime copyTime = QFileInfo(path + ".v1.bak").lastModified();

    {
        // A reader first: it sees the old file as it was.
        const TrackStore reader(path, TrackStore::Mode::ReadOnly);
        EXPECT_EQ(reader.formatVersion(), 1);
        EXPECT_EQ(reader.runs(), runsBefore);
        EXPECT_TRUE(reader.zoneSets().empty());
    }
    {
        // The next writer finds the old file as it was and can use it.
        TrackStore s(path);
        EXPECT_EQ(s.formatVersion(), 1);
        EXPECT_EQ(s.runs(), runsBefore);
        EXPECT_TRUE(s.zoneSets().empty());
        EXPECT_EQ(s.integrityCheck(), QStringList{QStringLiteral("ok")});

        // Its first write migrates, keeping the copy made before the crash.
        EXPECT_TRUE(s.setComment(1, QStringLiteral("po pádu")));
        EXPECT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
    }
    EXPECT_EQ(readFile(path + ".v1.bak"), original);
    EXPECT_EQ(QFileInfo(path + ".v1.bak").lastModified(), copyTime) << "made once, never written again";
    const TrackStore after(path, TrackStore::Mode::ReadOnly);
    EXPECT_EQ(after.formatVersion(), TrackStore::kFormatVersion);
    EXPECT_EQ(after.run(1)->comment, QStringLiteral("po pádu"));
    EXPECT_EQ(after.run(2)->comment, QStringLiteral("Večerní běh, žádné zóny"));
}

// The copy before the migration is made whatever lies under its name: that
// very copy (from a try that broke off) is kept, anything else is left as
// it is and the copy takes the next free name.
TEST(FormatMigration, CopyIsAlwaysMadeUnderAFreeName)
{
    const struct {
        const char *what;
        std::function<void(const QString &path)> occupy; // given the data file
        const char *copyName;                            // where the copy of the old file is afterwards
    } cases[] = {
        {"an empty file", [](const QString &p) { testsupport::writeFile(p + ".v1.bak", {}); },
         "behy.cds.v1.1.bak"},
        {"a folder", [](const QString &p) { QDir().mkdir(p + ".v1.bak"); }, "behy.cds.v1.1.bak"},
        {"a stale copy of another file of format 1",
         [](const QString &p) {
             testsupport::writeFile(p + ".v1.bak", readFile(kV1File));
             sqlite3 *db = nullptr;
             sqlite3_open(QFile::encodeName(p + ".v1.bak").constData(), &db);
             sqlite3_exec(db, "UPDATE runs SET komentar = 'jiný soubor'", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         },
         "behy.cds.v1.1.bak"},
        {"the first two names taken",
         [](const QString &p) {
             testsupport::writeFile(p + ".v1.bak", "x");
             QDir().mkdir(p + ".v1.1.bak");
         },
         "behy.cds.v1.2.bak"},
        {"that very copy", [](const QString &p) { testsupport::writeFile(p + ".v1.bak", readFile(p)); },
         "behy.cds.v1.bak"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const QString path = copyOfV1(dir);
        const QByteArray original = readFile(path);
        c.occupy(path);
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QMap<QString, QByteArray> bytesBefore;
        for (const QString &name : before)
            if (QFileInfo(dir.file(name)).isFile())
                bytesBefore[name] = readFile(dir.file(name));
        {
            TrackStore s(path);
            s.putZoneSet(karvonen(QDate(2024, 5, 1)));
            EXPECT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
        }
        const QString copy = dir.file(QString::fromUtf8(c.copyName));
        EXPECT_EQ(readFile(copy), original) << "no byte-for-byte copy of the old file";
        EXPECT_EQ(rawUserVersion(copy), 1);
        EXPECT_FALSE(QFileInfo::exists(copy + ".tmp"));
        for (auto it = bytesBefore.cbegin(); it != bytesBefore.cend(); ++it)
            if (it.key() != QStringLiteral("behy.cds"))
                EXPECT_EQ(readFile(dir.file(it.key())), it.value())
                    << it.key().toStdString() << " was changed";
        QStringList expected = before;
        expected << QString::fromUtf8(c.copyName) << QStringLiteral("behy.cds.bak");
        expected.removeDuplicates();
        expected.sort();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), expected);
        testsupport::expectEveryFileChecksOk(dir.path());
    }
}

// A copy that cannot be written refuses the migration with the system's
// reason (here a limit on the size of a file this process may write), and
// the file stays in its old format.
TEST(FormatMigration, NoCopyNoMigration)
{
    TempDir dir;
    const QString path = copyOfV1(dir);
    const QByteArray original = readFile(path);
    // Today's backup exists, so the copy is the first thing written.
    testsupport::writeFile(path + ".bak", original);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QByteArray message = "written";
        try {
            TrackStore s(path);
            s.putZoneSet(karvonen(QDate(2024, 5, 1)));
        } catch (const StoreError &e) {
            message = e.userText().toUtf8();
        } catch (...) {
            message = "another exception";
        }
        (void)!::write(pipeFds[1], message.constData(), size_t(message.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray message;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        message.append(buf, n);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const QString text = QString::fromUtf8(message);
    EXPECT_TRUE(text.contains(QStringLiteral("před převodem na nový formát nelze uložit kopii %1.v1.bak: %2")
                                  .arg(path, qt_error_string(EFBIG))))
        << message.constData();
    EXPECT_FALSE(text.contains(QStringLiteral("Unknown error"))) << message.constData();
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(rawUserVersion(path), 1);
    EXPECT_FALSE(QFileInfo::exists(path + ".v1.bak"));
    EXPECT_FALSE(QFileInfo::exists(path + ".v1.bak.tmp"));
    testsupport::expectEveryFileChecksOk(dir.path());
}

TEST(FormatMigration, FailedMigrationWritesNothing)
{
    // A failure inside the transaction (here thrown by the hook) is rolled
    // back: the file keeps its format and its bytes.
    TempDir dir;
    const QString path = copyOfV1(dir);
    const QByteArray original = readFile(path);
    TrackStore s(path);
    s.setBeforeMigrationCommit([] { throw StoreError(QStringLiteral("přerušeno")); });
    EXPECT_THROW(s.putZoneSet(karvonen(QDate(2024, 5, 1))), StoreError);
    EXPECT_EQ(s.formatVersion(), 1);
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(rawUserVersion(path), 1);
}

TEST(FormatMigration, NewerFormatIsRefusedAndNotWritten)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    {
        TrackStore s(path);
        s.putZoneSet(custom(QDate(2024, 1, 1)));
    }
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        const QByteArray sql = "PRAGMA user_version = " + QByteArray::number(TrackStore::kFormatVersion + 1);
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const QByteArray bytes = readFile(path);
    for (TrackStore::Mode mode : {TrackStore::Mode::ReadWrite, TrackStore::Mode::ReadOnly}) {
        try {
            TrackStore s(path, mode);
            ADD_FAILURE() << "a newer file was opened";
        } catch (const StoreError &e) {
            EXPECT_TRUE(
                e.userText().contains(QStringLiteral("soubor pochází z novější verze programu Morvika "
                                                     "(formát %1, tato verze zná %2)")
                                          .arg(TrackStore::kFormatVersion + 1)
                                          .arg(TrackStore::kFormatVersion)))
                << e.userText().toStdString();
        }
    }
    EXPECT_EQ(readFile(path), bytes);
    EXPECT_FALSE(QFileInfo::exists(path + ".v2.bak"));
}

// A woman's set of format 6 stays hers across the move to the next format.
TEST(FormatMigration, SetsOfFormatSixKeepTheirSex)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("behy.cds"));
    testsupport::writeFile(path, readFile(QStringLiteral(MORVIKA_TEST_DATA "/format-v6/behy.cds")));
    const std::vector<ZoneSet> before = TrackStore(path, TrackStore::Mode::ReadOnly).zoneSets();
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before.back().sex, Sex::Female);
    TrackStore s(path);
    s.setComment(1, QStringLiteral("po přechodu"));
    EXPECT_EQ(s.formatVersion(), TrackStore::kFormatVersion);
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".v6.bak")));
    EXPECT_EQ(s.zoneSets(), before);
}
