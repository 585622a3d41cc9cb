// morvika-cli killed in the middle of a write (kill -9, as a crash or a power
// cut would end it), a data file with two names, and writes this user may
// not make: the backups stay good, readers read, and a refused write leaves
// nothing behind.
#include "devsim/record_encoder.h"
#include "devsim/track_generator.h"
#include "example_block.h"
#include "files_left_behind.h"
#include "store/file_lock.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

testsupport::ProcessResult cli(const QString &workDir, const QStringList &args)
{
    return testsupport::runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, workDir);
}

// morvika-cli's argument vector for execv, made before a fork.
class CliArgv
{
  public:
    explicit CliArgv(const QStringList &args) : m_bytes{QByteArray(MORVIKA_CLI_PATH)}
    {
        for (const QString &a : args)
            m_bytes << QFile::encodeName(a);
        for (QByteArray &b : m_bytes)
            m_pointers.push_back(b.data());
        m_pointers.push_back(nullptr);
    }
    char *program() const { return m_pointers[0]; }
    char *const *data() { return m_pointers.data(); }

  private:
    QByteArrayList m_bytes;
    std::vector<char *> m_pointers;
};

// A morvika-cli running in the background, to be killed at a chosen moment.
class CliChild
{
  public:
    CliChild(const QString &workDir, const QStringList &args)
    {
        CliArgv argv(args);
        const QByteArray work = QFile::encodeName(workDir);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            if (::chdir(work.constData()) == 0)
                ::execv(argv.program(), argv.data());
            ::_exit(127);
        }
    }
    ~CliChild()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            wait();
        }
    }
    CliChild(const CliChild &) = delete;
    CliChild &operator=(const CliChild &) = delete;

    // Waits until `file` exists with some content (starting with `start`,
    // when given), or the child ends, or `timeoutMs` pass; true when the
    // file showed while the child ran.
    bool waitForFile(const QString &file, const QByteArray &start = {}, int timeoutMs = 60000)
    {
        const QByteArray name = QFile::encodeName(file);
        for (int waited = 0; waited < timeoutMs * 5; ++waited) {
            struct stat st {
            };
            if (::stat(name.constData(), &st) == 0 && st.st_size > 0 &&
                (start.isEmpty() || startsWith(name, start)))
                return true;
            if (ended())
                return false;
            ::usleep(200);
        }
        return false;
    }
    void kill9()
    {
        ::kill(m_pid, SIGKILL);
        wait();
    }
    // The exit status, or -1 for a child killed by a signal.
    int wait()
    {
        if (!m_ended) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_ended = true;
        }
        return m_status;
    }

  private:
    static bool startsWith(const QByteArray &name, const QByteArray &start)
    {
        QByteArray head(start.size(), '\0');
        const int fd = ::open(name.constData(), O_RDONLY);
        const bool read = fd >= 0 && ::read(fd, head.data(), size_t(head.size())) == head.size();
        if (fd >= 0)
            ::close(fd);
        return read && head == start;
    }

    bool ended()
    {
        if (m_ended)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_ended = true;
        return true;
    }

    pid_t m_pid = -1;
    bool m_ended = false;
    int m_status = -1;
};

// A journal that SQLite must play back before the file is read: its header
// starts with these bytes once the journal is synced, before the first page
// of the file itself is changed. (Before that its header is zero, and the
// file is as it was.)
const QByteArray kHotJournal = QByteArray::fromHex("d9d505f920a163d7");

// A download of many long runs, whose import lasts long enough to be killed
// in the middle of its write.
constexpr int kBlockRuns = 40;
constexpr int kBlockPointsPerRun = 1500;
constexpr int kBlockPoints = kBlockRuns * kBlockPointsPerRun;

void writeLongBlock(const QString &path)
{
    TrackOptions options;
    options.runs = kBlockRuns;
    options.pointsPerRun = kBlockPointsPerRun;
    writeFile(path, encodeBlock(TrackGenerator(options).generate()));
}

void makeYesterdays(const QString &path)
{
    const qint64 yesterday = QDateTime::currentDateTime().addDays(-1).toSecsSinceEpoch();
    const timeval times[2] = {{yesterday, 0}, {yesterday, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDir::Name);
}

} // namespace

// After an import killed in its write, SQLite's journal holds what the file
// must get back. Readers roll it back under the writer's lock and read, every
// time.
TEST(CliCrash, ReadersWorkAfterAnImportIsKilled)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    const QString base = dir.file("zaklad.cds.src");
    testsupport::writeLongFile(base);
    writeLongBlock(dir.file("blok.bin"));
    constexpr int kTries = 20;
    int crashes = 0;
    for (int i = 0; i < kTries; ++i) {
        SCOPED_TRACE(i);
        for (const QString &name : {path, path + "-journal", path + ".bak"})
            QFile::remove(name);
        ASSERT_TRUE(QFile::copy(base, path));
        {
            CliChild import(dir.path(), {"import", "blok.bin"});
            if (import.waitForFile(path + "-journal", kHotJournal)) {
                ::usleep(useconds_t(1000 * (i % 5))); // at different moments of the write
                import.kill9();
            }
            import.wait();
        }
        if (QFileInfo::exists(path + "-journal"))
            ++crashes;
        const auto check = cli(dir.path(), {"check"});
        EXPECT_EQ(check.exitCode, 0) << check.err.constData();
        EXPECT_EQ(check.out, QByteArray("ok\n")) << check.err.constData();
        const auto runs = cli(dir.path(), {"runs"});
        EXPECT_EQ(runs.exitCode, 0) << runs.err.constData();
        const auto gpx = cli(dir.path(), {"export", "1", "--format", "gpx"});
        EXPECT_EQ(gpx.exitCode, 0) << gpx.err.constData();
        EXPECT_TRUE(gpx.out.contains("<trkpt")) << gpx.err.constData();
        EXPECT_FALSE(QFileInfo::exists(path + "-journal")) << "the journal was not rolled back";
        EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
        // What was committed before the crash is all there, and the import
        // either whole (it committed just before the kill) or not at all.
        const qint64 points = TrackStore(path, TrackStore::Mode::ReadOnly).pointCount();
        EXPECT_TRUE(points == 3000 || points == 3000 + kBlockPoints) << points;
    }
    EXPECT_GE(crashes, kTries / 2) << "the import was seldom killed during its write";
    testsupport::expectEveryFileChecksOk(dir.path());
}

// When the journal cannot be rolled back (another program holds the
// writer's lock), the reader says what mends it instead of "read-only".
TEST(CliCrash, ReaderThatCannotRollBackSaysWhatMendsIt)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    writeLongBlock(dir.file("blok.bin"));
    for (int attempt = 0; attempt < 10 && !QFileInfo::exists(path + "-journal"); ++attempt) {
        CliChild import(dir.path(), {"import", "blok.bin"});
        if (import.waitForFile(path + "-journal", kHotJournal))
            import.kill9();
    }
    ASSERT_TRUE(QFileInfo::exists(path + "-journal")) << "no import was killed during its write";

    // The lock alone, as a program that has just started would hold it.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        ::close(release[1]); // else the read below never sees the end
        char c = 'n';
        try {
            FileLock lock(path);
            c = 'y';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1);
        } catch (...) {
            (void)!::write(ready[1], &c, 1);
        }
        ::_exit(0);
    }
    ::close(release[0]);
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    const auto refused = cli(dir.path(), {"runs"});
    EXPECT_EQ(refused.exitCode, 1);
    const QString err = QString::fromUtf8(refused.err);
    EXPECT_TRUE(err.contains(QStringLiteral("zápis do něj byl přerušen"))) << refused.err.constData();
    EXPECT_TRUE(err.contains(path + "-journal")) << refused.err.constData();
    EXPECT_TRUE(err.contains(QStringLiteral("drží jiný spuštěný program Morvika")))
        << refused.err.constData();
    EXPECT_FALSE(err.contains(QStringLiteral("jen pro čtení"))) << refused.err.constData();
    ::close(release[1]);
    ::close(ready[0]);
    ::waitpid(holder, nullptr, 0);

    const auto runs = cli(dir.path(), {"runs"});
    EXPECT_EQ(runs.exitCode, 0) << runs.err.constData();
    EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
    testsupport::expectEveryFileChecksOk(dir.path());
}

// A write killed while it makes the day's backup leaves the last good
// backup as it was; the next write makes the new one and moves the old on.
TEST(CliCrash, KillDuringTheBackupKeepsTheLastGoodOne)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    const QString bak = path + ".bak";
    testsupport::writeLongFile(path, 100000);
    ASSERT_TRUE(QFile::copy(path, bak));
    makeYesterdays(bak);
    const QByteArray lastGood = readFile(bak);

    bool killedDuringBackup = false;
    for (int attempt = 0; attempt < 10 && !killedDuringBackup; ++attempt) {
        SCOPED_TRACE(attempt);
        CliChild write(dir.path(), {"comment", "1", QStringLiteral("pokus %1").arg(attempt)});
        killedDuringBackup = write.waitForFile(bak + ".tmp");
        if (killedDuringBackup) {
            write.kill9();
        } else {
            // Too quick to be caught: start again from yesterday's backup.
            ASSERT_EQ(write.wait(), 0);
            ASSERT_TRUE(QFile::remove(bak) && QFile::rename(bak + ".1", bak));
            makeYesterdays(bak);
        }
        ASSERT_EQ(readFile(bak), lastGood);
    }
    ASSERT_TRUE(killedDuringBackup) << "no import was killed while it wrote the backup";
    // Killed between linking the last backup on and the rename, it is in
    // both names; either way it is whole.
    if (QFileInfo::exists(bak + ".1"))
        EXPECT_EQ(readFile(bak + ".1"), lastGood);
    // The copy under way is cut short under its temporary name, which no
    // restore takes; the next write clears it away.
    testsupport::expectEveryFileChecksOk(dir.path(), {QStringLiteral("behy.cds.bak.tmp")});

    const auto next = cli(dir.path(), {"comment", "1", "po pádu"});
    EXPECT_EQ(next.exitCode, 0) << next.err.constData();
    EXPECT_EQ(readFile(bak + ".1"), lastGood);
    // Today's backup: a byte copy of the file before the comment, which the
    // killed write never changed, so its bytes may well be the same.
    EXPECT_EQ(QFileInfo(bak).lastModified().date(), QDate::currentDate());
    EXPECT_FALSE(QFileInfo::exists(bak + ".tmp"));
    EXPECT_FALSE(QFileInfo::exists(bak + ".2"));
    EXPECT_EQ(testsupport::expectEveryFileChecksOk(dir.path()),
              (QStringList{"behy.cds", "behy.cds.bak", "behy.cds.bak.1"}));
}

// A file with two names is read under either and written under neither:
// SQLite names its journal after the name a write used, so a crash would
// leave a journal the other name never sees.
TEST(CliHardLink, WritesThroughEitherNameAreRefusedAndCreateNothing)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    ASSERT_TRUE(QFile::copy(path, path + ".bak"));
    ASSERT_EQ(
        ::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.file("kopie.cds")).constData()), 0);
    writeLongBlock(dir.file("blok.bin"));
    const QByteArray before = readFile(path);
    const QStringList entriesBefore = entries(dir.path());

    // The import that, killed in its write, would have left kopie.cds-journal
    // behind: it is refused before it writes anything.
    {
        CliChild import(dir.path(), {"--db", "kopie.cds", "import", "blok.bin"});
        const bool wrote = import.waitForFile(dir.file("kopie.cds-journal"));
        if (wrote)
            import.kill9();
        EXPECT_FALSE(wrote) << "written through the second name";
        EXPECT_EQ(import.wait(), 1);
    }
    const QStringList writes[] = {
        {"--db", "kopie.cds", "comment", "1", "x"},
        {"--db", "behy.cds", "comment", "1", "x"},
        {"--db", "behy.cds", "import", "blok.bin"},
        {"--db", "kopie.cds", "zones", "add", "--from", "2024-01-01", "--method", "hrmax", "--max", "190"}};
    for (const QStringList &w : writes) {
        SCOPED_TRACE(w.join(' ').toStdString());
        const auto r = cli(dir.path(), w);
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        const QString err = QString::fromUtf8(r.err);
        EXPECT_TRUE(err.contains(QStringLiteral("pevných odkazů je 2"))) << r.err.constData();
        EXPECT_TRUE(err.contains(QStringLiteral("zkopírujte"))) << r.err.constData();
    }
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(entries(dir.path()), entriesBefore) << "a refused write made something";
    for (const QString &name : {"behy.cds", "kopie.cds"}) {
        const auto r = cli(dir.path(), {"--db", name, "runs"});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    }

    // The output guard knows the backups and journals of every name: through
    // kopie.cds, behy.cds.bak is the data file's backup all the same.
    for (const char *output : {"behy.cds.bak", "behy.cds-journal", "kopie.cds.bak.2", "behy.cds.lock"}) {
        SCOPED_TRACE(output);
        const auto r =
            cli(dir.path(), {"--db", "kopie.cds", "export", "--all", "--format", "gpx", "-o", output});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("program nezapíše")))
            << r.err.constData();
    }
    EXPECT_EQ(entries(dir.path()), entriesBefore);

    // A copy with a name of its own takes writes.
    ASSERT_TRUE(QFile::remove(dir.file("kopie.cds")));
    const auto ok = cli(dir.path(), {"comment", "1", "po kopii"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.constData();
    testsupport::expectEveryFileChecksOk(dir.path());
}

namespace
{

// Runs morvika-cli as a user who may not write what root may: `nobody` when
// the tests run as root, else the user itself.
testsupport::ProcessResult cliAsUser(const QString &workDir, const QStringList &args)
{
    const QByteArray outPath = QFile::encodeName(QDir::tempPath() + "/cli-as-user-out");
    const QByteArray errPath = QFile::encodeName(QDir::tempPath() + "/cli-as-user-err");
    CliArgv argv(args);
    const QByteArray work = QFile::encodeName(workDir);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0)
            ::_exit(126);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        if (::chdir(work.constData()) == 0)
            ::execv(argv.program(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    testsupport::ProcessResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(QFile::decodeName(outPath));
    r.err = readFile(QFile::decodeName(errPath));
    ::unlink(outPath.constData());
    ::unlink(errPath.constData());
    return r;
}

} // namespace

// A write this user may not make (the data file is read-only to them, or
// its folder is) is refused before anything is made: no backup, no lock,
// no journal.
TEST(CliReadOnly, RefusedWriteCreatesNothing)
{
    const struct {
        const char *what;
        mode_t folderMode;
        mode_t fileMode;
        const char *says;
    } cases[] = {
        {"read-only file", 0777, 0444, "jen pro čtení"},
        {"read-only folder", 0555, 0644, "zámek"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString folder = dir.file("data");
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString path = folder + "/behy.cds";
        testsupport::writeLongFile(path);
        writeFile(dir.file("blok.bin"), testsupport::kExampleBlock);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.file("blok.bin")).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        struct Restore {
            QByteArray f;
            ~Restore() { ::chmod(f.constData(), 0755); }
        } restore{QFile::encodeName(folder)};
        const QByteArray before = readFile(path);

        for (const QStringList &w :
             {QStringList{"import", dir.file("blok.bin")}, QStringList{"comment", "1", "x"}}) {
            SCOPED_TRACE(w.first().toStdString());
            const auto r = cliAsUser(folder, w);
            // 127: the other user cannot reach the program (a build inside a
            // folder only root may enter), so there is nothing to test.
            if (r.exitCode == 127)
                GTEST_SKIP() << "the other user cannot run " << MORVIKA_CLI_PATH;
            EXPECT_EQ(r.exitCode, 1) << r.err.constData();
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.says))) << r.err.constData();
            EXPECT_EQ(entries(folder), QStringList{"behy.cds"}) << "a refused write made something";
        }
        const auto runs = cliAsUser(folder, {"runs"});
        EXPECT_EQ(runs.exitCode, 0) << runs.err.constData();
        EXPECT_EQ(readFile(path), before);
        testsupport::expectEveryFileChecksOk(folder);
    }
}
