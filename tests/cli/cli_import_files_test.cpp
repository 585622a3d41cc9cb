// morvika-cli import FILE… with a mix of formats, as a user runs it: one
// line per file, the failures on standard error, the others still stored.
#include "../formats/import_fixtures.h"
#include "example_block.h"
#include "test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using testsupport::runProgram;
using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    // The zone is fixed because the printed times of points are local ones, and the test below
    // relies on Prague's change to summer time.
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("TZ=Europe/Prague")});
}

TEST(CliImportFiles, MixOfFormatsOneLineEachFailuresDoNotStopTheOthers)
{
    TempDir dir;
    // A fatal failure inside a helper returns only from the helper. The wrapper ends the test here
    // instead of letting it go on without the input file.
    ASSERT_NO_FATAL_FAILURE(importtest::writeWithGpsbabel(dir.path(), "run.gpx",
                                                          QStringLiteral("gpx,gpxver=1.1,garminextensions")));
    ASSERT_NO_FATAL_FAILURE(importtest::writeWithGpsbabel(dir.path(), "run.tcx",
                                                          QStringLiteral("gtrnctr,course=0,sport=Running")));
    ASSERT_NO_FATAL_FAILURE(
        importtest::writeWithGpsbabel(dir.path(), "run.fit", QStringLiteral("garmin_fit")));
    writeFile(dir.file("blok.bin"), testsupport::kExampleBlock);
    // The trk element is still open when </gpx> comes on the third line, which is the line the
    // error message must name.
    writeFile(dir.file("zly.gpx"), "<gpx>\n<trk>\n</gpx>\n");
    // Names say nothing: a FIT named .gpx is read as FIT.
    QFile::copy(dir.file("run.fit"), dir.file("fit-jako.gpx"));

    // The broken and the missing file stand between good ones, so the files after them show that
    // the import went on.
    const auto r =
        cli(dir, {"import", "blok.bin", "run.gpx", "zly.gpx", "run.tcx", "chybi.fit", "fit-jako.gpx"});
    // One failed file is enough for exit code 1, even though other files of the same call were
    // stored.
    EXPECT_EQ(r.exitCode, 1);
    // The TCX holds the same two runs as the GPX, so each is matched to its stored run. The FIT
    // gives its seven points as a single run, which matches neither, and becomes run 4.
    EXPECT_EQ(
        QString::fromUtf8(r.out),
        QStringLiteral("blok.bin: uloženy 2 body do běhu 1.\n"
                       "run.gpx: uloženo 7 bodů do běhů 2–3.\n"
                       "run.tcx: běh 1 v souboru: už je uložen jako běh 2; běh 2 v souboru: už je uložen "
                       "jako běh 3.\n"
                       "fit-jako.gpx: uloženo 7 bodů do běhu 4.\n"));
    // Dropping empty parts removes the piece after the last line break, so the size is the number
    // of messages.
    const QStringList err = QString::fromUtf8(r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(err.size(), 2) << r.err.constData();
    EXPECT_TRUE(
        err[0].startsWith(QStringLiteral("zly.gpx: nelze importovat, chybné XML na řádku 3, ve sloupci ")))
        << err[0].toStdString();
    EXPECT_TRUE(err[0].endsWith(QStringLiteral(". Nic z něj nebylo uloženo.")));
    EXPECT_EQ(err[1],
              QStringLiteral("chybi.fit: nelze importovat, soubor neexistuje. Nic z něj nebylo uloženo."));

    // Points in Prague time, across the change to summer time.
    const auto pts = cli(dir, {"points", "2"});
    ASSERT_EQ(pts.exitCode, 0) << pts.err.constData();
    // The clock jumps from 02:00 to 03:00 that night, so 01:59:50 and 03:00:00 are only ten
    // seconds apart. The IDs go on after the two points of the block.
    EXPECT_TRUE(pts.out.contains("\r\n3,2,2024-03-31,01:59:50,50.08,14.42,200,0,120,,,,\r\n"))
        << pts.out.constData();
    EXPECT_TRUE(pts.out.contains("\r\n4,2,2024-03-31,03:00:00,50.0801,14.4201,201,")) << pts.out.constData();

    // The same files again: nothing new, and no failure among them.
    const auto again = cli(dir, {"import", "run.gpx", "run.fit"});
    EXPECT_EQ(again.exitCode, 0) << again.err.constData();
    // run.fit was never imported under this name. It is known because its content was stored from
    // fit-jako.gpx.
    EXPECT_EQ(
        QString::fromUtf8(again.out),
        QStringLiteral("run.gpx: běh 1 v souboru: už je uložen jako běh 2; běh 2 v souboru: už je uložen "
                       "jako běh 3.\nrun.fit: už je uložen jako běh 4.\n"));
}

TEST(CliImportFiles, NoFileIsWrongUsage)
{
    TempDir dir;
    const auto r = cli(dir, {"import"});
    EXPECT_EQ(r.exitCode, 2);
    // The command line is refused before the program creates its file.
    EXPECT_FALSE(QFile::exists(dir.file("behy.cds")));
}

} // namespace
