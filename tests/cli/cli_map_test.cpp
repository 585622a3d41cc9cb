// morvika-cli map: the route page of a run as one file that stands alone.
#include "map/map_page.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QFile>
#include <gtest/gtest.h>

using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

// Starts the built command-line program as its own process in a temporary folder and checks its
// exit code, what it prints and which files it leaves. Tests that need data have fill() write
// behy.cds there first; the commands never name that file, so the program has to find it itself.
// Exit code 1 stands for data that is not there, 2 for a command line that cannot be used.
testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path());
}

void fill(const QString &path)
{
    TrackStore s(path);
    const QDate d(2024, 5, 1);
    // Run 2 is there to be left out: its point at 50, 14 must not reach the page of run 1.
    s.appendPoints({testsupport::trackPoint(1, 1, d, QTime(7, 0), 49.1234, 16.5678),
                    testsupport::trackPoint(2, 1, d, QTime(7, 0, 1), 49.125, -16.5),
                    testsupport::trackPoint(3, 2, d, QTime(8, 0), 50, 14)});
}

TEST(CliMap, WritesTheRoutePageWithLeafletInside)
{
    TempDir dir;
    fill(dir.file(QStringLiteral("behy.cds")));
    const auto toFile = cli(dir, {QStringLiteral("map"), QStringLiteral("1"), QStringLiteral("-o"),
                                  QStringLiteral("route.html")});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
    EXPECT_TRUE(toFile.out.isEmpty());
    const QByteArray page = testsupport::readFile(dir.file(QStringLiteral("route.html")));
    // Latitude and longitude alternate in one flat array; the bracket right after -16.5 shows that
    // no point of run 2 follows.
    EXPECT_TRUE(page.contains("const route = [49.1234,16.5678,49.125,-16.5];"));
    EXPECT_TRUE(page.contains(MapPage::leafletFile(QStringLiteral("leaflet.js"))));
    // A leftover path to the library would make the page depend on a second file.
    EXPECT_FALSE(page.contains("/leaflet/"));

    const auto toOut = cli(dir, {QStringLiteral("map"), QStringLiteral("1")});
    ASSERT_EQ(toOut.exitCode, 0) << toOut.err.toStdString();
    EXPECT_EQ(toOut.out, page);
}

TEST(CliMap, UnknownRunAndWrongUsage)
{
    TempDir dir;
    fill(dir.file(QStringLiteral("behy.cds")));
    const auto missing = cli(dir, {QStringLiteral("map"), QStringLiteral("7"), QStringLiteral("-o"),
                                   QStringLiteral("route.html")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(missing.err).contains(QStringLiteral("Běh číslo 7")));
    // A refused request must not leave an empty page at the -o path.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("route.html"))));

    // No run number, one that is not a number, -o without its value, and one argument too many.
    const QList<QStringList> wrong = {
        {QStringLiteral("map")},
        {QStringLiteral("map"), QStringLiteral("x")},
        {QStringLiteral("map"), QStringLiteral("1"), QStringLiteral("-o")},
        {QStringLiteral("map"), QStringLiteral("1"), QStringLiteral("2")},
    };
    for (const QStringList &args : wrong)
        EXPECT_EQ(cli(dir, args).exitCode, 2) << args.join(QLatin1Char(' ')).toStdString();
}

TEST(CliMap, AMissingFileIsNotCreated)
{
    TempDir dir;
    const auto r = cli(dir, {QStringLiteral("map"), QStringLiteral("1")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("behy.cds"))));
}

} // namespace
