/*
 * Checks how the points of a run become the texts of the run list. The grid tests put points into
 * a TrackStore in a temporary directory, fill a RunGridModel from it and compare cells picked by
 * runtext column. The model has to be filled after the points are stored, or told through
 * updateRuns which runs an append changed. The later tests leave the store out and drive
 * runtext::Formatter directly, comparing its fast texts with QLocale, with std::to_chars or with
 * its own rowTexts.
 */
#include "runs/run_grid_model.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using testsupport::TempDir;

namespace
{

// With the default altitude and speed, a test that is silent about them gets a rise of 0 and an
// average of 10.
TrackPoint pt(qint32 id, qint32 run, QDate d, QTime t, double lat, double lon, double alt = 300,
              double speed = 10)
{
    return testsupport::trackPoint(id, run, d, t, lat, lon, alt, speed);
}

const QDate day(2011, 5, 21);
const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
const QLocale en(QLocale::English, QLocale::UnitedStates);

// The grid row of one run stored on its own.
QStringList rowOf(const std::vector<TrackPoint> &pts, const QLocale &locale = cs)
{
    // Declared before the store, and so destroyed after it: locals go in reverse order, and the
    // store's file lies in this directory.
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    s.appendPoints(pts);
    RunGridModel m(locale);
    m.fillRuns(s);
    // rowTexts counts rows from 1, while the model's index() counts from 0, so this is the row
    // that index(0, column) addresses.
    return m.rowTexts(1);
}

} // namespace

// Durations round to whole seconds with ties going to the even one: 1500 ms and 2500 ms both give
// 2 s, 3500 ms gives 4 s. Hours neither wrap nor turn into days, so 360000000 ms is 100:00:00 and
// one millisecond short of a day rounds up to 24:00:00.
TEST(RunSummary, DurationTexts)
{
    struct Case {
        qint64 ms;
        const char *text;
    } cases[] = {{0, "00:00:00"},          {5400000, "01:30:00"}, {2000000, "00:33:20"},
                 {360000000, "100:00:00"}, {1500, "00:00:02"},    {2500, "00:00:02"},
                 {3500, "00:00:04"},       {499, "00:00:00"},     {86399999, "24:00:00"}};
    for (const Case &c : cases)
        EXPECT_EQ(runtext::duration(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(RunSummary, RouteLengthsOfKnownDistances)
{
    struct Case {
        double lat1, lon1, lat2, lon2;
        const char *csText, *enText;
    } cases[] = {
        {50.0, 14.0, 50.01, 14.0, "1,112", "1.112"},  // along a meridian
        {0.0, 10.0, 0.0, 11.0, "111,197", "111.197"}, // along the equator
        {49.5, 16.5, 49.5, 16.5, "0", "0"},           // coinciding points add nothing
    };
    for (const Case &c : cases) {
        std::vector<TrackPoint> pts = {pt(1, 1, day, QTime(7, 0), c.lat1, c.lon1),
                                       pt(2, 1, day, QTime(7, 1), c.lat2, c.lon2)};
        // Each rowOf call has a store of its own, so the same points can be used again for the
        // second locale.
        EXPECT_EQ(rowOf(pts, cs)[runtext::Trasa], QString::fromLatin1(c.csText));
        EXPECT_EQ(rowOf(pts, en)[runtext::Trasa], QString::fromLatin1(c.enText));
    }
}

// The arc cosine of anything above 1 is NaN, and a single NaN leg would turn the whole sum into
// NaN.
TEST(RunSummary, CoincidingPointsNeverGiveNaN)
{
    // Points whose cosine rounds above 1 must still add exactly 0.
    for (double lat : {0.0, 12.3456789, 49.1872427, 89.9999999}) {
        std::vector<TrackPoint> pts;
        for (int i = 0; i < 5; ++i)
            pts.push_back(pt(i + 1, 1, day, QTime(7, 0, i), lat, 16.2263187));
        TempDir dir;
        TrackStore s(dir.file("behy.cds"));
        s.appendPoints(pts);
        // Compared exactly rather than with a tolerance; a NaN fails here too, since it equals
        // nothing.
        EXPECT_EQ(s.run(1)->routeKm, 0.0) << lat;
    }
}

TEST(RunSummary, SinglePointRun)
{
    // One point has no legs and its first and last stamps coincide, so duration, rise and route
    // are all zero. Speed and rise still keep two decimals, while the route shows none.
    QStringList row = rowOf({pt(1, 1, day, QTime(7, 5, 9), 49.18, 16.22, 287.5, 12.5)});
    EXPECT_EQ(row[runtext::Cislo], "1");
    EXPECT_EQ(row[runtext::Datum], cs.toString(day, runtext::shortDateFormat(cs)));
    EXPECT_EQ(row[runtext::Delka], "00:00:00");
    EXPECT_EQ(row[runtext::Rychlost], "12,50");
    EXPECT_EQ(row[runtext::Prevyseni], "0,00");
    EXPECT_EQ(row[runtext::Trasa], "0");
    // A run without a comment shows five dashes, not an empty cell.
    EXPECT_EQ(row[runtext::Komentar], "-----");
    EXPECT_EQ(row[runtext::Vyber], "");
}

TEST(RunSummary, AveragesAndRiseFollowLocale)
{
    // The mean speed over the points is (10 + 15 + 12.5) / 3 = 12.5, and the rise is the highest
    // altitude less the lowest, 1234.5 - 280.25 = 954.25.
    std::vector<TrackPoint> pts = {pt(1, 1, day, QTime(7, 0), 49, 16, 280.25, 10.0),
                                   pt(2, 1, day, QTime(7, 1), 49, 16, 300.0, 15.0),
                                   pt(3, 1, day, QTime(7, 2), 49, 16, 1234.5, 12.5)};
    QStringList c = rowOf(pts, cs), e = rowOf(pts, en);
    EXPECT_EQ(c[runtext::Rychlost], "12,50");
    EXPECT_EQ(e[runtext::Rychlost], "12.50");
    // No thousands separator in either locale.
    EXPECT_EQ(c[runtext::Prevyseni], "954,25");
    EXPECT_EQ(e[runtext::Prevyseni], "954.25");
    EXPECT_EQ(c[runtext::Delka], "00:02:00");
}

// The duration must come from full stamps: times of day alone would put 00:20 before 23:50. The
// date shown is the day the run began.
TEST(RunSummary, RunPassingMidnightGetsItsRealDuration)
{
    QStringList row =
        rowOf({pt(1, 1, day, QTime(23, 50), 49, 16), pt(2, 1, day.addDays(1), QTime(0, 20), 49, 16)});
    EXPECT_EQ(row[runtext::Delka], "00:30:00");
    EXPECT_EQ(row[runtext::Datum], cs.toString(day, runtext::shortDateFormat(cs)));
}

TEST(RunSummary, GapsInRunNumbersKeepEachLengthInItsOwnRow)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    // The run numbers start at 2 and skip 3 and 4, so a run number cannot serve as a row number.
    // The way from the last point of run 2 to the first of run 5 belongs to neither length.
    s.appendPoints({pt(1, 2, day, QTime(7, 0), 50.0, 14.0), pt(2, 2, day, QTime(7, 1), 50.01, 14.0),
                    pt(3, 5, day, QTime(8, 0), 0.0, 10.0), pt(4, 5, day, QTime(8, 1), 0.0, 11.0)});
    RunGridModel m(en);
    m.fillRuns(s);
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.rowTexts(1)[runtext::Cislo], "2");
    EXPECT_EQ(m.rowTexts(1)[runtext::Trasa], "1.112");
    EXPECT_EQ(m.rowTexts(2)[runtext::Cislo], "5");
    EXPECT_EQ(m.rowTexts(2)[runtext::Trasa], "111.197");
}

// The row count is 1 even with no runs, so it cannot be read as the number of runs. Invalid values
// in the cells tell this placeholder from a real row.
TEST(RunSummary, EmptyTableShowsOneEmptyRow)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    RunGridModel m(cs);
    m.fillRuns(s);
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.columnCount(), 9);
    for (int c = 0; c < 9; ++c)
        EXPECT_FALSE(m.data(m.index(0, c), Qt::DisplayRole).isValid());
}

TEST(RunSummary, CommentWithLineBreaksStaysOnOneLine)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    s.appendPoints({pt(1, 1, day, QTime(7, 0), 49, 16)});
    const QString text = QStringLiteral("Kopec u Brna\r\nmokro\nkonec");
    s.setComment(1, text);
    RunGridModel m(cs);
    m.fillRuns(s);
    // A carriage return with its line feed becomes one space, not two. The tooltip keeps the
    // comment as it was entered.
    EXPECT_EQ(m.rowTexts(1)[runtext::Komentar], QStringLiteral("Kopec u Brna mokro konec"));
    EXPECT_EQ(m.data(m.index(0, runtext::Komentar), Qt::ToolTipRole).toString(), text);
}

TEST(RunSummary, UpdatingChangedRunsMatchesFullRebuild)
{
    TempDir dir;
    TrackStore s(dir.file("behy.cds"));
    s.appendPoints({pt(1, 1, day, QTime(7, 0), 49, 16), pt(2, 2, day, QTime(8, 0), 49.1, 16)});
    RunGridModel incremental(cs);
    incremental.fillRuns(s);
    // This append lengthens run 2 and starts run 3, so updateRuns has to replace one row and add
    // another while row 1 stays as it was.
    std::vector<qint32> changed = s.appendPoints(
        {pt(3, 2, day, QTime(8, 5), 49.11, 16.01, 310, 14), pt(4, 3, day, QTime(9, 0), 49, 16)});
    incremental.updateRuns(s, changed);
    RunGridModel full(cs);
    full.fillRuns(s);
    ASSERT_EQ(incremental.rowCount(), 3);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(incremental.rowTexts(r), full.rowTexts(r)) << r;
}

TEST(RunSummary, FastDateTextsMatchTheLocale)
{
    for (const char *name : {"cs_CZ", "en_US", "de_DE", "en_GB", "ja_JP", "ar_EG", "fa_IR", "C"}) {
        const QLocale locale{QString::fromLatin1(name)};
        runtext::Formatter fmt(locale);
        // One formatter serves all the dates, so nothing it keeps from one date may leak into the
        // next.
        for (QDate d : {QDate(2011, 5, 21), QDate(2000, 1, 1), QDate(2099, 12, 31), QDate(2024, 2, 29)})
            EXPECT_EQ(fmt.date(d), locale.toString(d, runtext::shortDateFormat(locale))) << name;
    }
    // Four digits of year however short the locale's own format is.
    EXPECT_EQ(runtext::Formatter(QLocale(QLocale::Czech, QLocale::CzechRepublic)).date(QDate(2023, 4, 3)),
              "03.04.2023");
    // Only the year is widened; day and month keep the locale's own padding, as 4/3 here against
    // 03.04. above.
    EXPECT_EQ(runtext::Formatter(QLocale(QLocale::English, QLocale::UnitedStates)).date(QDate(1999, 4, 3)),
              "4/3/1999");
}

TEST(RunSummary, TwoDecimalsFollowTheExactBinaryValueAndTheLocale)
{
    // "%.2f" of values whose binary value is known: exact ties go to the even
    // neighbour, and a decimal that looks like a tie but is stored a little
    // below it rounds down. The texts are written out here, not computed.
    const struct {
        double value;
        const char *text;
        const char *why;
    } cases[] = {
        {12.5, "12.50", "exact"},
        {0.125, "0.12", "an exact tie goes to the even neighbour"},
        {0.375, "0.38", "an exact tie goes to the even neighbour"},
        {2.675, "2.67", "stored as 2.67499999999999982..."},
        {1.005, "1.00", "stored as 1.00499999999999989..."},
        {9.995, "9.99", "stored as 9.99499999999999921..."},
        {999.995, "1000.00", "stored as 999.99500000000000454..., carries"},
        {0.015, "0.01", "stored as 0.01499999999999999944..."},
        {0.005, "0.01", "stored as 0.00500000000000000010..."},
        {-0.125, "-0.12", "an exact tie goes to the even neighbour"},
        {-1.5, "-1.50", "a locale's minus sign"},
        {1234567.125, "1234567.12", "no grouping"},
        {0.0, "0.00", "zero"},
        {100.0 / 3.0, "33.33", "stored as 33.33333333333333570..."},
    };
    for (const char *name : {"cs_CZ", "en_US", "de_DE", "ar_EG", "fa_IR", "C"}) {
        const QLocale locale{QString::fromLatin1(name)};
        runtext::Formatter fmt(locale);
        for (const auto &c : cases) {
            // std::to_chars is "%.2f" without the C library's locale.
            char printed[64];
            // to_chars writes no terminating null, so the text is bounded by end.ptr.
            const auto end =
                std::to_chars(printed, printed + sizeof printed, c.value, std::chars_format::fixed, 2);
            // The table is checked against the library first, so a failure further down points at
            // the formatter and not at the expected text.
            ASSERT_EQ(std::string(printed, end.ptr), c.text)
                << "the standard library disagrees with the table";
            QString expected = QString::fromLatin1(c.text);
            // Only the sign and the decimal point follow the locale. The digits stay 0 to 9, for
            // ar_EG and fa_IR as well.
            expected.replace(QLatin1Char('-'), locale.negativeSign());
            expected.replace(QLatin1Char('.'), locale.decimalPoint());
            EXPECT_EQ(fmt.fixed2(c.value), expected) << name << ": " << c.why;
            EXPECT_EQ(runtext::fixed2(c.value, locale), expected) << name << ": " << c.why;
        }
    }
    EXPECT_EQ(runtext::fixed2(12.5, QLocale(QLocale::Czech, QLocale::CzechRepublic)),
              QStringLiteral("12,50"));
    EXPECT_EQ(runtext::fixed2(-1.5, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("-1.50"));
}

TEST(RunSummary, FastNumberTextsMatchExactFormatting)
{
    // The fast paths must agree with exact "%.2f" and "%.15g" on every value,
    // ties and carries included.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    runtext::Formatter fmt(en);
    std::vector<double> values = {0.0,    -0.0,    0.125,   0.375,     2.675, 1.005,      0.995,      9.995,
                                  99.995, 999.995, 0.005,   0.015,     12.5,  1e14 + 0.5, 123456.785, -1.005,
                                  -0.001, 1.112,   111.197, 0.1 + 0.2, 1e-7,  5e-324,     1e300};
    // A xorshift generator with a fixed start yields the same values on each run, so a failure can
    // be repeated. The state must not be 0, which the shifts would map to 0 for ever.
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 200000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const double scale[] = {1, 100, 1000, 1e6};
        values.push_back(double(x % 10000000) / 1000.0 * scale[i % 4] / 1000.0);
        values.push_back(double(x % 100000) * 0.005);           // many near-ties
        // Odd remainders give the ties, such as 25 / 200 = 0.125. The doubles next to it must
        // part: the one below gives 0.12, the one above 0.13.
        const double tie = double(x % 200000000000ull) / 200.0; // a tie of "%.2f", up to 1e9
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(std::nextafter(tie, 1e300));
        // Odd remainders fall halfway between two metres, such as 2225 / 2000 = 1.1125 km.
        const double metres = double(x % 1000000000000ull) / 2000.0; // a tie of the route rounding
        values.push_back(std::nextafter(metres, 0.0));
        values.push_back(std::nextafter(metres, 1e300));
    }
    int mismatches = 0;
    for (double v : values) {
        // 1e300 in fixed notation needs 301 digits, a point and two decimals; a buffer too small
        // for that would make to_chars fail.
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
        // The count goes up only on a mismatch, and only the first four are printed, so a broken
        // fast path does not flood the output.
        if (fmt.fixed2(v) != QString::fromLatin1(buf, r.ptr - buf) && ++mismatches < 5)
            ADD_FAILURE() << "fixed2 " << std::string(buf, r.ptr) << " got " << fmt.fixed2(v).toStdString();
        // The reference uses the same rounding function, so this compares the printing of the
        // rounded value, not the rounding itself.
        const double rounded = runtext::roundRouteKm(v);
        r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::general, 15);
        if (fmt.routeKm(v) != QString::fromLatin1(buf, r.ptr - buf) && ++mismatches < 5)
            ADD_FAILURE() << "routeKm " << std::string(buf, r.ptr) << " got " << fmt.routeKm(v).toStdString();
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(RunSummary, CellsOfOneLineMatchTheGridTexts)
{
    RunSummary r;
    r.run = 1234;
    r.date = QDate(2011, 5, 21);
    r.minStampMs = stampMs(r.date, QTime(23, 50));
    // From 23:50 to 00:20:01 five days later is 96:30:01, a duration with more than a day's hours.
    r.maxStampMs = stampMs(r.date.addDays(5), QTime(0, 20, 1));
    r.speedSum = 25.0 + 1.0 / 3;
    r.pointCount = 2;
    r.altMin = -12.5;
    r.altMax = 1e300;
    r.routeKm = 111.19749;
    for (const char *name : {"cs_CZ", "en_US", "ar_EG", "sv_SE"}) {
        runtext::Formatter fmt{QLocale(QString::fromLatin1(name))};
        QString line = QStringLiteral("x");
        // The cells go behind what the line already holds, with tabs between them but none before
        // the first or after the last. They are the six texts from index 1 on.
        fmt.appendCells(line, r, QLatin1Char('\t'));
        EXPECT_EQ(line, "x" + fmt.rowTexts(r).mid(1, 6).join('\t')) << name;
    }
}
