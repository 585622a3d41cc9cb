// morvika-cli import, run as a user would run it, on a fresh folder.
#include "example_block.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using testsupport::kExampleBlock;
using testsupport::runProgram;
using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

// A block whose first record names the given month (BCD).
QByteArray monthPatched(QByteArray block, int month)
{
    // A block is one leading byte followed by records of 23 bytes, and the month is byte 16 of a
    // record. The block is taken by value, so the shared example stays unchanged.
    block[1 + 16] = char(month);
    return block;
}

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    // No environment is passed here, unlike in the other command line tests. The relative file
    // names used below resolve in the test's folder.
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path());
}

} // namespace

TEST(CliImport, ExampleIntoEmptyFileThenPointsOfRun1)
{
    TempDir dir;
    writeFile(dir.file("blok.bin"), kExampleBlock);
    // 47 is the leading byte and two records of 23 bytes. The slices taken from the example in the
    // tests below depend on this layout.
    ASSERT_EQ(kExampleBlock.size(), 47);

    const auto imp = cli(dir, {"import", "blok.bin"});
    EXPECT_EQ(imp.exitCode, 0) << imp.err.constData();
    EXPECT_EQ(QString::fromUtf8(imp.out), QStringLiteral("Uloženy 2 body do běhu 1.\n"));
    EXPECT_TRUE(imp.err.isEmpty()) << imp.err.constData();
    EXPECT_TRUE(QFile::exists(dir.file("behy.cds")));

    const auto pts = cli(dir, {"points", "1"});
    ASSERT_EQ(pts.exitCode, 0) << pts.err.constData();
    // Rows end in CR LF, and the four trailing columns stay empty because the records have no
    // values for them.
    EXPECT_EQ(
        pts.out,
        QByteArray(
            "ID,ID_beh,datum,cas,z_sirka,z_delka,n_vyska,rychlost,tep,komentar,kadence,vykon,teplota\r\n"
            "1,1,2011-05-21,07:05:09,49.1872427,16.2263187,287.5,10.060064,140,,,,\r\n"
            "2,1,2011-05-21,07:05:09,49.1872427,16.2263187,287.5,22.85368,140,,,,\r\n"));
}

TEST(CliImport, ContinuesTheNumberingOfTheFile)
{
    TempDir dir;
    {
        // The inner scope closes the store before the program opens the same file.
        TrackStore store(dir.file("data.cds"));
        TrackPoint p;
        p.id = 730;
        p.run = 12;
        p.date = QDate(2011, 5, 20);
        p.time = QTime(8, 0);
        store.appendPoints({p});
    }
    // The third record is a copy of the first, taken from behind the leading byte; a block has
    // that byte only once, at its start.
    writeFile(dir.file("blok.bin"), kExampleBlock + kExampleBlock.mid(1, 23));
    const auto imp = cli(dir, {"--db", "data.cds", "import", "blok.bin"});
    ASSERT_EQ(imp.exitCode, 0) << imp.err.constData();
    // The highest run is 12 and the records carry the run offset 1, so they go to run 13. IDs go
    // on from 730 in the same way, which gives 731 to 733.
    EXPECT_EQ(QString::fromUtf8(imp.out), QStringLiteral("Uloženy 3 body do běhu 13.\n"));

    TrackStore store(dir.file("data.cds"));
    const std::vector<TrackPoint> pts = store.points(13);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0].id, 731);
    EXPECT_EQ(pts[1].id, 732);
    EXPECT_EQ(pts[2].id, 733);
    EXPECT_EQ(pts[1].speed, 22.85368);
}

TEST(CliImport, ReportsRunsCompactlyAndSkippedRecordsOnStandardError)
{
    TempDir dir;
    QByteArray rec = kExampleBlock.mid(1, 23);
    // The last byte of a record, at index 22, is its run offset. Records with the same offset
    // belong to the same run.
    auto withOffset = [&](int offset) {
        QByteArray r = rec;
        r[22] = char(offset);
        return r;
    };
    QByteArray badDate = withOffset(1);
    // The date is in BCD, so 0x13 reads as month 13 and not as 19.
    badDate[16] = char(0x13); // month 13
    // Seven records with the offsets 1, 2, 1 (bad date), 3, 5, 5, 5. Six are stored, the skipped
    // one is number 3, and offset 4 is missing on purpose: the gap stays in the numbering, so the
    // output must say 1–3, 5 and not 1–5.
    const QByteArray data = QByteArray(1, '\0') + withOffset(1) + withOffset(2) + badDate + withOffset(3) +
                            withOffset(5) + withOffset(5) + withOffset(5);
    writeFile(dir.file("blok.bin"), data);

    const auto imp = cli(dir, {"import", "blok.bin"});
    // Skipping a record is only a warning: the exit code stays 0 as long as the other records are
    // stored.
    ASSERT_EQ(imp.exitCode, 0) << imp.err.constData();
    EXPECT_EQ(QString::fromUtf8(imp.out), QStringLiteral("Uloženo 6 bodů do běhů 1–3, 5.\n"));
    EXPECT_EQ(
        QString::fromUtf8(imp.err),
        QStringLiteral("Varování: Jeden záznam ze zařízení nebyl uložen, protože má neplatné datum, čas nebo "
                       "polohu. Neuloženo: 1 z 7 (záznam č. 3).\n"));
}

TEST(CliImport, FailuresExitWithOneClearLine)
{
    // The slices differ by one byte: left(23) is the leading byte and 22 bytes, one short of a
    // record, while left(24) holds exactly one whole record, here with an impossible month.
    const struct {
        const char *what;
        QByteArray file; // written as blok.bin unless empty and named "missing"
        QStringList args;
        int exitCode;
        QString errStart;
        bool dbCreated;
    } cases[] = {
        {"missing file",
         {},
         {"import", "chybi.bin"},
         1,
         QStringLiteral("Blok dat ze zařízení nelze načíst ze souboru chybi.bin: soubor neexistuje."),
         false},
        {"a folder",
         {},
         {"import", "."},
         1,
         QStringLiteral("Blok dat ze zařízení nelze načíst ze souboru .: je to "
                        "složka"),
         false},
        {"no whole record",
         kExampleBlock.left(23),
         {"import", "blok.bin"},
         1,
         QStringLiteral("Pri ukladani dat nastala chyba. Soubor blok.bin neobsahuje žádný celý záznam"),
         false},
        {"empty file",
         QByteArray(""),
         {"import", "blok.bin"},
         1,
         QStringLiteral("Pri ukladani dat nastala chyba. Soubor blok.bin"),
         false},
        {"only impossible records",
         monthPatched(kExampleBlock.left(24), 0x13),
         {"import", "blok.bin"},
         1,
         QStringLiteral(
             "blok.bin: nelze importovat, neznámý formát souboru (čtou se soubory GPX, TCX a FIT); "
             "ani jako blok dat ze zařízení ho číst nelze: 1 z 1 záznamů má neplatné datum, čas "
             "nebo polohu. Nic z něj nebylo uloženo.\n"),
         false}, // nothing was stored: the file it made is gone again
        {"no file named", {}, {"import"}, 2, QStringLiteral("morvika-cli: "), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A null array means that no file is written, while QByteArray("") is empty but not null
        // and gives a file of zero bytes. Testing isEmpty() here would lose the empty file case.
        if (!c.file.isNull())
            writeFile(dir.file("blok.bin"), c.file);
        const auto r = cli(dir, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(c.errStart)) << r.err.constData();
        // The count is checked only for failures with exit code 1; wrong usage may print more than
        // one line. A case whose expected text already holds its line break is left out too.
        if (c.exitCode == 1 && !c.errStart.contains(QLatin1Char('\n'))) {
            EXPECT_EQ(QString::fromUtf8(r.err).count(QLatin1Char('\n')), 1) << r.err.constData();
        }
        EXPECT_EQ(QFile::exists(dir.file("behy.cds")), c.dbCreated);
    }
}

// A write command that stores nothing leaves no new file behind, however
// many files it was given; into an existing file it changes no byte.
TEST(CliImport, ImportThatStoresNothingLeavesNoNewFile)
{
    TempDir dir;
    writeFile(dir.file("a.gpx"), "<gpx><trk><trkseg></trkseg></trk></gpx>");
    writeFile(dir.file("b.xml"), "<root/>");
    writeFile(dir.file("c.bin"), kExampleBlock.left(23));
    // The inputs fail in different ways: a track without points, XML of another kind, a block one
    // byte short of a record, and a file that does not exist.
    const auto r = cli(dir, {"import", "a.gpx", "b.xml", "c.bin", "chybi.fit"});
    EXPECT_EQ(r.exitCode, 1) << r.err.constData();
    // Three line breaks for four files: not every file that stores nothing adds a line to standard
    // error.
    EXPECT_EQ(QString::fromUtf8(r.err).count(QLatin1Char('\n')), 3) << r.err.constData();
    EXPECT_FALSE(QFile::exists(dir.file("behy.cds")));
    // A side file left next to the removed database would be a leftover as well.
    EXPECT_FALSE(QFile::exists(dir.file("behy.cds-journal")));

    writeFile(dir.file("blok.bin"), kExampleBlock);
    ASSERT_EQ(cli(dir, {"import", "blok.bin"}).exitCode, 0);
    // The bytes are read after a successful import, so the comparison below covers a file that
    // holds a run, not an empty one.
    const QByteArray stored = testsupport::readFile(dir.file("behy.cds"));
    EXPECT_EQ(cli(dir, {"import", "b.xml", "c.bin"}).exitCode, 1);
    EXPECT_EQ(testsupport::readFile(dir.file("behy.cds")), stored);
}

// Files that are not blocks of device records read as records decode to a
// few by chance (a time, a date and a place that exist); they once gave
// runs in 2031 at longitude 334°. Most of their records are impossible, so
// nothing of them is stored and the line says why.
TEST(CliImport, FilesThatAreNoDeviceBlocksStoreNothing)
{
    TempDir dir;
    {
        TrackStore store(dir.file("behy.cds"));
        std::vector<TrackPoint> points;
        // Dividing by 3 puts three points into each of 40 runs, one run a day, with points 10 s
        // apart. For i = 4 this is point 5 in run 2, on 2 January at 07:00:10.
        for (int i = 0; i < 120; ++i)
            points.push_back(testsupport::trackPoint(i + 1, 1 + i / 3, QDate(2024, 1, 1).addDays(i / 3),
                                                     QTime(7, 0).addSecs(i % 3 * 10), 49.2 + i * 1e-4, 16.6,
                                                     250, 10, 140));
        store.appendPoints(points);
    }
    const auto runs = cli(dir, {"runs"});
    ASSERT_EQ(runs.exitCode, 0) << runs.err.constData();
    // The program's own table and CSV serve as input: plain text that is long enough to be cut
    // into many records.
    writeFile(dir.file("runs.tsv"), runs.out);
    const auto points = cli(dir, {"points", "3"});
    ASSERT_EQ(points.exitCode, 0) << points.err.constData();
    writeFile(dir.file("points.csv"), points.out);
    writeFile(dir.file("services"), "# Network services, Internet style\n"
                                    "tcpmux\t\t1/tcp\t\t\t\t# TCP port service multiplexer\n"
                                    "echo\t\t7/tcp\n"
                                    "echo\t\t7/udp\n"
                                    "discard\t\t9/tcp\t\tsink null\n"
                                    "systat\t\t11/tcp\t\tusers\n"
                                    "daytime\t\t13/tcp\n"
                                    "netstat\t\t15/tcp\n"
                                    "qotd\t\t17/tcp\t\tquote\n"
                                    "chargen\t\t19/tcp\t\tttytst source\n");
    QStringList files{"runs.tsv", "points.csv", "services"};
    // The system's own list is tried too where there is one. The shortened copy above keeps the
    // case covered on machines without it.
    if (QFile::exists("/etc/services"))
        files << "/etc/services";
    const QByteArray before = testsupport::readFile(dir.file("behy.cds"));
    // The pattern covers the whole of standard error, so a second line would not match. It
    // captures the file name, the number of impossible records and the number of all records.
    static const QRegularExpression line(
        "^(.*): nelze importovat, neznámý formát souboru \\(čtou se soubory GPX, TCX a FIT\\); ani jako blok "
        "dat "
        "ze zařízení ho číst nelze: ([0-9]+) z ([0-9]+) záznamů má neplatné datum, čas nebo polohu\\. Nic z "
        "něj nebylo uloženo\\.\n$");
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const auto r = cli(dir, {"import", file});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(r.err));
        // This must be fatal, because the captures read below are empty without a match.
        ASSERT_TRUE(m.hasMatch()) << r.err.constData();
        EXPECT_EQ(m.captured(1), file);
        // More than half of the records have to be impossible: 3 of 5 passes as 6 > 5, while 2 of
        // 4 does not, as 4 is not greater than 4.
        EXPECT_GT(2 * m.captured(2).toInt(), m.captured(3).toInt());
        // Checked for each file, because the few records that decode by chance must not be stored
        // either.
        EXPECT_EQ(testsupport::readFile(dir.file("behy.cds")), before);
    }
}
