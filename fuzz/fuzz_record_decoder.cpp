// Any 23 bytes decode without undefined behaviour to values inside the range
// the digits allow; the bits the device leaves unused change nothing; a record
// said to have a possible date and time gives a track point with both valid.
#include "device/record_decoder.h"
#include "fuzz_check.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

bool inRange(double v, double max)
{
    return std::isfinite(v) && v >= 0.0 && v <= max;
}

DeviceRecord decode(const std::array<quint8, deviceformat::kRecordSize> &bytes)
{
    return decodeDeviceRecord(std::span<const quint8, deviceformat::kRecordSize>(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < size_t(deviceformat::kRecordSize))
        return -1; // not added to the corpus
    std::array<quint8, deviceformat::kRecordSize> bytes{};
    std::memcpy(bytes.data(), data, bytes.size());
    const DeviceRecord d = decode(bytes);

    // Every nibble is at most 15, so no field can pass these bounds.
    FUZZ_CHECK(d.hours >= 0 && d.hours <= 165 && d.minutes >= 0 && d.minutes <= 165);
    FUZZ_CHECK(d.seconds >= 0 && d.seconds <= 165 && d.day >= 0 && d.day <= 165);
    FUZZ_CHECK(d.month >= 0 && d.month <= 165 && d.year >= 2000 && d.year <= 2165);
    FUZZ_CHECK(inRange(d.latitude, 167.7777775));
    FUZZ_CHECK(inRange(d.longitude, 1667.7777775));
    FUZZ_CHECK(inRange(d.altitude, 1666.5));
    FUZZ_CHECK(inRange(d.speedKmh, 308.6358));
    FUZZ_CHECK(d.heartRate == bytes[21] && d.runOffset == bytes[22]);
    // Positions come out on the 1e-7 degree grid.
    FUZZ_CHECK(roundTo7Decimals(d.latitude) == d.latitude);
    FUZZ_CHECK(roundTo7Decimals(d.longitude) == d.longitude);

    // The low nibble of byte 7 and flag bits 1-7 carry nothing.
    std::array<quint8, deviceformat::kRecordSize> other = bytes;
    other[7] = quint8(other[7] ^ (size > 23 ? (data[23] & 0x0F) : 0x0F));
    other[20] = quint8(other[20] ^ (size > 24 ? (data[24] & 0xFE) : 0xFE));
    FUZZ_CHECK(decode(other) == d);

    if (hasPossibleDateTime(d)) {
        const TrackPoint p = toTrackPoint(d, 1, 1);
        FUZZ_CHECK(p.date.isValid() && p.time.isValid());
        FUZZ_CHECK(p.date.day() == d.day && p.date.month() == d.month && p.date.year() == d.year);
        FUZZ_CHECK(p.time.hour() == d.hours && p.time.minute() == d.minutes && p.time.second() == d.seconds);
    } else {
        FUZZ_CHECK(d.hours >= 24 || d.minutes >= 60 || d.seconds >= 60 ||
                   !QDate::isValid(d.year, d.month, d.day));
    }
    // A possible position is one a map can show.
    FUZZ_CHECK(hasPossiblePosition(d) == (d.latitude <= 90 && d.longitude <= 180 &&
                                          d.latitudeMinutesE5 < 6000000 && d.longitudeMinutesE5 < 6000000));
    FUZZ_CHECK(!hasPossiblePosition(d) || (d.latitude >= 0 && d.longitude >= 0));
    return 0;
}
