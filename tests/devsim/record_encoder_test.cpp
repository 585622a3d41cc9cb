// The encoder against the record layout: the worked example byte for byte,
// the edges of every field, and round trips through the program's decoder and
// through a decoding written here straight from the layout.
#include "device/record_decoder.h"
#include "devsim/record_encoder.h"
#include "example_block.h"

#include <QByteArray>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>

using testsupport::kExampleBlock;
using testsupport::kExampleRecord1;
using testsupport::kExampleRecord2;

namespace
{

// These tests turn DeviceRecordFields into 23-byte records and check the bytes in three ways:
// against a known example, against expected bytes at given offsets, and by decoding them again.
// Most tests start from workedExample() and change one or two fields, so that a difference points
// at those fields. The round trips draw random fields from a seeded generator, encode them,
// compare the decoded values within the precision of the digits, and then encode the decoded
// values again, which must give identical bytes. One round trip uses decodeByLayout(), written
// here, and the other the program's decoder, so an error shared by encoder and decoder would still
// show.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

DeviceRecordFields workedExample()
{
    DeviceRecordFields f;
    f.hour = 7, f.minute = 5, f.second = 9;
    f.day = 21, f.month = 5, f.year = 2011;
    // Whole degrees plus minutes / 60, because the record stores degrees and minutes. Written this
    // way, the digits 49 11.23456 can be found again in the bytes.
    f.latitude = 49 + 11.23456 / 60;
    f.longitude = 16 + 13.57912 / 60;
    f.altitudeM = 287.5;
    // 5.432 knots as km/h: the fields take km/h, the record holds knots.
    f.speedKmh = 5.432 * 1.852;
    f.heartRate = 140;
    f.runOffset = 1;
    return f;
}

// The values the layout gives for a record, computed independently of the
// encoder (digits and weights as the device documents them).
struct Decoded {
    int hour, minute, second, day, month, year;
    // The speed stays in knots as stored, so callers convert before comparing it with speedKmh.
    double latitude, longitude, altitude, knots;
    int heartRate, runOffset;
};

// Expects a whole record of 23 bytes and does not check the size itself.
Decoded decodeByLayout(const QByteArray &r)
{
    // Goes through quint8 because char may be signed: 0xFF would otherwise become -1 and spoil the
    // shifts and the heart rate.
    auto b = [&](int i) { return int(quint8(r[i])); };
    auto hi = [&](int i) { return b(i) >> 4; };
    auto lo = [&](int i) { return b(i) & 0x0F; };
    // Two decimal digits in one byte: 0x59 gives 5 * 10 + 9 = 59.
    auto bcd = [&](int i) { return hi(i) * 10 + lo(i); };
    // Rounds to seven decimals of a degree, as the program's decoder does, so both round trips can
    // use the same tolerance.
    auto round7 = [](double v) { return std::nearbyint(v * 1e7) / 1e7; };
    Decoded d{};
    d.hour = bcd(0), d.minute = bcd(1), d.second = bcd(2);
    // Bytes 49 11 23 45 60 read as 49 degrees and 11.23456 minutes. The low half of byte 7 is left
    // out, as it holds no digit.
    d.latitude =
        round7(bcd(3) +
               (bcd(4) + hi(5) * 0.1 + lo(5) * 0.01 + hi(6) * 0.001 + lo(6) * 0.0001 + hi(7) * 0.00001) / 60);
    // Three digits of degrees shift everything after them by half a byte: 01 61 35 79 12 reads as
    // 016 degrees and 13.57912 minutes, so the whole minutes straddle bytes 9 and 10.
    d.longitude = round7(hi(8) * 100 + lo(8) * 10 + hi(9) +
                         (lo(9) * 10 + hi(10) + lo(10) * 0.1 + hi(11) * 0.01 + lo(11) * 0.001 +
                          hi(12) * 0.0001 + lo(12) * 0.00001) /
                             60);
    // Bit 0 of byte 20 places the decimal point. With it set, 05 43 is 5.43 knots; without it, 54
    // 32 is 5.432.
    d.knots = (b(20) & 1) ? bcd(13) + hi(14) * 0.1 + lo(14) * 0.01
                          : hi(13) + lo(13) * 0.1 + hi(14) * 0.01 + lo(14) * 0.001;
    d.day = bcd(15), d.month = bcd(16), d.year = 2000 + bcd(17);
    // Four digits in tenths of a metre: 28 75 is 287.5.
    d.altitude = hi(18) * 100 + lo(18) * 10 + hi(19) + lo(19) * 0.1;
    d.heartRate = b(21), d.runOffset = b(22);
    return d;
}

// A half byte above 9 would show that a value was stored in binary or that a digit overflowed
// while rounding.
bool allNibblesAreDigits(const QByteArray &r)
{
    // Bytes 20 to 22 are flags and plain integers, not digits.
    for (int i = 0; i < 20; ++i)
        if ((quint8(r[i]) >> 4) > 9 || (quint8(r[i]) & 0x0F) > 9)
            return false;
    return true;
}

} // namespace

TEST(RecordEncoder, WorkedExampleByteForByte)
{
    DeviceRecordFields f = workedExample();
    EXPECT_EQ(encodeRecord(f).toHex(' '), kExampleRecord1.toHex(' '));

    // Above 10 knots, so this record also covers the two-decimal layout and its flag.
    f.speedKmh = 12.34 * 1.852;
    EXPECT_EQ(encodeRecord(f).toHex(' '), kExampleRecord2.toHex(' '));

    // The values the decoder reports for the example encode to the same bytes.
    f = workedExample();
    // The decoder's rounding moves a coordinate by at most 0.5e-7 degree, which is 0.000003
    // minute. That is less than half of the last stored digit, 0.000005, so the digits do not
    // change.
    f.latitude = 49.1872427;
    f.longitude = 16.2263187;
    f.speedKmh = 10.060064;
    EXPECT_EQ(encodeRecord(f), kExampleRecord1);
}

TEST(RecordEncoder, BlockIsLeadingByteThenRecords)
{
    DeviceRecordFields second = workedExample();
    // 12.34 knots in km/h, the speed of the second example record.
    second.speedKmh = 22.85368;
    const QByteArray block = encodeBlock({workedExample(), second});
    ASSERT_EQ(block.size(), 47);
    EXPECT_EQ(block, kExampleBlock);
    // No records still give the leading byte, and the second argument sets its value.
    EXPECT_EQ(encodeBlock({}, char(0x7E)), hex("7E"));
}

// Each row changes one field of the worked example and names the bytes that
// must come out, given as offset and hex.
TEST(RecordEncoder, FieldEdges)
{
    using Layout = DeviceRecordFields::SpeedLayout;
    struct Case {
        const char *what;
        std::function<void(DeviceRecordFields &)> change;
        int offset;
        const char *bytes;
    };
    // Several rows sit where rounding changes the number of digits. 59.999996 minutes round to
    // 60.00000 and must become one more degree, and 9.9996 knots round to 10.000, which needs the
    // layout with two whole digits. 9.999 and 99.99 knots give the same bytes 99 99, so the flag
    // tested in SpeedLayoutFlag is all that tells them apart.
    const Case cases[] = {
        {"midnight", [](auto &f) { f.hour = 0, f.minute = 0, f.second = 0; }, 0, "000000"},
        {"last second of a day", [](auto &f) { f.hour = 23, f.minute = 59, f.second = 59; }, 0, "235959"},
        {"latitude 0", [](auto &f) { f.latitude = 0; }, 3, "0000000000"},
        {"minutes rounding up to 60 carry into the degrees",
         [](auto &f) { f.latitude = 49 + 59.999996 / 60; }, 3, "5000000000"},
        {"latitude with every decimal", [](auto &f) { f.latitude = 12 + 34.56789 / 60; }, 3, "1234567890"},
        {"longitude above 100", [](auto &f) { f.longitude = 123 + 45.67891 / 60; }, 8, "1234567891"},
        {"longitude 999 and almost 60 minutes", [](auto &f) { f.longitude = 999 + 59.99999 / 60; }, 8,
         "9995999999"},
        {"speed 0", [](auto &f) { f.speedKmh = 0; }, 13, "0000"},
        {"just under 10 knots keeps three decimals", [](auto &f) { f.speedKmh = 9.999 * 1.852; }, 13, "9999"},
        {"rounding up to 10 knots takes two decimals", [](auto &f) { f.speedKmh = 9.9996 * 1.852; }, 13,
         "1000"},
        {"99.99 knots", [](auto &f) { f.speedKmh = 99.99 * 1.852; }, 13, "9999"},
        {"forced two decimals below 10 knots",
         [](auto &f) { f.speedKmh = 5.432 * 1.852, f.speedLayout = Layout::TwoWholeTwoDecimals; }, 13,
         "0543"},
        {"first day of the century", [](auto &f) { f.day = 1, f.month = 1, f.year = 2000; }, 15, "010100"},
        {"last day of the century", [](auto &f) { f.day = 31, f.month = 12, f.year = 2099; }, 15, "311299"},
        {"altitude 0", [](auto &f) { f.altitudeM = 0; }, 18, "0000"},
        {"altitude 999.9", [](auto &f) { f.altitudeM = 999.9; }, 18, "9999"},
        {"altitude rounds to tenths", [](auto &f) { f.altitudeM = 305.04; }, 18, "3050"},
        {"heart rate 0, run offset 0", [](auto &f) { f.heartRate = 0, f.runOffset = 0; }, 21, "0000"},
        {"heart rate 255, run offset 255", [](auto &f) { f.heartRate = 255, f.runOffset = 255; }, 21, "FFFF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts afresh for each row, so no change carries over to the next.
        DeviceRecordFields f = workedExample();
        c.change(f);
        const QByteArray r = encodeRecord(f);
        ASSERT_EQ(r.size(), 23);
        const QByteArray expected = hex(c.bytes);
        // Compares only as many bytes as the row names, starting at its offset.
        EXPECT_EQ(r.mid(c.offset, expected.size()).toHex(), expected.toHex());
    }
}

TEST(RecordEncoder, SpeedLayoutFlag)
{
    using Layout = DeviceRecordFields::SpeedLayout;
    struct Case {
        double knots;
        Layout layout;
        char flags;
    };
    // Auto switches at 10 knots. Below that, either layout can be forced, as the rows with 3.2
    // knots show.
    const Case cases[] = {{0, Layout::Auto, 0},
                          {9.999, Layout::Auto, 0},
                          {10, Layout::Auto, 1},
                          {42.5, Layout::Auto, 1},
                          {3.2, Layout::TwoWholeTwoDecimals, 1},
                          {3.2, Layout::OneWholeThreeDecimals, 0}};
    for (const Case &c : cases) {
        DeviceRecordFields f = workedExample();
        f.speedKmh = c.knots * 1.852;
        f.speedLayout = c.layout;
        const QByteArray r = encodeRecord(f);
        // Compares the whole byte, so a stray bit besides bit 0 fails too.
        EXPECT_EQ(r[20], c.flags) << c.knots;
        EXPECT_NEAR(decodeByLayout(r).knots, c.knots, 1e-9) << c.knots;
    }
}

TEST(RecordEncoder, RefusesWhatTheLayoutCannotHold)
{
    using Layout = DeviceRecordFields::SpeedLayout;
    // The limit applies to the rounded value: an altitude of 999.96 would become 1000.0 and need a
    // fifth digit, and 99.996 knots would become 100.00. NaN has its own row because every ordered
    // comparison with it is false, so a check that only asks whether a value is too low or too
    // high would let it pass.
    const std::pair<const char *, std::function<void(DeviceRecordFields &)>> cases[] = {
        {"hour 100", [](auto &f) { f.hour = 100; }},
        {"negative minute", [](auto &f) { f.minute = -1; }},
        {"year 1999", [](auto &f) { f.year = 1999; }},
        {"year 2100", [](auto &f) { f.year = 2100; }},
        {"southern latitude", [](auto &f) { f.latitude = -0.5; }},
        {"latitude 100", [](auto &f) { f.latitude = 100; }},
        {"latitude NaN", [](auto &f) { f.latitude = std::nan(""); }},
        {"western longitude", [](auto &f) { f.longitude = -16.6; }},
        {"longitude 1000", [](auto &f) { f.longitude = 1000; }},
        {"negative altitude", [](auto &f) { f.altitudeM = -0.1; }},
        {"altitude rounding to 1000.0", [](auto &f) { f.altitudeM = 999.96; }},
        {"negative speed", [](auto &f) { f.speedKmh = -1; }},
        {"more than 99.99 knots", [](auto &f) { f.speedKmh = 99.996 * 1.852; }},
        {"10 knots in the three-decimal layout",
         [](auto &f) { f.speedKmh = 10 * 1.852, f.speedLayout = Layout::OneWholeThreeDecimals; }},
        {"heart rate 256", [](auto &f) { f.heartRate = 256; }},
        {"negative run offset", [](auto &f) { f.runOffset = -1; }},
    };
    for (const auto &[what, change] : cases) {
        DeviceRecordFields f = workedExample();
        change(f);
        EXPECT_THROW(encodeRecord(f), std::out_of_range) << what;
    }
}

// A record with every field drawn at random within what the layout holds.
DeviceRecordFields randomFields(std::mt19937 &random)
{
    // Takes the generator by reference, so each draw moves it on. Adding or reordering draws
    // therefore changes all later records of a run.
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    auto integer = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    DeviceRecordFields f;
    f.hour = integer(0, 23), f.minute = integer(0, 59), f.second = integer(0, 59);
    // Stops at day 28 so that the date exists in every month; the decoder test requires
    // hasPossibleDateTime() to hold.
    f.day = integer(1, 28), f.month = integer(1, 12), f.year = integer(2000, 2099);
    f.latitude = uniform(0, 90);
    f.longitude = uniform(0, 180);
    f.altitudeM = uniform(0, 999.9);
    // The highest speed that still fits two whole digits and two decimals of knots.
    f.speedKmh = uniform(0, 99.99 * 1.852);
    f.heartRate = integer(0, 255);
    f.runOffset = integer(0, 255);
    return f;
}

// Many random records: what the layout gives back is the value within the
// precision of its digits, and encoding that again gives the same bytes.
TEST(RecordEncoder, RoundTripThroughTheLayout)
{
    // The fixed seed repeats the same records on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        const DeviceRecordFields f = randomFields(random);
        const QByteArray r = encodeRecord(f);
        ASSERT_EQ(r.size(), 23);
        ASSERT_TRUE(allNibblesAreDigits(r)) << r.toHex().constData();
        ASSERT_EQ(quint8(r[20]) & 0xFE, 0) << "only bit 0 of the flags is ours";
        // Latitude has nine digits in five bytes, and the half byte left over must be zero.
        ASSERT_EQ(quint8(r[7]) & 0x0F, 0);

        const Decoded d = decodeByLayout(r);
        EXPECT_EQ(d.hour, f.hour);
        EXPECT_EQ(d.minute, f.minute);
        EXPECT_EQ(d.second, f.second);
        EXPECT_EQ(d.day, f.day);
        EXPECT_EQ(d.month, f.month);
        EXPECT_EQ(d.year, f.year);
        // Half a unit of 0.00001 minute, plus the decoder's rounding to 1e-7 degree.
        EXPECT_NEAR(d.latitude, f.latitude, 0.5e-5 / 60 + 0.5e-7 + 1e-12);
        EXPECT_NEAR(d.longitude, f.longitude, 0.5e-5 / 60 + 0.5e-7 + 1e-12);
        // Half of the 0.1 m step.
        EXPECT_NEAR(d.altitude, f.altitudeM, 0.05 + 1e-9);
        const double knots = f.speedKmh / 1.852;
        // The tolerance is half of the last digit. From 9.9995 knots on, the speed rounds to 10
        // and has only two decimals, so the step grows from 0.001 to 0.01.
        EXPECT_NEAR(d.knots, knots, (knots < 9.9995 ? 0.0005 : 0.005) + 1e-9);
        EXPECT_EQ(d.heartRate, f.heartRate);
        EXPECT_EQ(d.runOffset, f.runOffset);

        // Keeps the whole numbers of f and replaces only the four values that lose precision when
        // stored.
        DeviceRecordFields again = f;
        again.latitude = d.latitude;
        again.longitude = d.longitude;
        again.altitudeM = d.altitude;
        again.speedKmh = d.knots * 1.852;
        ASSERT_EQ(encodeRecord(again).toHex(), r.toHex());
    }
}

// The program's decoder reads back what the encoder wrote, and its values
// encode to the same bytes again.
TEST(RecordEncoder, RoundTripThroughTheDecoder)
{
    std::mt19937 random(11);
    auto decode = [](const QByteArray &r) {
        // The span only points into r and copies nothing, so r needs at least kRecordSize bytes
        // and must live through the call. A temporary passed directly, as below, does.
        return decodeDeviceRecord(std::span<const quint8, deviceformat::kRecordSize>(
            reinterpret_cast<const quint8 *>(r.constData()), deviceformat::kRecordSize));
    };

    const DeviceRecord example = decode(encodeRecord(workedExample()));
    // Coordinates can be compared exactly because the decoder rounds them to seven decimals. The
    // speed is a product of knots and 1.852, so it gets a small tolerance.
    EXPECT_EQ(example.latitude, 49.1872427);
    EXPECT_EQ(example.longitude, 16.2263187);
    EXPECT_EQ(example.altitude, 287.5);
    EXPECT_NEAR(example.speedKmh, 10.060064, 1e-12);

    for (int i = 0; i < 5000; ++i) {
        const DeviceRecordFields f = randomFields(random);
        const QByteArray r = encodeRecord(f);
        const DeviceRecord d = decode(r);
        ASSERT_TRUE(hasPossibleDateTime(d));
        EXPECT_EQ(d.hours, f.hour);
        EXPECT_EQ(d.minutes, f.minute);
        EXPECT_EQ(d.seconds, f.second);
        EXPECT_EQ(d.day, f.day);
        EXPECT_EQ(d.month, f.month);
        EXPECT_EQ(d.year, f.year);
        EXPECT_NEAR(d.latitude, f.latitude, 0.5e-5 / 60 + 0.5e-7 + 1e-12);
        EXPECT_NEAR(d.longitude, f.longitude, 0.5e-5 / 60 + 0.5e-7 + 1e-12);
        EXPECT_NEAR(d.altitude, f.altitudeM, 0.05 + 1e-9);
        const double knots = f.speedKmh / 1.852;
        // Converted back to knots, because the rounding steps of the record are steps in knots.
        EXPECT_NEAR(d.speedKmh / 1.852, knots, (knots < 9.9995 ? 0.0005 : 0.005) + 1e-9);
        EXPECT_EQ(d.heartRate, f.heartRate);
        EXPECT_EQ(d.runOffset, f.runOffset);

        DeviceRecordFields again = f;
        again.latitude = d.latitude;
        again.longitude = d.longitude;
        again.altitudeM = d.altitude;
        // The decoder's km/h go back in unconverted, so this also checks that both sides use the
        // same factor for knots.
        again.speedKmh = d.speedKmh;
        ASSERT_EQ(encodeRecord(again).toHex(), r.toHex());
    }
}
