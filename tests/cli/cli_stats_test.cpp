// morvika-cli stats: the figures of the details window, for scripts.
#include "run_fixtures.h"
#include "runs/run_details.h"
#include "store/track_store.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

// Compares the output of morvika-cli stats with known figures of a 10 km run and with the texts
// that detailtext makes for the same points. fill() stores that run and a single-point run in
// behy.cds, and cli() starts the program in that folder under a given locale, Czech by default.
// The JSON must not vary with the locale, the text must follow it. Expected values rest on the
// fixture tenKilometresWithStop(), which the text test also passes straight to RunDetails, so that
// test compares two separate ways to the same figures.
testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args, const char *lang = "cs_CZ.UTF-8")
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), args, dir.path(), {}, 60000,
                      {QStringLiteral("LANG=%1").arg(QLatin1String(lang)), QStringLiteral("LC_ALL=")});
}

// Run 1 is the 10 km example; run 2 a single point without heart rate.
void fill(const QString &path)
{
    TrackStore s(path);
    std::vector<TrackPoint> pts = testsupport::tenKilometresWithStop(1);
    // The id continues after run 1's points. The last three values are altitude, speed and heart
    // rate, where 0 stands for no reading.
    pts.push_back(testsupport::trackPoint(int(pts.size()) + 1, 2, QDate(2024, 5, 2), QTime(6, 0), 49.0, 16.0,
                                          200, 3.5, 0));
    s.appendPoints(pts);
}

} // namespace

TEST(CliStats, JsonHoldsTheFiguresWhateverTheLocale)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    QByteArray first;
    for (const char *lang : {"cs_CZ.UTF-8", "en_US.UTF-8"}) {
        const auto r = cli(dir, {"stats", "1", "--json"}, lang);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // The Czech output becomes the reference, and the English one must equal it byte for byte.
        if (first.isEmpty())
            first = r.out;
        EXPECT_EQ(r.out, first) << lang;
    }
    const QJsonObject o = QJsonDocument::fromJson(first).object();
    EXPECT_EQ(o["run"].toInt(), 1);
    EXPECT_NEAR(o["distance_km"].toDouble(), 10.0, 1e-9);
    // 3120 s elapsed less 3000 s moving leaves a stop of 120 s.
    EXPECT_EQ(o["elapsed_s"].toDouble(), 3120);
    EXPECT_EQ(o["moving_s"].toDouble(), 3000);
    // Pace and average speed rest on moving time: 3000 s / 10 km = 300 s per km, or 12 km/h. With
    // elapsed time the pace would be 312.
    EXPECT_NEAR(o["pace_s_per_km"].toDouble(), 300, 1e-6);
    EXPECT_NEAR(o["avg_speed_kmh"].toDouble(), 12, 1e-6);
    EXPECT_EQ(o["max_speed_kmh"].toDouble(), 12);
    EXPECT_EQ(o["gain_m"].toDouble(), 0);
    EXPECT_EQ(o["loss_m"].toDouble(), 0);
    EXPECT_EQ(o["avg_hr"].toDouble(), 150);
    EXPECT_EQ(o["max_hr"].toInt(), 150);
    const QJsonArray splits = o["splits"].toArray();
    ASSERT_EQ(splits.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const QJsonObject s = splits[i].toObject();
        EXPECT_EQ(s["km"].toInt(), i + 1);
        EXPECT_NEAR(s["length_km"].toDouble(), 1.0, 1e-9);
        // The stop falls in the sixth kilometre: 300 + 120 = 420 s. Together 9 × 300 + 420 gives
        // the 3120 s above, while the moving time of that kilometre stays 300 s.
        EXPECT_NEAR(s["elapsed_s"].toDouble(), i == 5 ? 420 : 300, 1e-6);
        EXPECT_NEAR(s["moving_s"].toDouble(), 300, 1e-6);
        EXPECT_NEAR(s["pace_s_per_km"].toDouble(), 300, 1e-6);
        EXPECT_EQ(s["gain_m"].toDouble(), 0);
        EXPECT_EQ(s["avg_hr"].toDouble(), 150);
        // Seven keys are the seven read above, so a new field in a split needs a check here as
        // well.
        EXPECT_EQ(s.keys().size(), 7);
    }

    // Without heart rate or moving time those figures are null.
    const auto r = cli(dir, {"stats", "--json", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // isNull() is false for a key that is absent, so the program must write these keys with null
    // and not leave them out.
    const QJsonObject single = QJsonDocument::fromJson(r.out).object();
    for (const char *key : {"avg_hr", "max_hr", "pace_s_per_km", "avg_speed_kmh"})
        EXPECT_TRUE(single[key].isNull()) << key;
    // The highest speed comes from the point's own speed value, so it exists even where there is
    // no moving time for an average.
    EXPECT_EQ(single["max_speed_kmh"].toDouble(), 3.5);
    EXPECT_TRUE(single["splits"].toArray().isEmpty());
}

TEST(CliStats, TextIsWhatTheWindowShows)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    struct {
        const char *lang;
        QLocale locale;
        const char *distance;
    } const cases[] = {
        {"cs_CZ.UTF-8", QLocale(QLocale::Czech, QLocale::CzechRepublic), "Vzdálenost: 10,00 km"},
        {"en_US.UTF-8", QLocale(QLocale::English, QLocale::UnitedStates), "Vzdálenost: 10.00 km"}};
    // Computed from the fixture directly, without the store or the program.
    const RunDetails details(testsupport::tenKilometresWithStop(1));
    for (const auto &c : cases) {
        const auto r = cli(dir, {"stats", "1"}, c.lang);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        // The expected text is built in the order of the output: heading, summary, training load,
        // splits, zones. An empty entry becomes a blank line when joined.
        QStringList expected{QStringLiteral("Detail záznamu č. 1")};
        for (const auto &[label, value] : detailtext::summary(details, c.locale))
            expected << label + QStringLiteral(": ") + value;
        // Not part of detailtext::summary(), so the line is spelled out here; the dash stands for
        // a load that cannot be computed without zones.
        expected << QStringLiteral(
            "Zátěž (TRIMP): – (v den běhu neplatí sada zón s maximálním a klidovým tepem)");
        expected << QString() << QStringLiteral("Km\tDélka\tČas\tTempo\tStoupání\tTep");
        for (const RunDetails::Split &s : details.splits)
            expected << detailtext::splitRow(s, c.locale).join('\t');
        // No zone set holds on the run's day.
        expected << QString() << QStringLiteral("Čas v tepových zónách")
                 << QStringLiteral("Pro den běhu neplatí žádná sada tepových zón.") << QString();
        // The empty last entry gives the text its closing line end.
        EXPECT_EQ(QString::fromUtf8(r.out), expected.join('\n')) << c.lang;
        // Literals as well, because an error inside detailtext would appear on both sides of the
        // comparison above.
        EXPECT_TRUE(QString::fromUtf8(r.out).contains(QString::fromUtf8(c.distance))) << c.lang;
        EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("Průměrné tempo: 5:00 min/km")));
        // The sixth kilometre again: 7:00 elapsed with the stop, yet 5:00 min/km from the moving
        // time.
        EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("6\t1") + c.locale.decimalPoint() +
                                                      QStringLiteral("00 km\t7:00\t5:00 min/km\t0 m\t150")));
    }
}

TEST(CliStats, MissingRunAndWrongUsage)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    // A valid number without a run gives exit 1 and keeps standard output empty, so a script
    // cannot mistake the message for figures.
    const auto missing = cli(dir, {"stats", "9"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(missing.err).startsWith(QStringLiteral("Běh číslo 9 v souboru ")))
        << missing.err.constData();
    // No run, a run that is not a number and one argument too many are wrong usage, told apart by
    // exit 2.
    for (const QStringList &args :
         {QStringList{"stats"}, QStringList{"stats", "x"}, QStringList{"stats", "1", "2"}})
        EXPECT_EQ(cli(dir, args).exitCode, 2) << qPrintable(args.join(' '));
}
