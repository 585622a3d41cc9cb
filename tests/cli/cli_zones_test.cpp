// morvika-cli zones and the zones of stats: what scripts read, and wrong
// usage refused before the file is touched.
#include "run_fixtures.h"
#include "store/track_store.h"
#include "test_support.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

// Each call starts a new process, so what one command leaves for the next can pass only through
// files, not through memory.
testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args)
{
    // The tests compare Czech messages, so the language is fixed here. LC_ALL outranks LANG, and a
    // value inherited from the caller's shell would otherwise decide the language.
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("LANG=cs_CZ.UTF-8"), QStringLiteral("LC_ALL=")});
}

// Uses EXPECT because a gtest ASSERT can't be used in a function that returns a value. If the
// output isn't JSON, the parsed document gives an empty array, so the size checks in the callers
// fail too.
QJsonArray zonesJson(const TempDir &dir)
{
    const auto r = cli(dir, {"zones", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out).array();
}

// Lets a test compare a whole array with one ==, which checks length and order as well as the
// values.
QJsonArray ints(std::initializer_list<int> v)
{
    QJsonArray a;
    for (int i : v)
        a.append(i);
    return a;
}

} // namespace

TEST(CliZones, AddListReplaceAndRemove)
{
    TempDir dir;
    // The three sets are added out of date order: 2024, 2023, 2025. The indexes used below
    // therefore also check that the listing is sorted by the start date.
    ASSERT_EQ(
        cli(dir, {"zones", "add", "--from", "2024-05-01", "--method", "hrr", "--max", "190", "--rest", "50"})
            .exitCode,
        0);
    ASSERT_EQ(
        cli(dir, {"zones", "add", "--from", "2023-01-01", "--method", "hrmax", "--max", "180"}).exitCode, 0);
    ASSERT_EQ(cli(dir, {"zones", "add", "--from", "2025-01-01", "--method", "custom", "--bounds",
                        "100,110,120,130,140,150"})
                  .exitCode,
              0);

    QJsonArray a = zonesJson(dir);
    ASSERT_EQ(a.size(), 3);
    const QJsonObject hrmax = a[0].toObject(), hrr = a[1].toObject(), custom = a[2].toObject();
    EXPECT_EQ(hrmax["valid_from"].toString(), "2023-01-01");
    EXPECT_EQ(hrmax["method"].toString(), "hrmax");
    EXPECT_EQ(hrmax["max_bpm"].toInt(), 180);
    EXPECT_TRUE(hrmax["rest_bpm"].isNull());
    // Bounds run from 50 % to 100 % of the maximum in steps of 10 %: for 180 that is 90, then 18
    // more each time up to 180.
    EXPECT_EQ(hrmax["bounds"].toArray(), ints({90, 108, 126, 144, 162, 180}));
    EXPECT_EQ(hrr["method"].toString(), "hrr");
    EXPECT_EQ(hrr["rest_bpm"].toInt(), 50);
    // Here the same shares are taken of the reserve, 190 - 50 = 140, and the resting rate is
    // added: 50 + 70 = 120, 50 + 84 = 134, and so on up to 190.
    EXPECT_EQ(hrr["bounds"].toArray(), ints({120, 134, 148, 162, 176, 190}));
    EXPECT_EQ(custom["method"].toString(), "custom");
    // A custom set keeps its bounds as given, and the maximum stays null rather than being filled
    // in from the last bound, 150.
    EXPECT_TRUE(custom["max_bpm"].isNull());
    EXPECT_TRUE(custom["rest_bpm"].isNull());
    EXPECT_EQ(custom["bounds"].toArray(), ints({100, 110, 120, 130, 140, 150}));

    const auto text = cli(dir, {"zones"});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.startsWith("Platí od\tMetoda\tMaximální tep\tKlidový tep\tPohlaví\tHranice\n"))
        << text.out.constData();
    // Six bounds make five zones. A zone ends one beat below the next bound, so Z1 is 120–133
    // because Z2 starts at 134, while Z5 includes the last bound, 190. The row shows "muž"
    // although the add gave no --sex.
    EXPECT_TRUE(
        text.out.contains("2024-05-01\t% tepové rezervy (Karvonen)\t190\t50\tmuž\tZ1 120–133, Z2 134–147, "
                          "Z3 148–161, Z4 162–175, Z5 176–190\n"))
        << text.out.constData();

    // The same date again replaces its set.
    ASSERT_EQ(
        cli(dir, {"zones", "add", "--from", "2023-01-01", "--method", "hrmax", "--max", "200"}).exitCode, 0);
    a = zonesJson(dir);
    ASSERT_EQ(a.size(), 3);
    EXPECT_EQ(a[0].toObject()["max_bpm"].toInt(), 200);

    ASSERT_EQ(cli(dir, {"zones", "remove", "--from", "2023-01-01"}).exitCode, 0);
    EXPECT_EQ(zonesJson(dir).size(), 2);
    // Removing a set that isn't there is a failed command with exit code 1, distinct from the 2
    // that wrong usage gives in the next test.
    const auto missing = cli(dir, {"zones", "remove", "--from", "2023-01-01"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("Sada tepových zón platná od 2023-01-01")) << missing.err.constData();
}

TEST(CliZones, WrongUsageExitsTwoAndWritesNothing)
{
    TempDir dir;
    // One valid set is stored first, so that there is a file whose bytes can be compared after the
    // refused commands.
    ASSERT_EQ(
        cli(dir, {"zones", "add", "--from", "2024-05-01", "--method", "hrmax", "--max", "180"}).exitCode, 0);
    const QString file = dir.file("behy.cds");
    const QByteArray before = readFile(file);
    // Each row is refused for one reason, and message is a fragment of the expected error text. A
    // maximum of 30 is itself within 30–250, but half of it gives a bound of 15, which is not. The
    // resting rate must be strictly below the maximum, so 180 with 180 is refused, and this holds
    // for a custom set as well.
    const struct {
        QStringList args;
        const char *message;
    } cases[] = {
        {{"add", "--from", "2024-02-30", "--method", "hrmax", "--max", "180"}, "není platné datum"},
        {{"add", "--from", "1.5.2024", "--method", "hrmax", "--max", "180"}, "není platné datum"},
        {{"add", "--method", "hrmax", "--max", "180"}, "chybí --from"},
        {{"add", "--from", "2024-06-01", "--method", "hrmax"}, "potřebuje --max"},
        {{"add", "--from", "2024-06-01", "--method", "hrmax", "--max"}, "chybí hodnota"},
        {{"add", "--from", "2024-06-01", "--method", "hrr", "--max", "180"}, "potřebuje --rest"},
        {{"add", "--from", "2024-06-01", "--method", "hrmax", "--max", "180", "--bounds", "1,2,3,4,5,6"},
         "nepoužívá --bounds"},
        {{"add", "--from", "2024-06-01", "--method", "hrmax", "--max", "180", "--rest", "180"},
         "nižší než maximální"},
        {{"add", "--from", "2024-06-01", "--method", "custom", "--bounds", "100,110,120,130,140,150", "--max",
          "150", "--rest", "160"},
         "nižší než maximální"},
        {{"add", "--from", "2024-06-01", "--method", "hrmax", "--max", "180", "--sex", "m"},
         "neznámé pohlaví"},
        {{"add", "--from", "2024-06-01", "--method", "hrmax", "--max", "180", "--sex"}, "chybí hodnota"},
        {{"add", "--from", "2024-06-01", "--method", "hrr", "--max", "180", "--rest", "180"},
         "nižší než maximální"},
        {{"add", "--from", "2024-06-01", "--method", "hrmax", "--max", "260"}, "mimo rozsah 30–250"},
        {{"add", "--from", "2024-06-01", "--method", "hrmax", "--max", "30"},
         "vyšla hranice zóny 15 tepů/min, mimo rozsah 30–250"},
        {{"add", "--from", "2024-06-01", "--method", "hrmax", "--max", "abc"}, "není celé číslo"},
        {{"add", "--from", "2024-06-01", "--method", "custom", "--bounds", "100,120,110,130,140,150"},
         "musí stoupat"},
        {{"add", "--from", "2024-06-01", "--method", "custom", "--bounds", "100,110,120"}, "šest hodnot"},
        {{"add", "--from", "2024-06-01", "--method", "zone", "--max", "180"}, "neznámá metoda"},
        {{"add", "--from", "2024-06-01"}, "chybí --method"},
        {{"remove"}, "chybí --from"},
        {{"remove", "--from", "2024-13-01"}, "není platné datum"},
        {{"--xml"}, "neznámý argument"},
    };
    for (const auto &c : cases) {
        const auto r = cli(dir, QStringList{"zones"} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message)))
            << c.args.join(' ').toStdString() << ": " << r.err.constData();
    }
    // Compared once after all the rows, so a difference shows that some command wrote, but not
    // which one.
    EXPECT_EQ(readFile(file), before);
}

TEST(CliZones, StatsGiveTimeInZonesOfTheSetValidOnTheRunDay)
{
    TempDir dir;
    {
        // The inner scope closes the store before the command-line processes open the same file.
        TrackStore s(dir.file("behy.cds"));
        s.appendPoints(testsupport::tenKilometresWithStop(1)); // 1 May 2024, 150 bpm, 3000 s moving
    }
    const auto none = cli(dir, {"stats", "1", "--json"});
    ASSERT_EQ(none.exitCode, 0) << none.err.constData();
    // Without a valid set the zones are null, not an empty array, so a script can tell "no zones"
    // from a list of zones.
    EXPECT_TRUE(QJsonDocument::fromJson(none.out).object()["zones"].isNull());

    // A set from the next day does not hold yet; the one from the run day does.
    ASSERT_EQ(
        cli(dir, {"zones", "add", "--from", "2024-05-02", "--method", "hrmax", "--max", "160"}).exitCode, 0);
    ASSERT_EQ(
        cli(dir, {"zones", "add", "--from", "2024-05-01", "--method", "hrr", "--max", "190", "--rest", "50"})
            .exitCode,
        0);
    const auto r = cli(dir, {"stats", "1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The set of 2 May would give bounds 80, 96, 112, 128, 144 and 160 and put 150 bpm in zone 5,
    // so choosing the wrong set can't pass the checks below.
    const QJsonArray z = QJsonDocument::fromJson(r.out).object()["zones"].toArray();
    ASSERT_EQ(z.size(), 6);
    // Zone 0 is everything below Z1. It has no lower limit, which -1 marks here and null in the
    // JSON. Both limits are inclusive, so each upper one is a beat below the next lower one,
    // except the last, the maximum of 190.
    const int low[] = {-1, 120, 134, 148, 162, 176}, high[] = {119, 133, 147, 161, 175, 190};
    for (int k = 0; k < 6; ++k) {
        const QJsonObject o = z[k].toObject();
        EXPECT_EQ(o["zone"].toInt(), k);
        if (low[k] < 0)
            EXPECT_TRUE(o["low_bpm"].isNull());
        else
            EXPECT_EQ(o["low_bpm"].toInt(), low[k]);
        EXPECT_EQ(o["high_bpm"].toInt(), high[k]);
        // The whole run is at 150 bpm, inside 148–161, so zone 3 gets all 3000 s of moving time
        // and the others are listed with zero.
        EXPECT_EQ(o["time_s"].toDouble(), k == 3 ? 3000.0 : 0.0) << "zone " << k;
    }

    const auto text = cli(dir, {"stats", "1"});
    ASSERT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains("Čas v tepových zónách\nZóna\tTep\tČas\tPodíl\n")) << text.out.constData();
    EXPECT_TRUE(text.out.contains("Z3\t148–161 tepů/min\t50:00\t100 %\n")) << text.out.constData();
    // The text gives zone 0 as below 120, where the JSON gives the inclusive limit 119.
    EXPECT_TRUE(text.out.contains("Pod Z1\tpod 120 tepů/min\t0:00\t0 %\n")) << text.out.constData();
}
