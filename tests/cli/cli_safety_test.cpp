// morvika-cli against careless names, a damaged file, a file held by a
// writer, a read-only folder and the reasons its messages give.
#include "damaged_file.h"
#include "devsim_process.h"
#include "example_block.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "writer_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::kExampleBlock;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

// Runs morvika-cli in temporary folders against odd file names and damaged, locked or read-only
// files, and checks exit codes, messages and what is left on disk. The tests go through cli(),
// which starts the program in the test's folder or a given one, except the message test: it uses
// cliRaw(), which forks by itself so that arguments arrive as raw bytes. Folder listings and byte
// comparisons show whether a run wrote anything. Exit code 1 stands for a request that failed, 2
// for wrong usage. A simulated device or a writer process stays alive across the runs that are to
// meet it.
testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args, const QString &workDir = {})
{
    return testsupport::runProgram(QStringLiteral(MORVIKA_CLI_PATH), args,
                                   workDir.isEmpty() ? dir.path() : workDir);
}

// Runs morvika-cli with arguments passed to the system as these bytes,
// which QProcess cannot do for a name that is not valid UTF-8.
testsupport::ProcessResult cliRaw(const TempDir &dir, const QByteArrayList &args)
{
    // Both output files lie in the test's own folder, so they exist beside its data while the
    // program runs and are removed at the end.
    const QByteArray outPath = QFile::encodeName(dir.file(QStringLiteral(".out")));
    const QByteArray errPath = QFile::encodeName(dir.file(QStringLiteral(".err")));
    const QByteArray program(MORVIKA_CLI_PATH);
    // argv only points into program and args, so both must stay unchanged until execv. The casts
    // are needed because execv takes pointers to non-const char.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.constData()));
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    // Encoded before the fork, so that the child has nothing left to allocate and makes only
    // system calls up to execv.
    const QByteArray work = QFile::encodeName(dir.path());
    testsupport::ProcessResult r;
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Standard input at its end: a question from the program would read end of file instead of
        // waiting for a key.
        const int in = ::open("/dev/null", O_RDONLY);
        // _exit leaves without running the destructors and exit handlers copied from the test
        // process, which would otherwise act a second time. 127 is also what a failed execv gives,
        // and no case expects it.
        if (out < 0 || err < 0 || in < 0 || ::chdir(work.constData()) != 0)
            ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(program.constData(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // Without a child, or without its status, the result goes back as it was constructed, with no
    // output read.
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return r;
    // A program ended by a signal has no exit code; -1 keeps it apart from the codes 0 to 2 that
    // the cases expect.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Read after waitpid, when the child has ended and its output is complete.
    r.out = readFile(QFile::decodeName(outPath));
    r.err = readFile(QFile::decodeName(errPath));
    QFile::remove(QFile::decodeName(outPath));
    QFile::remove(QFile::decodeName(errPath));
    return r;
}

// QTemporaryDir::filePath() takes a name starting with ':' for a resource.
QString inDir(const TempDir &dir, const QString &name)
{
    return dir.path() + QLatin1Char('/') + name;
}

QStringList entries(const QString &dir)
{
    // Hidden entries are listed too, so a leftover whose name starts with a dot is noticed. The
    // input block is taken out because the tests put it there themselves.
    QStringList e = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    e.removeAll(QStringLiteral("blok.bin"));
    return e;
}

// Another program's SQLite file: a table of its own, no application_id.
void writeForeignDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    // The ASSERT macros return from the function on failure, which is why this helper is void; the
    // caller goes on after it.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('keep me');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// Every name that reaches the file is a plain file in the working folder;
// an empty one is wrong usage and creates nothing.
TEST(CliDbNames, BadNames)
{
    // SQLite itself reads ":memory:" and a "file:" URI with mode=memory as databases in memory,
    // where an import would report success and leave nothing behind. These rows require a file of
    // literally that name instead.
    const struct {
        const char *name;
        QStringList dbArgs;
        bool foreign;        // the name is another program's SQLite file already
        int importExit;      // import of the example block
        QString createdFile; // the file that holds our data afterwards, if any
        QString errContains;
    } cases[] = {
        {"empty", {"--db", ""}, false, 2, {}, QStringLiteral("Není zadán název souboru s daty.")},
        {"empty after =", {"--db="}, false, 2, {}, QStringLiteral("Není zadán název souboru s daty.")},
        {"memory", {"--db", ":memory:"}, false, 0, QStringLiteral(":memory:"), {}},
        {"uri", {"--db", "file:x?mode=memory"}, false, 0, QStringLiteral("file:x?mode=memory"), {}},
        {"colon, new", {"--db", ":new.db"}, false, 0, QStringLiteral(":new.db"), {}},
        {"colon, foreign", {"--db", ":other.db"}, true, 1, {}, QStringLiteral(":other.db")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("blok.bin"), kExampleBlock);
        QByteArray foreignBytes;
        if (c.foreign) {
            // last() is the bare file name because the foreign case gives "--db" and its value as
            // two arguments; a "--db=name" row could not be marked foreign.
            writeForeignDatabase(inDir(dir, c.dbArgs.last()));
            foreignBytes = readFile(inDir(dir, c.dbArgs.last()));
        }
        // Taken after the setup, so the foreign file itself counts as present.
        const QStringList before = entries(dir.path());

        // The import runs first on purpose: the two reading commands after it use whatever file it
        // made, or show that there is none.
        const auto imp = cli(dir, c.dbArgs + QStringList{"import", "blok.bin"});
        EXPECT_EQ(imp.exitCode, c.importExit) << imp.err.constData();
        EXPECT_TRUE(QString::fromUtf8(imp.err).contains(c.errContains)) << imp.err.constData();
        const auto runs = cli(dir, c.dbArgs + QStringList{"runs"});
        const auto pts = cli(dir, c.dbArgs + QStringList{"points", "1"});

        if (c.foreign) {
            // Compared after all three commands, so a change made by a reader would be caught as
            // well.
            EXPECT_EQ(readFile(inDir(dir, c.dbArgs.last())), foreignBytes)
                << "another program's file was changed";
            EXPECT_EQ(entries(dir.path()), before);
            EXPECT_EQ(runs.exitCode, 1) << runs.err.constData();
        } else if (c.createdFile.isEmpty()) {
            // Covers the readers too: neither runs nor points may create a file when the name is
            // empty.
            EXPECT_TRUE(entries(dir.path()).isEmpty()) << entries(dir.path()).join(' ').toStdString();
            EXPECT_EQ(runs.exitCode, 2);
            EXPECT_EQ(pts.exitCode, 2);
            // "Ulo" begins the message of a successful import, as in "Uloženy 2 body".
            EXPECT_FALSE(imp.out.contains("Ulo")) << "success reported without a file";
        } else {
            // The data is in a plain file of exactly that name, and reads back.
            EXPECT_EQ(entries(dir.path()), QStringList{c.createdFile});
            // The block holds two points. The path is given in full, so the name no longer starts
            // with a colon and cannot be taken for anything but a file.
            EXPECT_EQ(TrackStore(inDir(dir, c.createdFile), TrackStore::Mode::ReadOnly).pointCount(), 2);
            EXPECT_EQ(pts.exitCode, 0) << pts.err.constData();
            // Three line ends: the CSV header and two points.
            EXPECT_EQ(pts.out.count("\r\n"), 3);
        }
    }
}

#ifdef MORVIKA_DEVSIM_PATH
// Wrong usage ends the program before the device is asked anything: the
// records stay new, and a later download with a real file gets them all.
TEST(CliDbNames, EmptyNameNeverTalksToTheDevice)
{
    TempDir dir;
    writeFile(dir.file("blok.bin"), kExampleBlock);
    // One simulator serves both runs. Records marked read by the refused run would therefore be
    // missing from the second.
    testsupport::DevsimProcess sim({QStringLiteral("--block"), dir.file("blok.bin")});
    // The same arguments, --mark-read included, are used twice, so the file name is the one
    // difference between the runs.
    const QStringList download{"download", "--port", sim.path(), "--yes", "--mark-read"};
    const auto bad = cli(dir, QStringList{"--db", ""} + download);
    EXPECT_EQ(bad.exitCode, 2) << bad.err.constData();
    EXPECT_FALSE(bad.out.contains("Ulo")) << bad.out.constData();
    EXPECT_FALSE(bad.err.contains("Ulo")) << bad.err.constData();
    EXPECT_EQ(entries(dir.path()), QStringList{});

    const auto good = cli(dir, QStringList{"--db", "behy.cds"} + download);
    EXPECT_EQ(good.exitCode, 0) << good.err.constData();
    // Both points arrive, so the first run took nothing from the device.
    EXPECT_EQ(TrackStore(dir.file("behy.cds"), TrackStore::Mode::ReadOnly).pointCount(), 2)
        << "the records were marked read by the refused run";
}
#endif

// The check command, and every write command refusing a damaged file in the
// words of the check, the file left as it was.
namespace
{

// writeDamaged creates the file at the given path and returns its bytes. They are the reference
// for the comparison after all the commands, so the helper works for any kind of damage with that
// signature.
void damagedFileIsReportedAndNeverWritten(QByteArray (*writeDamaged)(const QString &))
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    const QByteArray damaged = writeDamaged(path);
    // An empty result would mean there is no damaged file to test, and the later comparison would
    // prove nothing.
    ASSERT_FALSE(damaged.isEmpty());
    writeFile(dir.file("blok.bin"), kExampleBlock);

    const auto check = cli(dir, {"check"});
    EXPECT_EQ(check.exitCode, 1);
    // The check prints its findings on standard output and the refusal on standard error, so both
    // streams are looked at.
    EXPECT_NE(check.out, QByteArray("ok\n"));
    EXPECT_FALSE(check.out.isEmpty());
    const QString refusal = QString::fromUtf8(check.err);
    EXPECT_TRUE(refusal.contains(QStringLiteral("je poškozený"))) << check.err.constData();
    EXPECT_TRUE(refusal.contains(QStringLiteral("behy.cds.bak"))) << check.err.constData();

    // comment with a text writes; with a run number alone it reads, and then belongs to kReaders
    // below.
    const QStringList writes[] = {{"import", "blok.bin"}, {"comment", "3", "text"}};
    for (const QStringList &w : writes) {
        SCOPED_TRACE(w.first().toStdString());
        const auto r = cli(dir, w);
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("je poškozený"))) << r.err.constData();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("behy.cds.bak"))) << r.err.constData();
        EXPECT_FALSE(r.out.contains("Ulo"));
    }
#ifdef MORVIKA_DEVSIM_PATH
    {
        // The device offers real records here, so the refusal has to come from the damaged file
        // and not from an empty device.
        testsupport::DevsimProcess sim({QStringLiteral("--block"), dir.file("blok.bin")});
        const auto r = cli(dir, {"download", "--port", sim.path(), "--yes", "--mark-read"});
        EXPECT_EQ(r.exitCode, 1) << r.err.constData();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("je poškozený"))) << r.err.constData();
        EXPECT_FALSE(QString::fromUtf8(r.err).contains(QStringLiteral("osahuje"))) << "the device was asked";
    }
#endif
    EXPECT_EQ(readFile(path), damaged);
    // The messages name behy.cds.bak, but the program must not have made such a file itself.
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));

    // A sound file passes.
    TempDir sound;
    // The counterpart: a check that called any file damaged would pass everything above and fail
    // here.
    testsupport::writeLongFile(sound.file("behy.cds"));
    const auto ok = cli(sound, {"check"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.constData();
    EXPECT_EQ(ok.out, QByteArray("ok\n"));
}

} // namespace

// Two kinds of damage: a child pointer of the index to a page the file does
// not have, and an entry in a leaf of the index that names the wrong point,
// which only the full check sees.
TEST(CliCheck, DamagedFileIsReportedAndNeverWritten)
{
    // Each function runs in fresh folders of the helper, so the two kinds of damage do not meet.
    for (auto write : {testsupport::writeDamagedFile, testsupport::writeFileWithDamagedIndexLeaf})
        damagedFileIsReportedAndNeverWritten(write);
}

namespace
{

// The commands that only read, on the long file's run 7.
const QStringList kReaders[] = {{"runs"},         {"runs", "--json"}, {"points", "7"},
                                {"comment", "7"}, {"stats", "7"},     {"check"}};

} // namespace

TEST(CliReadOnly, ReadersWorkWhileAnotherProcessWrites)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    writeFile(dir.file("blok.bin"), kExampleBlock);
    // Lives until the end of the test, so the readers and the import below all run while it holds
    // the file.
    testsupport::WriterInAnotherProcess writer(path);
    // Without a lock really held, the readers would pass without having met a writer.
    ASSERT_TRUE(writer.holding());
    for (const QStringList &r : kReaders) {
        SCOPED_TRACE(r.join(' ').toStdString());
        const auto res = cli(dir, r);
        EXPECT_EQ(res.exitCode, 0) << res.err.constData();
    }
    // Run 7 has 100 points; with the header that makes 101 line ends.
    EXPECT_EQ(cli(dir, {"points", "7"}).out.count("\r\n"), 101);
    // Writers keep the exclusive lock.
    const auto imp = cli(dir, {"import", "blok.bin"});
    // The import has to fail with a message that the file is in use, where the readers succeeded.
    EXPECT_EQ(imp.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(imp.err).contains(QStringLiteral("používá"))) << imp.err.constData();
}

TEST(CliReadOnly, ReadersWorkInAFolderWithoutWriteRight)
{
    TempDir dir;
    // A folder inside the temporary one, so its rights can be taken away while the block outside
    // stays usable.
    const QString folder = dir.file("ro");
    ASSERT_TRUE(QDir().mkdir(folder));
    testsupport::writeLongFile(folder + "/behy.cds");
    writeFile(dir.file("blok.bin"), kExampleBlock);
    // Comes after the file is written. Without write right on the folder no file can be created in
    // it, a journal of SQLite included, though the data file keeps its own mode.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // The right comes back on each way out, the skip and failed assertions included. Declared
    // after dir, it is destroyed first, so the temporary folder can then delete its contents.
    struct Restore {
        QByteArray f;
        ~Restore() { ::chmod(f.constData(), 0755); }
    } restore{QFile::encodeName(folder)};
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        GTEST_SKIP() << "this user (root?) may write into a chmod 555 folder, so it is no read-only folder";
    const QByteArray before = readFile(folder + "/behy.cds");
    for (const QStringList &r : kReaders) {
        SCOPED_TRACE(r.join(' ').toStdString());
        const auto res = cli(dir, r, folder);
        EXPECT_EQ(res.exitCode, 0) << res.err.constData();
    }
    // The block needs its full path because the working folder is now the read-only one.
    const auto imp = cli(dir, {"import", dir.file("blok.bin")}, folder);
    EXPECT_EQ(imp.exitCode, 1);
    EXPECT_EQ(readFile(folder + "/behy.cds"), before);
    // Hidden entries count too, so a leftover lock or journal file would show.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"behy.cds"});
}

// Each message names the real reason.
TEST(CliMessages, NameTheRealReason)
{
    TempDir dir;
    const QByteArray latin1Name("blok-\xe8\xed\xf9.bin"); // "blok-číů.bin" in ISO 8859-2
    // Joined as bytes: a trip through QString would replace those that are not valid UTF-8 and
    // name a different file.
    const QByteArray latin1Path = QFile::encodeName(dir.path()).append('/').append(latin1Name);
    // The temporary folder cannot remove a name it cannot decode.
    struct Unlink {
        QByteArray path;
        ~Unlink() { ::unlink(path.constData()); }
    } unlinkLater{latin1Path};
    {
        // Plain system calls take the name byte for byte.
        const int fd = ::open(latin1Path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, kExampleBlock.constData(), size_t(kExampleBlock.size())), kExampleBlock.size());
        ::close(fd);
    }
    writeFile(dir.file("blok.bin"), kExampleBlock);
    // contains is the reason that must be given, lacks a plausible wrong one that must not. The
    // two long run numbers overflow differently: 99999999999 is past 32 bits but fits in 64, the
    // 24-digit one fits in neither, and both must be called out of range rather than not a number.
    // A path leading through blok.bin fails because a file stands where a folder should, which is
    // not the same as a missing file.
    const struct {
        const char *what;
        QByteArrayList args;
        int exit;
        QString contains;
        QString lacks;
    } cases[] = {
        {"name not in UTF-8",
         {"--db", "a.cds", "import", latin1Name},
         0,
         QStringLiteral("Uloženy 2 body"),
         QStringLiteral("neexistuje")},
        {"missing file",
         {"--db", "a.cds", "import", "chybi.bin"},
         1,
         QStringLiteral("soubor neexistuje"),
         {}},
        {"name through a file",
         {"--db", "a.cds", "import", "blok.bin/x"},
         1,
         QStringLiteral("Not a directory"),
         QStringLiteral("neexistuje")},
        {"--db without a value",
         {"--db"},
         2,
         QStringLiteral("přepínač --db potřebuje"),
         QStringLiteral("neznámý přepínač")},
        {"run past the range",
         {"points", "99999999999"},
         2,
         QStringLiteral("je mimo rozsah"),
         QStringLiteral("není celé číslo")},
        {"run far past the range",
         {"stats", "999999999999999999999999"},
         2,
         QStringLiteral("je mimo rozsah"),
         QStringLiteral("není celé číslo")},
        {"run not a number", {"comment", "12a"}, 2, QStringLiteral("není celé číslo"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The raw start serves all rows, though just the first has a name that needs it.
        const auto r = cliRaw(dir, c.args);
        // Both streams are joined because a row may expect the text of a success or of an error.
        const QString all = QString::fromUtf8(r.out + r.err);
        EXPECT_EQ(r.exitCode, c.exit) << all.toStdString();
        EXPECT_TRUE(all.contains(c.contains)) << all.toStdString();
        // Any text contains an empty string, so a row without a wrong reason has to skip this
        // check.
        if (!c.lacks.isEmpty()) {
            EXPECT_FALSE(all.contains(c.lacks)) << all.toStdString();
        }
    }
}
