#pragma once
// Builds device records the way the logging device writes them: 23 bytes of
// binary-coded decimal fields. The simulator, the tests and the benchmarks use
// it to make blocks without a device; it is the exact inverse of the decoder,
// so a value read back from an encoded record encodes to the same bytes.
#include "device/device_format.h"

#include <QByteArray>
#include <QList>

struct DeviceRecordFields {
    // How the four speed digits are laid out (flags bit 0). Auto takes the
    // layout that keeps the most digits: three decimals below 10 knots.
    enum class SpeedLayout {
        Auto,
        TwoWholeTwoDecimals,  // flags bit 0 = 1: 0.00 .. 99.99 knots
        OneWholeThreeDecimals // flags bit 0 = 0: 0.000 .. 9.999 knots
    };

    int hour = 0, minute = 0, second = 0; // each 0..99 (BCD), not checked as a time
    int day = 1, month = 1, year = 2000;  // day, month 0..99; year 2000..2099
    double latitude = 0;                  // degrees north, 0 <= x < 100
    double longitude = 0;                 // degrees east, 0 <= x < 1000
    double altitudeM = 0;                 // 0.0 .. 999.9
    double speedKmh = 0;                  // 0 .. 99.99 knots (about 185.18 km/h)
    int heartRate = 0;                    // 0..255
    int runOffset = 0;                    // 0..255
    SpeedLayout speedLayout = SpeedLayout::Auto;
};

// One 23-byte device record. Latitude and longitude are rounded to the
// nearest 0.00001 minute, altitude to 0.1 m, speed to the last digit of its
// layout (halves away from zero). A value the layout cannot hold (negative, too
// large, a speed that does not fit the chosen layout) throws std::out_of_range
// naming the field: a caller that asks for it has a bug, and a silently
// clamped record would hide it.
QByteArray encodeRecord(const DeviceRecordFields &fields);

// A block as the device sends it: the leading byte, then one record each.
QByteArray encodeBlock(const QList<DeviceRecordFields> &records, char leadingByte = 0);
