// Where morvika-cli writes its output and what it reads: never over the data
// file or its backups, into a FIFO or a device as it is, every character of a
// comment as XML can carry it, and never an invented empty file.
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path());
}

void fill(const QString &path)
{
    using testsupport::trackPoint;
    TrackStore s(path);
    s.appendPoints({trackPoint(1, 1, QDate(2024, 5, 1), QTime(7, 0), 50.0, 14.0),
                    trackPoint(2, 1, QDate(2024, 5, 1), QTime(7, 1), 50.001, 14.0),
                    trackPoint(3, 2, QDate(2024, 5, 2), QTime(7, 0), 50.0, 14.0),
                    trackPoint(4, 3, QDate(2024, 5, 3), QTime(7, 0), 50.0, 14.0)});
}

bool isFifo(const QString &path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

const QStringList kExport{"export", "--all", "--format", "gpx", "-o"};
const QStringList kMap{"map", "1", "-o"};

} // namespace

TEST(CliOutput, NeverWritesOverTheDataFileOrItsBackups)
{
    TempDir dir;
    const QString data = dir.file("behy.cds");
    fill(data);
    QFile::copy(data, data + ".bak");
    QFile::copy(data, data + ".v1.bak");
    ASSERT_TRUE(QFile::link(data, dir.file("odkaz.gpx")));
    ASSERT_EQ(
        ::link(QFile::encodeName(data).constData(), QFile::encodeName(dir.file("tvrdy.gpx")).constData()), 0);
    ASSERT_TRUE(QFile::link(data + ".bak", dir.file("zaloha.gpx")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    struct Case {
        const char *output;
        const char *guarded;
    } const cases[] = {
        {"behy.cds", "behy.cds"},
        {"./sub/../behy.cds", "behy.cds"},
        {"odkaz.gpx", "behy.cds"},
        {"tvrdy.gpx", "behy.cds"},
        {"behy.cds.bak", "behy.cds.bak"},
        {"zaloha.gpx", "behy.cds.bak"},
        {"behy.cds.v1.bak", "behy.cds.v1.bak"},
        {"behy.cds.v7.bak", nullptr}, // a format backup still to come
        {"behy.cds.bak.3", nullptr},  // an older day's backup still to come
        {"behy.cds.v1.2.bak", nullptr},
        {"behy.cds.bak.tmp", nullptr},
        // What SQLite and the writer's lock keep beside the file: a page
        // written there is taken for part of the file.
        {"behy.cds-journal", nullptr},
        {"behy.cds-wal", nullptr},
        {"behy.cds-shm", nullptr},
        {"behy.cds.lock", nullptr},
        {"sub/../behy.cds-journal", nullptr},
    };
    for (const QStringList &command : {kExport, kMap}) {
        for (const Case &c : cases) {
            const QString what = command.first() + " -o " + c.output;
            const QByteArray before = readFile(data);
            const QByteArray backupBefore = readFile(data + ".bak");
            const auto r = cli(dir, command + QStringList{c.output});
            EXPECT_EQ(r.exitCode, 1) << what.toStdString();
            const QString err = QString::fromUtf8(r.err);
            // The message names both files.
            EXPECT_TRUE(err.contains(QDir::cleanPath(dir.file(c.output)))) << err.toStdString();
            EXPECT_TRUE(err.contains(data)) << err.toStdString();
            EXPECT_EQ(readFile(data), before) << what.toStdString();
            EXPECT_EQ(readFile(data + ".bak"), backupBefore) << what.toStdString();
            if (c.guarded)
                EXPECT_EQ(readFile(dir.file(c.guarded)), before) << what.toStdString();
            else
                EXPECT_FALSE(QFileInfo::exists(dir.file(c.output))) << what.toStdString();
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6); // nothing new
}

TEST(CliOutput, AFifoOrADeviceIsWrittenToAsItIs)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const auto expectedGpx = cli(dir, {"export", "--all", "--format", "gpx"});
    const auto expectedMap = cli(dir, {"map", "1"});
    ASSERT_EQ(expectedGpx.exitCode, 0);
    ASSERT_EQ(expectedMap.exitCode, 0);

    const QString fifo = dir.file("roura");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const auto &[command, expected] :
         {std::pair{kExport, expectedGpx.out}, std::pair{kMap, expectedMap.out}}) {
        // The child writes what it reads to a file, so that a page larger
        // than a pipe's buffer never waits for this test to read it.
        QProcess reader;
        reader.setStandardOutputFile(dir.file("prijato"));
        reader.start(QStringLiteral("cat"), {fifo});
        ASSERT_TRUE(reader.waitForStarted());
        const auto r = cli(dir, command + QStringList{fifo});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        ASSERT_TRUE(reader.waitForFinished(30000));
        EXPECT_EQ(readFile(dir.file("prijato")), expected) << command.first().toStdString();
        EXPECT_TRUE(isFifo(fifo));
    }

    struct stat before {
    };
    ASSERT_EQ(::stat("/dev/null", &before), 0);
    for (const QStringList &command : {kExport, kMap}) {
        const auto r = cli(dir, command + QStringList{"/dev/null"});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        struct stat after {
        };
        ASSERT_EQ(::stat("/dev/null", &after), 0);
        EXPECT_TRUE(S_ISCHR(after.st_mode));
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }

    // A folder stays refused; a full device says why, in the system's words.
    ASSERT_TRUE(QDir(dir.path()).mkdir("slozka"));
    for (const QStringList &command : {kExport, kMap}) {
        const auto folder = cli(dir, command + QStringList{"slozka"});
        EXPECT_EQ(folder.exitCode, 1);
        EXPECT_TRUE(QFileInfo(dir.file("slozka")).isDir());
        EXPECT_TRUE(folder.err.contains("slozka")) << folder.err.constData();
        const auto full = cli(dir, command + QStringList{"/dev/full"});
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_TRUE(full.err.contains(qt_error_string(ENOSPC).toUtf8())) << full.err.constData();
        EXPECT_FALSE(full.err.contains("Unknown error")) << full.err.constData();
    }
}

TEST(CliOutput, CharactersXmlCannotCarryBecomeReplacementCharacters)
{
    TempDir dir;
    const QString data = dir.file("behy.cds");
    fill(data);
    struct Case {
        QString comment;
        QString written;
    } const cases[] = {
        {QStringLiteral("a\u0001b"), QStringLiteral("a\uFFFDb")},
        {QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b\tc"), QStringLiteral("a\uFFFDb\tc")},
        {QStringLiteral("x") + QChar(0xFFFE) + QChar(0x1F) + QStringLiteral("y\U0001F3C3\u0085"),
         QStringLiteral("x\uFFFD\uFFFDy\U0001F3C3\u0085")},
    };
    for (const Case &c : cases) {
        {
            TrackStore s(data);
            ASSERT_TRUE(s.setComment(2, c.comment));
        }
        for (const char *format : {"gpx", "tcx"}) {
            const QString element = QLatin1String(format) == QLatin1String("gpx") ? "desc" : "Notes";
            const auto toStdout = cli(dir, {"export", "--all", "--format", format});
            QFile::remove(dir.file("out.xml"));
            const auto toFile = cli(dir, {"export", "--all", "--format", format, "-o", "out.xml"});
            for (const auto &[r, bytes] :
                 {std::pair{toStdout, toStdout.out}, std::pair{toFile, readFile(dir.file("out.xml"))}}) {
                ASSERT_EQ(r.exitCode, 0) << r.err.constData();
                QXmlStreamReader xml(bytes);
                QStringList texts;
                int runs = 0;
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement() && xml.name() == element)
                        texts << xml.readElementText();
                    if (xml.isStartElement() &&
                        (xml.name() == QLatin1String("trk") || xml.name() == QLatin1String("Activity")))
                        ++runs;
                }
                EXPECT_FALSE(xml.hasError()) << format << ": " << xml.errorString().toStdString();
                EXPECT_EQ(texts, QStringList{c.written}) << format;
                EXPECT_EQ(runs, 3) << format; // the runs after it are there too
            }
        }
    }
    // The comment itself is kept as it was stored.
    EXPECT_EQ(TrackStore(data, TrackStore::Mode::ReadOnly).run(2)->comment, cases[2].comment);
}

TEST(CliOutput, ReadersRefuseAMissingFileAndCreateNothing)
{
    TempDir dir;
    const QStringList readers[] = {
        {"runs"},
        {"runs", "--json"},
        {"points", "1"},
        {"stats", "1"},
        {"stats", "1", "--json"},
        {"comment", "1"},
        {"check"},
        {"export", "--all", "--format", "gpx"},
        {"export", "1", "--format", "tcx", "-o", "out.tcx"},
        {"map", "1"},
        {"map", "1", "-o", "out.html"},
    };
    for (const QString &db : {dir.file("behy.cds"), dir.file("chybi/x.cds")}) {
        for (const QStringList &args : readers) {
            const auto r = cli(dir, QStringList{"--db", db} + args);
            const std::string what = (db + " " + args.join(' ')).toStdString();
            EXPECT_EQ(r.exitCode, 1) << what;
            EXPECT_TRUE(r.out.isEmpty()) << what;
            EXPECT_EQ(QString::fromUtf8(r.err).trimmed(),
                      QStringLiteral("Soubor s daty %1 neexistuje.").arg(db))
                << what << ": " << r.err.constData();
            EXPECT_TRUE(
                QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
                << what;
        }
    }

    // An empty file holds no history either; check does not call it sound.
    testsupport::writeFile(dir.file("behy.cds"), {});
    for (const QStringList &args : readers) {
        const auto r = cli(dir, args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_FALSE(r.out.startsWith("ok")) << args.join(' ').toStdString();
    }
    EXPECT_EQ(QFileInfo(dir.file("behy.cds")).size(), 0);
}

TEST(CliOutput, AWriteThatFailsBeforeStoringLeavesNoNewFile)
{
    TempDir dir;
    const auto r = cli(dir, {"comment", "1", "x"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << QDir(dir.path())
               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               .join(' ')
               .toStdString();

    // A write that stores something creates the file, as before.
    fill(dir.file("behy.cds"));
    const auto ok = cli(dir, {"comment", "1", "x"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.constData();
    EXPECT_EQ(TrackStore(dir.file("behy.cds"), TrackStore::Mode::ReadOnly).run(1)->comment,
              QStringLiteral("x"));
}

namespace
{

// Runs morvika-cli with standard output on `out` (a device or a file).
testsupport::ProcessResult cliTo(const TempDir &dir, const QStringList &args, const QString &out)
{
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setStandardOutputFile(out);
    p.start(QStringLiteral(MORVIKA_CLI_PATH), args);
    testsupport::ProcessResult r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = p.readAllStandardError();
    return r;
}

QByteArray stdoutFailure(int error)
{
    return QStringLiteral("Na standardní výstup se nepodařilo zapsat všechno: %1.\n")
        .arg(qt_error_string(error))
        .toUtf8();
}

} // namespace

// Standard output on a full disk: every command that writes to it exits 1
// and says why, in the system's words, on the last line of standard error;
// none reports a success it did not have.
TEST(CliOutput, EveryCommandWritingToAFullDiskExitsOneWithTheReason)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    ASSERT_EQ(cli(dir, {"comment", "1", "Ranní běh"}).exitCode, 0);
    ASSERT_EQ(
        cli(dir, {"zones", "add", "--from", "2024-01-01", "--method", "hrmax", "--max", "190"}).exitCode, 0);
    testsupport::writeFile(dir.file("a.gpx"),
                           "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\">"
                           "<time>2024-06-01T08:00:00Z</time></trkpt></trkseg></trk></gpx>");
    const QStringList commands[] = {
        {"points", "1"},
        {"runs"},
        {"runs", "--json"},
        {"stats", "1"},
        {"stats", "1", "--json"},
        {"totals"},
        {"totals", "--by", "month", "--json"},
        {"bests"},
        {"bests", "--json"},
        {"zones"},
        {"zones", "--json"},
        {"comment", "1"},
        {"check"},
        {"export", "--all", "--format", "gpx"},
        {"export", "1", "--format", "tcx"},
        {"map", "1"},
        {"import", "a.gpx"},
        {"--help"},
        {"--version"},
    };
    for (const QStringList &command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const auto full = cliTo(dir, command, "/dev/full");
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_TRUE(full.err.endsWith(stdoutFailure(ENOSPC))) << full.err.constData();
        // And to a file, the whole output and success.
        const auto whole = cliTo(dir, command, dir.file("out.txt"));
        EXPECT_EQ(whole.exitCode, 0) << whole.err.constData();
        EXPECT_FALSE(testsupport::readFile(dir.file("out.txt")).isEmpty());
    }
    const auto check = cli(dir, {"check"});
    EXPECT_EQ(check.out, "ok\n") << check.err.constData();
}

// A file that stops growing part-way (the size limit of a shell's ulimit -f):
// what was written stays, and the reason is the one of that write, not a
// vague one found at the end.
TEST(CliOutput, OutputCutPartWayTellsTheReasonOfTheWriteThatFailed)
{
    TempDir dir;
    {
        TrackStore s(dir.file("behy.cds"));
        std::vector<TrackPoint> points;
        for (int i = 0; i < 400; ++i)
            points.push_back(testsupport::trackPoint(i + 1, 1, QDate(2024, 5, 1), QTime(7, 0).addSecs(i),
                                                     50.0 + i * 1e-5, 14.0, 250, 10, 140));
        s.appendPoints(points);
    }
    const auto r =
        runProgram(QStringLiteral("/bin/sh"),
                   {"-c", QStringLiteral("trap '' XFSZ; ulimit -f 8; exec '%1' points 1 > body.csv")
                              .arg(QStringLiteral(MORVIKA_CLI_PATH))},
                   dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, stdoutFailure(EFBIG));
    const qint64 size = QFileInfo(dir.file("body.csv")).size();
    EXPECT_GT(size, 0);
    const auto all = cli(dir, {"points", "1"});
    EXPECT_GT(all.out.size(), size);
    EXPECT_TRUE(all.out.startsWith(testsupport::readFile(dir.file("body.csv"))));
}

// Standard output closed by the caller is not taken over by a file the
// command opens: the output fails with the system's reason, and the data
// file is untouched.
TEST(CliOutput, ClosedStandardOutputIsAFailureAndNoFileTakesItsPlace)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const QByteArray before = readFile(dir.file("behy.cds"));
    for (const char *command : {"runs", "points 1", "export --all --format gpx"}) {
        SCOPED_TRACE(command);
        const auto r = runProgram(
            QStringLiteral("/bin/sh"),
            {"-c", QStringLiteral("exec '%1' %2 >&-").arg(QStringLiteral(MORVIKA_CLI_PATH), command)},
            dir.path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.endsWith(stdoutFailure(EBADF))) << r.err.constData();
        EXPECT_EQ(readFile(dir.file("behy.cds")), before);
    }
    // A command that writes nothing there does not mind.
    const auto comment = runProgram(
        QStringLiteral("/bin/sh"),
        {"-c", QStringLiteral("exec '%1' comment 2 text >&-").arg(QStringLiteral(MORVIKA_CLI_PATH))},
        dir.path());
    EXPECT_EQ(comment.exitCode, 0) << comment.err.constData();
    EXPECT_EQ(cli(dir, {"check"}).out, "ok\n");
}
