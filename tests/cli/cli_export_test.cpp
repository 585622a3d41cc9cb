// morvika-cli export: what a script gets on standard output or in a file,
// wrong usage, unknown runs and a failing output.
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

// Makes three runs whose numbers are not in date order: run 2 is from January, run 1 from May, so
// an export sorted by date would differ from one sorted by number. The store is closed when the
// function returns, before morvika-cli opens the file.
void fill(const QString &path)
{
    using testsupport::trackPoint;
    TrackStore s(path);
    // The times are local. With the offsets set below, 07:00 on 1 May less 7200 s is 05:00 UTC,
    // and 12:00 on 15 January less 3600 s is 11:00 UTC, the values the TCX cases expect.
    std::vector<TrackPoint> points = {
        trackPoint(1, 1, QDate(2024, 5, 1), QTime(7, 0), 50.0, 14.0, 280, 10, 140),
        trackPoint(2, 1, QDate(2024, 5, 1), QTime(7, 1), 50.001, 14.0, 281, 11, 0),
        trackPoint(3, 2, QDate(2024, 1, 15), QTime(12, 0), 49.2, 16.6, 250, 9, 150),
        trackPoint(4, 3, QDate(2024, 7, 15), QTime(18, 0), 49.3, 16.7, 251, 8, 151)};
    // Recorded in Prague, in summer time but for the January run.
    for (TrackPoint &p : points)
        p.utcOffsetS = p.date.month() == 1 ? 3600 : 7200;
    s.appendPoints(points);
}

// Sets the program's time zone to Prague, so that the results do not hang on the zone of the
// machine that runs the tests.
testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("TZ=Europe/Prague")});
}

// Collects what the pattern's first group catches, in document order. The dot does not match a
// line break, so the greedy .* stays within its line; two elements on one line would come out as a
// single string.
QStringList matches(const QByteArray &text, const char *pattern)
{
    QStringList out;
    auto it = QRegularExpression(QLatin1String(pattern)).globalMatch(QString::fromUtf8(text));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

} // namespace

TEST(CliExport, StandardOutputAndFileHoldTheSameRunsInTheOrderNamed)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    // GPX runs are told apart by the number in their name, TCX runs by their start in UTC. Naming
    // 3 before 1 must give 3 first, while --all goes by number, with run 1 of May before run 2 of
    // January. The third case also covers --format= with an equals sign, ahead of the run numbers.
    struct Case {
        QStringList args;
        const char *pattern;
        QStringList expected;
    } cases[] = {
        {{"export", "3", "1", "--format", "gpx"}, "<name>(.*)</name>", {"Záznam č. 3", "Záznam č. 1"}},
        {{"export", "--all", "--format", "gpx"},
         "<name>(.*)</name>",
         {"Záznam č. 1", "Záznam č. 2", "Záznam č. 3"}},
        {{"export", "--format=tcx", "2", "3"},
         "<Id>(.*)</Id>",
         {"2024-01-15T11:00:00Z", "2024-07-15T16:00:00Z"}},
        {{"export", "--all", "--format", "tcx"},
         "<Id>(.*)</Id>",
         {"2024-05-01T05:00:00Z", "2024-01-15T11:00:00Z", "2024-07-15T16:00:00Z"}},
    };
    for (const Case &c : cases) {
        const auto toStdout = cli(dir, c.args);
        ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err.constData();
        EXPECT_TRUE(toStdout.err.isEmpty()) << toStdout.err.constData();
        EXPECT_EQ(matches(toStdout.out, c.pattern), c.expected) << c.args.join(' ').toStdString();
        // Takes away the file of the case before, so that a -o which wrote nothing cannot pass on
        // old content.
        QFile::remove(dir.file("out.xml"));
        const auto toFile = cli(dir, c.args + QStringList{"-o", "out.xml"});
        ASSERT_EQ(toFile.exitCode, 0) << toFile.err.constData();
        EXPECT_TRUE(toFile.out.isEmpty());
        EXPECT_EQ(testsupport::readFile(dir.file("out.xml")), toStdout.out) << c.args.join(' ').toStdString();
    }
}

TEST(CliExport, WrongUsageIsExitTwo)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    // Run 1 is in the file, so the cases that name it must fail for their arguments and not for a
    // missing run. The last number is above 2147483647, the largest signed 32-bit one, and counts
    // as wrong usage (exit 2), not as an unknown run (exit 1).
    const QStringList cases[] = {
        {"export"},
        {"export", "1"},                              // no format
        {"export", "--all"},                          // no format
        {"export", "--format", "gpx"},                // no runs
        {"export", "1", "--all", "--format", "gpx"},  // both
        {"export", "1", "--format", "kml"},           // unknown format
        {"export", "1", "--format"},                  // format without value
        {"export", "1", "--format", "gpx", "-o"},     // -o without value
        {"export", "1", "--format", "gpx", "-o", ""}, // empty name
        {"export", "jedna", "--format", "gpx"},       // not a number
        {"export", "1", "--format", "gpx", "--zip"},  // unknown switch
        {"export", "99999999999", "--format", "gpx"}, // not a 32-bit number
    };
    for (const QStringList &args : cases) {
        const auto r = cli(dir, args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        // The usage text belongs on standard error; a script that redirects standard output must
        // not find it among its data.
        EXPECT_TRUE(r.out.isEmpty()) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("export (BĚH… | --all) --format gpx|tcx [-o SOUBOR]"));
    }
}

TEST(CliExport, UnknownRunIsExitOneAndWritesNothing)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    // Run 1 exists and run 9 does not: the good number must not leave a file holding half of what
    // was asked for.
    const auto r = cli(dir, {"export", "1", "9", "--format", "gpx", "-o", "out.gpx"});
    EXPECT_EQ(r.exitCode, 1);
    // The message gives the data file's absolute path although the command named no file;
    // trimmed() takes off the line end.
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(),
              QStringLiteral("Běh číslo 9 v souboru %1 není.")
                  .arg(QFileInfo(dir.file("behy.cds")).absoluteFilePath()));
    EXPECT_FALSE(QFileInfo::exists(dir.file("out.gpx")));
    const auto toStdout = cli(dir, {"export", "9", "--format", "tcx"});
    EXPECT_EQ(toStdout.exitCode, 1);
    EXPECT_TRUE(toStdout.out.isEmpty());
}

TEST(CliExport, FailingOutputIsExitOneWithTheReason)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    // A full disk behind standard output, and a folder that is not there.
    const auto full = runProgram(
        QStringLiteral("/bin/sh"),
        {"-c",
         QStringLiteral("'%1' export --all --format gpx > /dev/full").arg(QStringLiteral(MORVIKA_CLI_PATH))},
        dir.path());
    // The shell is there for the redirection, and it ends with the status of its last command, so
    // this is morvika-cli's own exit code. Writes to /dev/full fail with ENOSPC, as on a full
    // disk.
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.contains("se nepodařilo zapsat")) << full.err.constData();
    const auto missing = cli(dir, {"export", "--all", "--format", "tcx", "-o", "nikde/out.tcx"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("nikde/out.tcx")) << missing.err.constData();
}

TEST(CliExport, EmptyFileGivesAnEmptyButValidDocument)
{
    TempDir dir;
    {
        // Opening and closing the store without adding a point leaves a data file with no runs;
        // the block closes it before the program starts.
        TrackStore s(dir.file("behy.cds"));
    }
    // Asking for all of no runs succeeds, unlike an export that has neither a run number nor
    // --all, which is wrong usage.
    const auto r = cli(dir, {"export", "--all", "--format", "gpx"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.contains("<gpx")) << r.out.constData();
    EXPECT_FALSE(r.out.contains("<trk>"));
}
