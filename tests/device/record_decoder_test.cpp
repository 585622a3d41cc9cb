/*
 * Checks how the raw bytes of one device record turn into a DeviceRecord, how that becomes a
 * TrackPoint, and which records count as possible. Most tests take a worked example, replace a few
 * bytes by offset with patched, decode the result and compare fields. Decoding accepts digits that
 * are out of range, so hasPossibleDateTime, hasPossiblePosition and isPossibleRecord are tested as
 * a separate step on the decoded values. Floating-point fields are compared exactly, so even a
 * changed order of multiplying, dividing or rounding can fail a test.
 */
#include "device/record_decoder.h"
#include "device_record_bytes.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using recordbytes::decode;
using recordbytes::expectExamplePoint;
using recordbytes::kExample1;
using recordbytes::kExample2;
using recordbytes::patched;

TEST(RecordDecoder, WorkedExampleFirstRecordSlowSpeedLayout)
{
    const DeviceRecord d = decode(kExample1);
    EXPECT_EQ(d.hours, 7);
    EXPECT_EQ(d.minutes, 5);
    EXPECT_EQ(d.seconds, 9);
    EXPECT_EQ(d.day, 21);
    EXPECT_EQ(d.month, 5);
    EXPECT_EQ(d.year, 2011);
    // 49 + 11.23456 / 60 and 16 + 13.57912 / 60, to 7 decimals.
    EXPECT_EQ(d.latitude, 49.1872427);
    // 13.57912 / 60 is 0.22631866..., so the seventh decimal rounds up from 6 to 7.
    EXPECT_EQ(d.longitude, 16.2263187);
    EXPECT_EQ(d.altitude, 287.5);
    // 5.432 knots * 1.852, not rounded.
    EXPECT_EQ(d.speedKmh, 10.060064);
    EXPECT_EQ(d.heartRate, 140);
    EXPECT_EQ(d.runOffset, 1);
    EXPECT_TRUE(hasPossibleDateTime(d));
}

TEST(RecordDecoder, WorkedExampleSecondRecordDiffersOnlyInSpeed)
{
    const DeviceRecord d1 = decode(kExample1);
    const DeviceRecord d2 = decode(kExample2);
    // 12.34 knots * 1.852.
    EXPECT_EQ(d2.speedKmh, 22.85368);
    // Putting the first record's speed into a copy and comparing whole structs covers the
    // remaining compared fields at once, without naming them here.
    DeviceRecord same = d2;
    same.speedKmh = d1.speedKmh;
    EXPECT_EQ(same, d1);
}

TEST(RecordDecoder, TrackPointCarriesEveryValue)
{
    // The example's run offset is 1, yet the point's run must be 13: the caller passes the final
    // run number and toTrackPoint does not add the offset to it.
    const TrackPoint p = toTrackPoint(decode(kExample1), 731, 13);
    EXPECT_EQ(p.id, 731);
    EXPECT_EQ(p.run, 13);
    expectExamplePoint(p);
    EXPECT_EQ(p.speed, 10.060064);
}

// One field of a record patched, and what the decoder must make of it.
struct FieldCase {
    // Shown by SCOPED_TRACE when a check fails, since the lambdas alone would not tell which case
    // it was.
    const char *what;
    // Pairs of byte offset in the record and the new value for that byte; offsets not listed keep
    // the example's value.
    std::vector<std::pair<int, int>> bytes;
    // Looks just at the fields the patch is meant to affect.
    std::function<void(const DeviceRecord &)> check;
};

TEST(RecordDecoder, FieldEdges)
{
    // The layout these cases rely on: time in bytes 0 to 2, latitude in 3 to 7, longitude in 8 to
    // 12, speed in 13 and 14, date in 15 to 17, altitude in 18 and 19, flags in 20, heart rate in
    // 21, run offset in 22. Time, position, speed, date and altitude are packed decimal digits;
    // heart rate and run offset are plain binary.
    const std::vector<FieldCase> cases = {
        {"run offset 0", {{22, 0x00}}, [](const DeviceRecord &d) { EXPECT_EQ(d.runOffset, 0); }},
        {"run offset 2", {{22, 0x02}}, [](const DeviceRecord &d) { EXPECT_EQ(d.runOffset, 2); }},
        {"run offset 0xFF is unsigned",
         {{22, 0xFF}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.runOffset, 255); }},
        {"run offset is binary, not BCD",
         {{22, 0x10}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.runOffset, 16); }},
        {"heart rate 0xFF is unsigned",
         {{21, 0xFF}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.heartRate, 255); }},
        {"heart rate 0", {{21, 0x00}}, [](const DeviceRecord &d) { EXPECT_EQ(d.heartRate, 0); }},
        {"time nibbles above 9",
         {{0, 0xAF}, {1, 0xF0}, {2, 0x9A}},
         [](const DeviceRecord &d) {
             // A packed byte is worth high nibble * 10 + low nibble, even when a nibble exceeds 9:
             // 0xAF gives 10 * 10 + 15 = 115, 0xF0 gives 150 and 0x9A gives 100. The decoder keeps
             // such values, and the plausibility check has to refuse them.
             EXPECT_EQ(d.hours, 115);
             EXPECT_EQ(d.minutes, 150);
             EXPECT_EQ(d.seconds, 100);
             EXPECT_FALSE(hasPossibleDateTime(d));
         }},
        {"date nibbles above 9",
         {{15, 0xFF}, {16, 0xFF}, {17, 0xFF}},
         [](const DeviceRecord &d) {
             EXPECT_EQ(d.day, 165);
             EXPECT_EQ(d.month, 165);
             // The year byte counts from 2000, so 0xFF gives 2000 + 165.
             EXPECT_EQ(d.year, 2165);
         }},
        {"a day nibble above 9 can still make a real date: 0x1A is 20",
         {{15, 0x1A}, {16, 0x0A}},
         [](const DeviceRecord &d) {
             // 0x1A is 1 * 10 + 10 = 20 and 0x0A is 10. Together with the example's year this is
             // 20 October 2011, so the check judges the resulting values and not the nibbles.
             EXPECT_EQ(d.day, 20);
             EXPECT_EQ(d.month, 10);
             EXPECT_TRUE(hasPossibleDateTime(d));
         }},
        {"latitude digits in place, low nibble of byte 7 ignored",
         {{3, 0x12}, {4, 0x34}, {5, 0x56}, {6, 0x78}, {7, 0x9F}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.latitude, 12.5761315); }}, // 12 + 34.56789 / 60
        {"latitude nibbles above 9",
         {{3, 0xFF}, {4, 0xFF}, {5, 0xFF}, {6, 0xFF}, {7, 0xF0}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.latitude, 167.7777775); }}, // 165 + 166.66665 / 60
        {"longitude digits packed one nibble on",
         {{8, 0x12}, {9, 0x34}, {10, 0x56}, {11, 0x78}, {12, 0x90}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.longitude, 123.761315); }}, // 123 + 45.67890 / 60
        {"longitude nibbles above 9",
         {{8, 0xFF}, {9, 0xFF}, {10, 0xFF}, {11, 0xFF}, {12, 0xFF}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.longitude, 1667.7777775); }}, // 1665 + 166.66665 / 60
        {"position zero",
         {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}},
         [](const DeviceRecord &d) {
             EXPECT_EQ(d.latitude, 0.0);
             EXPECT_EQ(d.longitude, 0.0);
         }},
        // 0.00001 minute is 1.67e-7 degree: the nearest 1e-7 is taken.
        {"0.00001 minute of longitude",
         {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0x00}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0x01}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.longitude, 2e-7); }}, // 1.67e-7 -> 2e-7
        {"0.00002 minute of latitude",
         {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0x20}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.latitude, 3e-7); }}, // 3.33e-7 -> 3e-7
        {"0.00003 minute is exactly 5e-7 degree",
         {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0x30}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.latitude, 5e-7); }},
        {"0.00004 minute of latitude",
         {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0x40}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.latitude, 7e-7); }}, // 6.67e-7 -> 7e-7
        {"speed 99.99 knots, two decimals",
         {{13, 0x99}, {14, 0x99}, {20, 0x01}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.speedKmh, 185.18148); }},
        {"speed 9.999 knots, three decimals",
         {{13, 0x99}, {14, 0x99}, {20, 0x00}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.speedKmh, 18.518148); }},
        {"speed nibbles above 9, two decimals: 166.65 knots",
         {{13, 0xFF}, {14, 0xFF}, {20, 0x01}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.speedKmh, 308.6358); }},
        {"speed nibbles above 9, three decimals: 16.665 knots",
         {{13, 0xFF}, {14, 0xFF}, {20, 0x00}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.speedKmh, 30.86358); }},
        {"speed zero", {{13, 0}, {14, 0}}, [](const DeviceRecord &d) { EXPECT_EQ(d.speedKmh, 0.0); }},
        {"altitude digits",
         {{18, 0x98}, {19, 0x76}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.altitude, 987.6); }},
        {"altitude nibbles above 9",
         {{18, 0xFF}, {19, 0xFF}},
         [](const DeviceRecord &d) { EXPECT_EQ(d.altitude, 1666.5); }},
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Patching starts from kExample1 for each case, so cases do not build on one another and
        // can be reordered.
        c.check(decode(patched(kExample1, c.bytes)));
    }
}

TEST(RecordDecoder, LowNibbleOfByte7NeverChangesTheResult)
{
    for (const QByteArray &example : {kExample1, kExample2}) {
        const DeviceRecord expected = decode(example);
        for (int low = 0; low < 16; ++low) {
            SCOPED_TRACE(low);
            // The high nibble holds the last latitude digit and must survive. For the first
            // example that digit is 6, so the loop tries 0x60 to 0x6F.
            const int byte7 = (quint8(example[7]) & 0xF0) | low;
            EXPECT_EQ(decode(patched(example, {{7, byte7}})), expected);
        }
    }
}

TEST(RecordDecoder, OnlyBit0OfTheFlagsCounts)
{
    for (int flags = 0; flags < 256; ++flags) {
        SCOPED_TRACE(flags);
        // The reference record has the other seven flag bits cleared, so comparing whole structs
        // shows that those bits influence no compared field.
        const DeviceRecord expected = decode(patched(kExample1, {{20, flags & 1}}));
        EXPECT_EQ(decode(patched(kExample1, {{20, flags}})), expected);
        // Bit 0 moves the decimal point of the speed digits 5432: set, they mean 54.32 knots,
        // clear, 5.432 knots, each times 1.852.
        EXPECT_EQ(expected.speedKmh, (flags & 1) ? 100.60064 : 10.060064);
    }
}

TEST(RecordDecoder, RoundingTiesGoToTheEvenNeighbour)
{
    // Values whose product with 1e7 is exactly a half, so each is a real tie.
    const struct {
        double value;
        double expected;
    } cases[] = {
        {0.5e-7, 0.0},
        {1.5e-7, 2e-7},
        {2.5e-7, 2e-7},
        {3.5e-7, 4e-7},
        {49.18724265, 49.1872426},
        {16.22631875, 16.2263188},
        {0.12345675, 0.1234568},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const double scaled = c.value * 1e7;
        // Decimal literals such as 49.18724265 have no exact double, so this confirms that the
        // product really lands on a half. Without it a case could pass by ordinary rounding and
        // prove nothing about ties.
        ASSERT_EQ(scaled - std::floor(scaled), 0.5) << "not a tie";
        EXPECT_EQ(roundTo7Decimals(c.value), c.expected);
    }
    // Away from a tie the nearest neighbour wins either way.
    EXPECT_EQ(roundTo7Decimals(49.18724266666667), 49.1872427);
    // Scaled by 1e7 this is 162263186.666, nearer to 162263187. The line above also ends on an odd
    // digit, so rounding to even is not applied outside ties.
    EXPECT_EQ(roundTo7Decimals(16.2263186666), 16.2263187);
    EXPECT_EQ(roundTo7Decimals(0.0), 0.0);
}

TEST(RecordDecoder, PossibleDateAndTime)
{
    // BCD bytes for hours, minutes, seconds, day, month, year in the century.
    const struct {
        // Already in packed form, so 0x59 is written for 59, and the year 0x12 stands for 2012, a
        // leap year.
        int h, m, s, day, month, year;
        bool possible;
        const char *what;
    } cases[] = {
        {0x23, 0x59, 0x59, 0x31, 0x12, 0x99, true, "last second of 2099"},
        {0x00, 0x00, 0x00, 0x01, 0x01, 0x00, true, "first second of 2000"},
        {0x24, 0x00, 0x00, 0x21, 0x05, 0x11, false, "hour 24"},
        {0x25, 0x00, 0x00, 0x21, 0x05, 0x11, false, "hour 25"},
        {0x23, 0x60, 0x00, 0x21, 0x05, 0x11, false, "minute 60"},
        {0x23, 0x59, 0x60, 0x21, 0x05, 0x11, false, "second 60"},
        {0x07, 0x05, 0x09, 0x21, 0x00, 0x11, false, "month 0"},
        {0x07, 0x05, 0x09, 0x21, 0x13, 0x11, false, "month 13"},
        {0x07, 0x05, 0x09, 0x00, 0x05, 0x11, false, "day 0"},
        {0x07, 0x05, 0x09, 0x32, 0x05, 0x11, false, "day 32"},
        {0x07, 0x05, 0x09, 0x31, 0x04, 0x11, false, "31 April"},
        {0x07, 0x05, 0x09, 0x30, 0x02, 0x11, false, "30 February"},
        {0x07, 0x05, 0x09, 0x29, 0x02, 0x11, false, "29 February 2011"},
        {0x07, 0x05, 0x09, 0x29, 0x02, 0x12, true, "29 February 2012"},
        {0x07, 0x05, 0x09, 0x29, 0x02, 0x00, true, "29 February 2000"},
        {0x1A, 0x05, 0x09, 0x21, 0x05, 0x11, true, "hour 0x1A reads as 20"},
        {0x0F, 0x05, 0x09, 0x21, 0x05, 0x11, true, "hour 0x0F reads as 15"},
        {0x1E, 0x05, 0x09, 0x21, 0x05, 0x11, false, "hour 0x1E reads as 24"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // All six date and time bytes are replaced, so the outcome does not depend on the
        // example's own date.
        const DeviceRecord d = decode(
            patched(kExample1, {{0, c.h}, {1, c.m}, {2, c.s}, {15, c.day}, {16, c.month}, {17, c.year}}));
        EXPECT_EQ(hasPossibleDateTime(d), c.possible);
        // Conversion is tried just for accepted records. QDate and QTime then act as an
        // independent judge: a date the check lets through must also exist in Qt's calendar.
        if (hasPossibleDateTime(d)) {
            const TrackPoint p = toTrackPoint(d, 1, 1);
            EXPECT_TRUE(p.date.isValid());
            EXPECT_TRUE(p.time.isValid());
        }
    }
}

TEST(RecordDecoder, PossiblePosition)
{
    // Patched bytes of the example record (49°11.23456' N 16°13.57912' E).
    const struct {
        // Unlisted bytes keep the example's digits, and these can matter. Patching bytes 4 and 5
        // to 0x59 and 0xFF leaves 45 6 behind them, so the minutes are 59 + 1.5 + 0.15 + 0.00456 =
        // 60.65456 and the position is refused.
        std::vector<std::pair<int, int>> bytes;
        bool possible;
        const char *what;
    } cases[] = {
        {{}, true, "the example"},
        {{{3, 0x90}, {4, 0x00}, {5, 0x00}, {6, 0x00}, {7, 0x00}}, true, "latitude 90°00.00000'"},
        {{{3, 0x89}, {4, 0x59}, {5, 0x99}, {6, 0x99}, {7, 0x90}}, true, "latitude 89°59.99999'"},
        {{{8, 0x18}, {9, 0x00}, {10, 0x00}, {11, 0x00}, {12, 0x00}}, true, "longitude 180°00.00000'"},
        {{{3, 0x00}, {4, 0x00}, {5, 0x00}, {6, 0x00}, {7, 0x00}, {8, 0x00}, {9, 0x00}, {10, 0x00}},
         true,
         "0° 0°"},
        {{{3, 0x90}, {4, 0x00}, {5, 0x00}, {6, 0x00}, {7, 0x10}}, false, "latitude 90°00.00001'"},
        {{{3, 0x91}}, false, "latitude 91°"},
        {{{3, 0xF0}}, false, "latitude degrees 0xF0 (150°)"},
        {{{4, 0x60}}, false, "latitude minute 60"},
        {{{4, 0x59}, {5, 0xFF}}, false, "latitude minute decimals 0xFF past 60"},
        {{{8, 0x18}, {9, 0x00}, {10, 0x00}, {11, 0x00}, {12, 0x01}}, false, "longitude 180°00.00001'"},
        {{{8, 0x18}, {9, 0x11}}, false, "longitude 181°"},
        {{{8, 0x33}, {9, 0x41}}, false, "longitude 334°"},
        {{{9, 0x66}, {10, 0x05}}, false, "longitude minute 60"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceRecord d = decode(patched(kExample1, c.bytes));
        // No case touches bytes 0 to 2 or 15 to 17, so the date stays possible and the result of
        // isPossibleRecord below depends on the position alone.
        EXPECT_TRUE(hasPossibleDateTime(d));
        EXPECT_EQ(hasPossiblePosition(d), c.possible);
        EXPECT_EQ(isPossibleRecord(d), c.possible);
    }
}
