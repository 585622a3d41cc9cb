// morvika-cli runs, runs --json and points: what scripts read must be what
// the window shows.
#include "runs/run_grid_model.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

// Starts morvika-cli as a separate process on a small track file and compares what it prints with
// fixed figures and, for the text list, with the rows of RunGridModel. point() builds the points,
// fill() stores them with one comment in behy.cds inside a temporary folder, and cli() runs the
// program there under a chosen locale. The store in fill() goes out of scope before the program
// starts, so the two do not hold the file together. The expected figures follow from the four
// points of fill(), so a change there reaches the text, JSON and CSV tests alike.
TrackPoint point(qint32 id, qint32 run, QTime t, double lat, double lon, double alt, double speed)
{
    return testsupport::trackPoint(id, run, QDate(2024, 5, 1), t, lat, lon, alt, speed);
}

// Two runs; the second passes midnight and carries an awkward comment.
void fill(const QString &path)
{
    TrackStore s(path);
    TrackPoint late = point(4, 2, QTime(0, 10), 0.0, 11.0, 300.0, 9.0);
    // point() dates its points 1 May. Left so, 00:10 would lie 23 h 40 min before the 23:50 point
    // instead of 20 minutes after it.
    late.date = QDate(2024, 5, 2);
    s.appendPoints({point(1, 1, QTime(7, 0), 50.0, 14.0, 280.25, 10.0),
                    point(2, 1, QTime(8, 30, 0, 250), 50.01, 14.0, 290.5, 15.0),
                    point(3, 2, QTime(23, 50), 0.0, 10.0, 310.0, 11.0), late});
    // Comma and quotes matter to the CSV, tab and line break to the tab-separated list, the
    // backslash to whatever escapes with one, and the accented letters to the encoding.
    s.setComment(2, QStringLiteral("Tma,\t\"mráz\"\r\nzpět \\ domů"));
}

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args, const char *lang)
{
    // LC_ALL is emptied because a value inherited from the caller's environment would override
    // LANG, and with it the locale under test.
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("LANG=%1").arg(QLatin1String(lang)), QStringLiteral("LC_ALL=")});
}

} // namespace

TEST(CliRuns, TextListFollowsLocaleAndMatchesGrid)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    struct Case {
        const char *lang;
        QLocale locale;
        const char *speed1;
    } cases[] = {{"cs_CZ.UTF-8", QLocale(QLocale::Czech, QLocale::CzechRepublic), "12,50"},
                 {"en_US.UTF-8", QLocale(QLocale::English, QLocale::UnitedStates), "12.50"}};
    for (const Case &c : cases) {
        const auto r = cli(dir, {"runs"}, c.lang);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // Three lines are the header and two runs. A line break of run 2's comment printed as it
        // is would raise the count.
        const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3);
        // The headings are the same Czech words in both locales; the numbers below them are what
        // changes.
        EXPECT_EQ(lines[0],
                  QStringLiteral("Číslo záznamu\tDatum\tDélka záznamu\tPruměrná rychlost [km/h]\t"
                                 "Maximální převýšení [m]\tDélka trasy [km]\tKomentář záznamu\tSport"));
        TrackStore s(dir.file("behy.cds"));
        RunGridModel grid(c.locale);
        grid.fillRuns(s);
        const QStringList run1 = lines[1].split('\t');
        // The grid's row has one leading cell that the printed list lacks, so mid(1) drops it
        // before the comparison.
        EXPECT_EQ(run1, grid.rowTexts(1).mid(1)) << c.lang;
        // A literal beside the grid comparison: (10 + 15) / 2 = 12.5, so a mistake shared by grid
        // and program would still show.
        EXPECT_EQ(run1[3], QString::fromLatin1(c.speed1));
        EXPECT_EQ(run1[2], "01:30:00");
        const QStringList run2 = lines[2].split('\t');
        // Eight cells match the eight headings; a raw tab from the comment would make a ninth.
        ASSERT_EQ(run2.size(), 8) << lines[2].toStdString();
        EXPECT_EQ(run2[2], "00:20:00");
        // Tab, line break and backslash come out as two-character escapes, while the quotes stay
        // as they are.
        EXPECT_EQ(run2[6], QStringLiteral("Tma,\\t\"mráz\"\\r\\nzpět \\\\ domů"));
    }
}

TEST(CliRuns, JsonIsLocaleFree)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const auto r = cli(dir, {"runs", "--json"}, "cs_CZ.UTF-8");
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonArray runs = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(runs.size(), 2);
    const QJsonObject a = runs[0].toObject(), b = runs[1].toObject();
    EXPECT_EQ(a["run"].toInt(), 1);
    EXPECT_EQ(a["date"].toString(), "2024-05-01");
    EXPECT_EQ(a["start"].toString(), "07:00:00");
    // 7:00:00 to 8:30:00.250 is 5400.25 s. toInt() gives 0 for a number with a fraction, so the
    // program has to write whole seconds.
    EXPECT_EQ(a["duration_s"].toInt(), 5400);
    EXPECT_DOUBLE_EQ(a["avg_speed_kmh"].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(a["max_rise_m"].toDouble(), 10.25);
    // 0.01 degree of latitude, rounded to metres; the comparison is too tight for an unrounded
    // length to pass.
    EXPECT_DOUBLE_EQ(a["route_km"].toDouble(), 1.112);
    EXPECT_EQ(a["points"].toInt(), 2);
    EXPECT_EQ(a["comment"].toString(), "");
    EXPECT_EQ(b["start"].toString(), "23:50:00");
    EXPECT_EQ(b["duration_s"].toInt(), 1200);
    EXPECT_DOUBLE_EQ(b["route_km"].toDouble(), 111.197);
    // JSON carries the comment's real characters, not the escapes of the text list.
    EXPECT_EQ(b["comment"].toString(), QStringLiteral("Tma,\t\"mráz\"\r\nzpět \\ domů"));
}

// The JSON is written without building a QJsonDocument; it stays byte for
// byte what QJsonDocument writes for the same values, also for comments that
// need escapes (control characters, quotes, backslashes, text beyond ASCII
// and beyond the basic plane) and for a file without runs.
TEST(CliRuns, JsonIsWhatQJsonDocumentWrites)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    {
        // The inner scope closes this writer before the program opens the file.
        TrackStore s(dir.file("behy.cds"));
        s.setComment(1, QStringLiteral("\x01\x1f\x7f\b\f/ \u00e9\u20ac") + QString::fromUcs4(U"\U0001F3C3") +
                            QStringLiteral("\"\\"));
    }
    const auto r = cli(dir, {"runs", "--json"}, "cs_CZ.UTF-8");
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.constData();
    // The program's own output is parsed and written again, so key order, indentation, number
    // format and escapes all have to agree.
    EXPECT_EQ(r.out, doc.toJson(QJsonDocument::Indented));
    // The byte comparison would also pass for a comment altered before it was written, so its
    // value is checked too.
    EXPECT_EQ(doc.array()[0].toObject()["comment"].toString(),
              QStringLiteral("\x01\x1f\x7f\b\f/ \u00e9\u20ac") + QString::fromUcs4(U"\U0001F3C3") +
                  QStringLiteral("\"\\"));

    // A file without runs, made by a writer: a reader refuses only a
    // missing one.
    TempDir empty;
    {
        // Constructing the store is enough to create the file, and the end of the scope closes it.
        const TrackStore created(empty.file("behy.cds"));
    }
    const auto e =
        runProgram(QStringLiteral(MORVIKA_CLI_PATH), {"--db", empty.file("behy.cds"), "runs", "--json"},
                   empty.path(), {}, 60000, {});
    ASSERT_EQ(e.exitCode, 0) << e.err.constData();
    EXPECT_EQ(e.out, QJsonDocument(QJsonArray()).toJson(QJsonDocument::Indented));
}

TEST(CliRuns, PointsAsCsv)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    auto r = cli(dir, {"points", "1"}, "cs_CZ.UTF-8");
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Decimal points stay points under the Czech locale, milliseconds appear only on the time that
    // has them, and missing values leave empty fields.
    EXPECT_EQ(
        r.out,
        QByteArray(
            "ID,ID_beh,datum,cas,z_sirka,z_delka,n_vyska,rychlost,tep,komentar,kadence,vykon,teplota\r\n"
            "1,1,2024-05-01,07:00:00,50,14,280.25,10,150,,,,\r\n"
            "2,1,2024-05-01,08:30:00.250,50.01,14,290.5,15,150,,,,\r\n"));
    r = cli(dir, {"points", "2"}, "cs_CZ.UTF-8");
    // The quoted field keeps its line break raw and doubles the inner quotes; the three commas
    // after it belong to the empty last three columns.
    EXPECT_TRUE(r.out.contains("\"Tma,\t\"\"mráz\"\"\r\nzpět \\ domů\",,,\r\n")) << r.out.constData();
}

TEST(CliRuns, ErrorsAndUsage)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    // Exit 1 is for a well-formed request the file cannot answer, here run 9; exit 2 is for
    // arguments that make no valid command.
    struct Case {
        QStringList args;
        int exitCode;
    } cases[] = {{{"points", "9"}, 1},   {{"points", "x"}, 2}, {{"points"}, 2},
                 {{"runs", "--xml"}, 2}, {{"nothing"}, 2},     {{}, 2},
                 {{"--db"}, 2}};
    for (const Case &c : cases) {
        const auto r = cli(dir, c.args, "cs_CZ.UTF-8");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_TRUE(r.out.isEmpty());
    }
    // A file that is not ours: one clear line, exit 1, nothing written.
    testsupport::writeFile(dir.file("jiny.cds"), "hello");
    const auto r = cli(dir, {"--db", "jiny.cds", "runs"}, "cs_CZ.UTF-8");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("jiny.cds"))) << r.err.constData();
    EXPECT_EQ(testsupport::readFile(dir.file("jiny.cds")), QByteArray("hello"));
}
