/*
 * Packs clock, position, speed, altitude and heart-rate values into fixed-size device records,
 * mostly two decimal digits to a byte. Each value is range-checked and, if fractional, turned into
 * one rounded integer before its digits are taken, so no field is ever cut from an unrounded
 * number. A block is a leading byte followed by such records; the first bad value throws and no
 * partial result is returned.
 */
#include "devsim/record_encoder.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace
{

[[noreturn]] void outOfRange(const char *field, double value)
{
    throw std::out_of_range(std::string("device record: ") + field +
                            " out of range: " + std::to_string(value));
}

int checkedInt(const char *field, int value, int low, int high)
{
    if (value < low || value > high)
        outOfRange(field, value);
    return value;
}

// Rounds value * scale to an integer in 0 .. limit-1. NaN fails the test too.
long long scaled(const char *field, double value, double scale, long long limit)
{
    // Tested before rounding, so even a tiny negative that would round to 0 is refused.
    if (!(value >= 0))
        outOfRange(field, value);
    const long long units = std::llround(value * scale);
    // Tested after rounding: an altitude of 999.96 becomes 10000 tenths and is refused, as it
    // would need a fifth digit.
    if (units >= limit)
        outOfRange(field, value);
    return units;
}

// Needs 0..99, which the callers ensure; 59 becomes 0x59.
char bcd(int value)
{
    return char(((value / 10) << 4) | (value % 10));
}
char nibbles(int high, int low)
{
    return char((high << 4) | low);
}

// Digit k (0 = units) of a non-negative number.
int digit(long long value, int k)
{
    while (k-- > 0)
        value /= 10;
    return int(value % 10);
}

// An angle as whole degrees, whole minutes and five minute decimals, all
// taken from one rounded count of 0.00001 minutes so that a minute value
// that rounds up to 60 carries into the degrees.
struct Angle {
    int degrees;
    int minutes;
    int decimals; // 0..99999
};

Angle splitAngle(const char *field, double degrees, int maxDegrees)
{
    constexpr long long perMinute = 100000;
    constexpr long long perDegree = 60 * perMinute;
    // The limit needs 64 bits: for longitude it is 1000 * 6000000. As an example, latitude 49.19
    // gives 295140000 units, which split into 49 degrees, 11 minutes and 40000 decimals.
    const long long units = scaled(field, degrees, double(perDegree), (maxDegrees + 1) * perDegree);
    return Angle{int(units / perDegree), int(units % perDegree / perMinute), int(units % perMinute)};
}

} // namespace

QByteArray encodeRecord(const DeviceRecordFields &f)
{
    QByteArray r(deviceformat::kRecordSize, '\0');

    r[0] = bcd(checkedInt("hour", f.hour, 0, 99));
    r[1] = bcd(checkedInt("minute", f.minute, 0, 99));
    r[2] = bcd(checkedInt("second", f.second, 0, 99));

    const Angle lat = splitAngle("latitude", f.latitude, 99);
    r[3] = bcd(lat.degrees);
    r[4] = bcd(lat.minutes);
    r[5] = nibbles(digit(lat.decimals, 4), digit(lat.decimals, 3));
    r[6] = nibbles(digit(lat.decimals, 2), digit(lat.decimals, 1));
    r[7] = nibbles(digit(lat.decimals, 0), 0);

    const Angle lon = splitAngle("longitude", f.longitude, 999);
    r[8] = nibbles(digit(lon.degrees, 2), digit(lon.degrees, 1));
    // Three degree digits shift the rest by half a byte, so this byte holds the last degree digit
    // and the first minute digit: 16.6 degrees (16 degrees 36 minutes) starts 01 63 60.
    r[9] = nibbles(digit(lon.degrees, 0), digit(lon.minutes, 1));
    r[10] = nibbles(digit(lon.minutes, 0), digit(lon.decimals, 4));
    r[11] = nibbles(digit(lon.decimals, 3), digit(lon.decimals, 2));
    r[12] = nibbles(digit(lon.decimals, 1), digit(lon.decimals, 0));

    // Four speed digits either way; below 10 knots the layout with three
    // decimals keeps one digit more.
    using Layout = DeviceRecordFields::SpeedLayout;
    const double knots = f.speedKmh / deviceformat::kKmhPerKnot;
    Layout layout = f.speedLayout;
    if (layout == Layout::Auto) {
        // Decided on the rounded value: 9.9996 knots rounds to 10000 thousandths, so it takes two
        // decimals and is stored as 1000, meaning 10.00. NaN also falls through to that layout,
        // where scaled() rejects it.
        const bool fitsThreeDecimals = knots >= 0 && std::llround(knots * 1000) < 10000;
        layout = fitsThreeDecimals ? Layout::OneWholeThreeDecimals : Layout::TwoWholeTwoDecimals;
    }
    // An error here reports the speed in knots, not the km/h passed in.
    const long long speed = layout == Layout::OneWholeThreeDecimals ? scaled("speed", knots, 1000, 10000)
                                                                    : scaled("speed", knots, 100, 10000);
    r[13] = nibbles(digit(speed, 3), digit(speed, 2));
    r[14] = nibbles(digit(speed, 1), digit(speed, 0));
    // A reader needs this flag to place the decimal point, since both layouts fill the same four
    // digits.
    r[20] = layout == Layout::TwoWholeTwoDecimals ? 1 : 0;

    r[15] = bcd(checkedInt("day", f.day, 0, 99));
    r[16] = bcd(checkedInt("month", f.month, 0, 99));
    r[17] = bcd(checkedInt("year", f.year, 2000, 2099) - 2000);

    const long long altitude = scaled("altitude", f.altitudeM, 10, 10000);
    r[18] = nibbles(digit(altitude, 3), digit(altitude, 2));
    r[19] = nibbles(digit(altitude, 1), digit(altitude, 0));

    // The last two fields are plain binary bytes, not decimal digits.
    r[21] = char(checkedInt("heart rate", f.heartRate, 0, 255));
    r[22] = char(checkedInt("run offset", f.runOffset, 0, 255));
    return r;
}

QByteArray encodeBlock(const QList<DeviceRecordFields> &records, char leadingByte)
{
    QByteArray block;
    block.reserve(1 + records.size() * deviceformat::kRecordSize);
    block.append(leadingByte);
    for (const DeviceRecordFields &f : records)
        block.append(encodeRecord(f));
    return block;
}
