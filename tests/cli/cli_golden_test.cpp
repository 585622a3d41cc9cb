// Golden files: device blocks in tests/data/golden, imported by morvika-cli
// into a fresh file, and what `runs` and `points RUN` print for them in a
// Czech and an English locale. One ctest case per output, so that a change
// shows as a diff of that output. MORVIKA_UPDATE_GOLDEN=1 rewrites the blocks
// from the records below and the outputs from what the program prints.
#include "devsim/record_encoder.h"
#include "example_block.h"
#include "golden.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <ostream>

using testsupport::expectGolden;
using testsupport::goldenPath;
using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

DeviceRecordFields record(QDate date, QTime time, double lat, double lon, double altitude, double knots,
                          int heartRate, int runOffset)
{
    DeviceRecordFields f;
    f.day = date.day();
    f.month = date.month();
    f.year = date.year();
    f.hour = time.hour();
    f.minute = time.minute();
    f.second = time.second();
    f.latitude = lat;
    f.longitude = lon;
    f.altitudeM = altitude;
    f.speedKmh = knots * deviceformat::kKmhPerKnot;
    f.heartRate = heartRate;
    f.runOffset = runOffset;
    return f;
}

// The blocks, as the records they were made from. Positions lie on whole
// hundredths of a minute and speeds need at most one decimal, so every value
// decodes exactly and the expected outputs can be checked by hand.
QByteArray blockContent(const QString &name)
{
    if (name == QLatin1String("example.bin"))
        return testsupport::kExampleBlock;
    if (name == QLatin1String("midnight.bin")) {
        // One run over New Year's midnight, north along one meridian in
        // steps of 0.3 minutes; 10.5 knots uses the two-decimal speed layout.
        const QDate eve(2023, 12, 31), newYear(2024, 1, 1);
        return encodeBlock({record(eve, QTime(23, 59, 0), 50.0, 14.5, 250.0, 5.0, 150, 1),
                            record(eve, QTime(23, 59, 40), 50.005, 14.5, 251.5, 6.0, 155, 1),
                            record(newYear, QTime(0, 0, 20), 50.01, 14.5, 253.0, 10.5, 160, 1),
                            record(newYear, QTime(0, 1, 0), 50.015, 14.5, 252.0, 7.5, 158, 1)});
    }
    if (name == QLatin1String("two_runs.bin")) {
        // Two runs: three points east then north near Brno, and one point
        // alone with a three-digit longitude and the highest altitude.
        const QDate june2(2024, 6, 2), june3(2024, 6, 3);
        return encodeBlock({record(june2, QTime(6, 30, 0), 49.2, 16.6, 230.0, 4.0, 120, 1),
                            record(june2, QTime(6, 45, 0), 49.2, 16.61, 245.5, 12.0, 171, 1),
                            record(june2, QTime(7, 0, 30), 49.21, 16.61, 238.0, 9.0, 165, 1),
                            record(june3, QTime(18, 5, 7), 0.5, 100.0, 999.9, 20.0, 255, 2)});
    }
    return {};
}

struct GoldenCase {
    const char *name;         // the ctest case and the golden file's name
    QStringList blocks;       // imported in this order into an empty file
    QStringList args;         // the command whose output is compared
    const char *lang;         // LANG of the command
    const char *expectedFile; // in tests/data/golden
};

// `points` writes CSV, which never depends on the locale: both locales are
// compared with the same file.
const GoldenCase kCases[] = {
    {"example_runs_cs", {"example.bin"}, {"runs"}, "cs_CZ.UTF-8", "example.runs.cs_CZ.txt"},
    {"example_runs_en", {"example.bin"}, {"runs"}, "en_US.UTF-8", "example.runs.en_US.txt"},
    {"example_points1_cs", {"example.bin"}, {"points", "1"}, "cs_CZ.UTF-8", "example.points1.csv"},
    {"example_points1_en", {"example.bin"}, {"points", "1"}, "en_US.UTF-8", "example.points1.csv"},
    {"midnight_runs_cs", {"midnight.bin"}, {"runs"}, "cs_CZ.UTF-8", "midnight.runs.cs_CZ.txt"},
    {"midnight_runs_en", {"midnight.bin"}, {"runs"}, "en_US.UTF-8", "midnight.runs.en_US.txt"},
    {"midnight_points1_cs", {"midnight.bin"}, {"points", "1"}, "cs_CZ.UTF-8", "midnight.points1.csv"},
    {"midnight_points1_en", {"midnight.bin"}, {"points", "1"}, "en_US.UTF-8", "midnight.points1.csv"},
    // Two runs imported after the example run: numbering goes on from it.
    {"history_runs_cs", {"example.bin", "two_runs.bin"}, {"runs"}, "cs_CZ.UTF-8", "history.runs.cs_CZ.txt"},
    {"history_runs_en", {"example.bin", "two_runs.bin"}, {"runs"}, "en_US.UTF-8", "history.runs.en_US.txt"},
    {"history_points2_cs",
     {"example.bin", "two_runs.bin"},
     {"points", "2"},
     "cs_CZ.UTF-8",
     "history.points2.csv"},
    {"history_points2_en",
     {"example.bin", "two_runs.bin"},
     {"points", "2"},
     "en_US.UTF-8",
     "history.points2.csv"},
    {"history_points3_cs",
     {"example.bin", "two_runs.bin"},
     {"points", "3"},
     "cs_CZ.UTF-8",
     "history.points3.csv"},
    {"history_points3_en",
     {"example.bin", "two_runs.bin"},
     {"points", "3"},
     "en_US.UTF-8",
     "history.points3.csv"},
};

testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args, const char *lang)
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("LANG=%1").arg(QLatin1String(lang)), QStringLiteral("LC_ALL=")});
}

// Names the case in gtest's messages instead of dumping its bytes.
void PrintTo(const GoldenCase &c, std::ostream *os)
{
    *os << c.name;
}

class CliGolden : public ::testing::TestWithParam<GoldenCase>
{
};

} // namespace

TEST_P(CliGolden, OutputMatchesGoldenFile)
{
    const GoldenCase &c = GetParam();
    TempDir dir;
    for (const QString &block : c.blocks) {
        const QString path = goldenPath(block);
        if (testsupport::updatingGoldenFiles()) {
            QDir().mkpath(QFileInfo(path).path());
            testsupport::writeFile(path, blockContent(block));
        }
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        const auto imp = cli(dir, {"import", path}, c.lang);
        ASSERT_EQ(imp.exitCode, 0) << imp.err.constData();
        ASSERT_TRUE(imp.err.isEmpty()) << imp.err.constData();
    }
    const auto r = cli(dir, c.args, c.lang);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    expectGolden(QString::fromLatin1(c.expectedFile), r.out);
}

INSTANTIATE_TEST_SUITE_P(Golden, CliGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase> &info) {
                             return std::string(info.param.name);
                         });

// The blocks in tests/data/golden are what the records above encode to, so
// that the hand-checked outputs belong to known values.
TEST(CliGoldenBlocks, FilesHoldTheDescribedRecords)
{
    for (const char *name : {"example.bin", "midnight.bin", "two_runs.bin"}) {
        SCOPED_TRACE(name);
        const QByteArray content = blockContent(QString::fromLatin1(name));
        ASSERT_FALSE(content.isEmpty());
        EXPECT_EQ(testsupport::readFile(goldenPath(QString::fromLatin1(name))).toHex(' '),
                  content.toHex(' '));
    }
}

// The diff a failing golden case prints points at the line that changed.
TEST(CliGoldenBlocks, DiffShowsTheFirstDifferingLine)
{
    EXPECT_TRUE(testsupport::unifiedDiff("a\nb\n", "a\nb\n", "f").isEmpty());
    const QString diff = testsupport::unifiedDiff("h\n1\n2\n3\n4\n5\n", "h\n1\n2\nX\n4\n5\n", "f");
    EXPECT_EQ(diff, QStringLiteral("first difference at line 4\n--- f (expected)\n+++ f (actual)\n"
                                   "@@ -1,6 +1,6 @@\n h\n 1\n 2\n-3\n+X\n 4\n 5\n"));
    const QString tail = testsupport::unifiedDiff("a\r\nb\r\n", "a\r\nb\r\nc\t1\r\n", "f");
    EXPECT_EQ(tail, QStringLiteral("first difference at line 3\n--- f (expected)\n+++ f (actual)\n"
                                   "@@ -1,2 +1,3 @@\n a\\r\n b\\r\n+c\\t1\\r\n"));
}
