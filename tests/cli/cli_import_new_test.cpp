// morvika-cli import --new DIR…: a watch's drive imported, then nothing new
// after a copy under another name and after a run was deleted; one line per
// file stored or refused, and one with how many were known.
#include "test_support.h"
#include "watch_drive.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    // The hash cache goes to the test's folder, never the user's.
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("TZ=UTC"), QStringLiteral("XDG_CACHE_HOME=") + dir.file("cache")});
}

// The three imports build on each other: the second needs the files known from the first, and the
// third needs the copy counted and run 2 stored.
TEST(CliImportNew, WatchDriveThenCopyThenDeletedRunBringNothingNew)
{
    TempDir dir;
    ASSERT_TRUE(importtest::writeWatchDrive(dir.file("WATCH"), 3));

    const auto first = cli(dir, {"import", "--new", "WATCH"});
    EXPECT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_EQ(QString::fromUtf8(first.out),
              QStringLiteral("WATCH/GARMIN/ACTIVITY/A0.FIT: uloženo 5 bodů do běhu 1.\n"
                             "WATCH/GARMIN/ACTIVITY/A1.FIT: uloženo 5 bodů do běhu 2.\n"
                             "WATCH/GARMIN/ACTIVITY/2024/B2.FIT: uloženo 5 bodů do "
                             "běhu 3.\n"
                             "Již dříve importováno: 0 souborů\n"));
    // Finding the cache here also proves that the redirection in cli() works.
    EXPECT_TRUE(QFile::exists(dir.file("cache/morvika/file-hashes")));

    ASSERT_TRUE(QFile::copy(dir.file("WATCH/GARMIN/ACTIVITY/A1.FIT"), dir.file("WATCH/jiny-nazev.fit")));
    // A file changed just now would be put off as still being written, as the next test shows. The
    // copy has to look settled to be compared with the known files at all.
    ASSERT_TRUE(importtest::settle(dir.file("WATCH/jiny-nazev.fit")));
    const auto second = cli(dir, {"import", "--new", "WATCH"});
    EXPECT_EQ(second.exitCode, 0) << second.err.constData();
    // Four are the three files of the drive and the copy. Known files get no line of their own,
    // only this count.
    EXPECT_EQ(QString::fromUtf8(second.out), QStringLiteral("Již dříve importováno: 4 soubory\n"));

    const auto del = cli(dir, {"delete", "2"});
    ASSERT_EQ(del.exitCode, 0) << del.err.constData();
    // The files are still on the drive, but deleting a run does not make its file new again: the
    // count stays at four and run 2 is not brought back.
    const auto third = cli(dir, {"import", "--new", "WATCH"});
    EXPECT_EQ(QString::fromUtf8(third.out), QStringLiteral("Již dříve importováno: 4 soubory\n"));
    const auto runs = cli(dir, {"runs", "--json"});
    QList<int> numbers;
    for (const QJsonValue &v : QJsonDocument::fromJson(runs.out).array())
        numbers << v.toObject().value(QStringLiteral("run")).toInt();
    // The remaining runs keep their numbers; deleting run 2 leaves a gap and does not turn run 3
    // into 2.
    EXPECT_EQ(numbers, QList<int>({1, 3})) << runs.out.constData();
}

TEST(CliImportNew, RefusedGrowingAndUnreadableAreSaidAndTheRestStored)
{
    TempDir dir;
    ASSERT_TRUE(importtest::writeSettled(dir.file("d/dobry.fit"), importtest::smallActivity(1)));
    ASSERT_TRUE(importtest::writeSettled(dir.file("d/vnoreny/zly.gpx"), "<gpx><trk></gpx>"));
    // Written without settling, unlike the two files above, so that its recent change makes the
    // program leave it for the next import.
    testsupport::writeFile(dir.file("d/pise-se.FIT"), importtest::smallActivity(2)); // changed just now
    const auto r = cli(dir, {"import", "--new", "d", "chybi"});
    EXPECT_EQ(r.exitCode, 1);
    // The file still being written is reported on standard output, since it is only postponed. The
    // refused file and the unreadable folder go to standard error.
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("d/dobry.fit: uloženo 5 bodů do běhu 1.\n"
                                                       "d/pise-se.FIT: soubor se ještě zapisuje, bude "
                                                       "importován příště.\n"
                                                       "Již dříve importováno: 0 souborů\n"));
    const QStringList err = QString::fromUtf8(r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(err.size(), 2) << r.err.constData();
    // The message about the folder comes first although the folder is named second on the command
    // line. The text in the brackets is left open.
    EXPECT_TRUE(err[0].startsWith(QStringLiteral("Složku chybi ("))) << err[0].toStdString();
    EXPECT_TRUE(err[0].endsWith(QStringLiteral(") nelze číst, byla přeskočena.")));
    EXPECT_TRUE(err[1].startsWith(QStringLiteral("d/vnoreny/zly.gpx: nelze importovat, chybné XML")))
        << err[1].toStdString();
    // The refused file is tried again next time; the stored one is known.
    const auto again = cli(dir, {"import", "--new", "d"});
    EXPECT_TRUE(again.err.contains("zly.gpx"));
    // The one known file is dobry.fit. Only the end of the output is compared, so the test does
    // not depend on whether pise-se.FIT counts as settled by now.
    EXPECT_TRUE(again.out.endsWith("Již dříve importováno: 1 soubor\n")) << again.out.constData();
}

// An empty folder list is wrong usage, exit code 2, and must not leave a database behind.
TEST(CliImportNew, NoFolderIsWrongUsage)
{
    TempDir dir;
    const auto r = cli(dir, {"import", "--new"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("import --new potřebuje aspoň jednu složku")) << r.err.constData();
    EXPECT_FALSE(QFile::exists(dir.file("behy.cds")));
}

} // namespace
