#include "device/record_decoder.h"

#include <QDate>
#include <QTime>
#include <cmath>

namespace
{

constexpr int hi(quint8 b)
{
    return b >> 4;
}
constexpr int lo(quint8 b)
{
    return b & 0x0F;
}
// The device's digits are not checked: 0xA5 reads as 10 * 10 + 5 = 105.
constexpr int bcd(quint8 b)
{
    return hi(b) * 10 + lo(b);
}

// Degrees plus minutes given in hundred-thousandths of a minute. The minutes
// are summed as an integer, so the only roundings are one division and one
// addition, both far below the 1e-7 degree the result is rounded to. An exact
// half cannot arise here (a decoded value is a whole number of thirds of 1e-7),
// so the result is the nearest 1e-7 whichever way the sum is formed.
double degreesFromMinutes(int degrees, int minutesE5)
{
    return roundTo7Decimals(double(degrees) + double(minutesE5) / 6000000.0);
}

} // namespace

double roundTo7Decimals(double degrees)
{
    // nearbyint follows the current rounding mode, which nothing in the
    // program changes from round-half-to-even.
    return std::nearbyint(degrees * 1e7) / 1e7;
}

DeviceRecord decodeDeviceRecord(std::span<const quint8, deviceformat::kRecordSize> r)
{
    DeviceRecord d;
    d.hours = bcd(r[0]);
    d.minutes = bcd(r[1]);
    d.seconds = bcd(r[2]);

    // Latitude: two degree digits, two minute digits, five minute decimals;
    // the low nibble of byte 7 carries nothing.
    const int latMinutes =
        bcd(r[4]) * 100000 + hi(r[5]) * 10000 + lo(r[5]) * 1000 + hi(r[6]) * 100 + lo(r[6]) * 10 + hi(r[7]);
    d.latitude = degreesFromMinutes(bcd(r[3]), latMinutes);
    d.latitudeMinutesE5 = latMinutes;

    // Longitude: three degree digits, then the minutes packed one nibble on.
    const int lonDegrees = hi(r[8]) * 100 + lo(r[8]) * 10 + hi(r[9]);
    const int lonMinutes = (lo(r[9]) * 10 + hi(r[10])) * 100000 + lo(r[10]) * 10000 + hi(r[11]) * 1000 +
                           lo(r[11]) * 100 + hi(r[12]) * 10 + lo(r[12]);
    d.longitude = degreesFromMinutes(lonDegrees, lonMinutes);
    d.longitudeMinutesE5 = lonMinutes;

    // Speed over ground in knots, four digits in one of two layouts. The
    // digits are taken as an integer count of the last place and multiplied by
    // 1852 exactly, so the one rounding left is the division: the stored value
    // is the double nearest to knots * 1.852.
    if (r[20] & 0x01) {
        const int hundredths = bcd(r[13]) * 100 + hi(r[14]) * 10 + lo(r[14]);
        d.speedKmh = double(hundredths * deviceformat::kMetresPerNauticalMile) / 100000.0;
    } else {
        const int thousandths = hi(r[13]) * 1000 + lo(r[13]) * 100 + hi(r[14]) * 10 + lo(r[14]);
        d.speedKmh = double(thousandths * deviceformat::kMetresPerNauticalMile) / 1000000.0;
    }

    d.day = bcd(r[15]);
    d.month = bcd(r[16]);
    d.year = 2000 + bcd(r[17]);

    const int altitudeTenths = hi(r[18]) * 1000 + lo(r[18]) * 100 + hi(r[19]) * 10 + lo(r[19]);
    d.altitude = double(altitudeTenths) / 10.0;

    d.heartRate = r[21];
    d.runOffset = r[22];
    return d;
}

bool hasPossibleDateTime(const DeviceRecord &d)
{
    return d.hours >= 0 && d.hours < 24 && d.minutes >= 0 && d.minutes < 60 && d.seconds >= 0 &&
           d.seconds < 60 && QDate::isValid(d.year, d.month, d.day);
}

bool hasPossiblePosition(const DeviceRecord &d)
{
    constexpr int kMinuteE5 = 60 * 100000;
    return d.latitudeMinutesE5 < kMinuteE5 && d.longitudeMinutesE5 < kMinuteE5 && d.latitude <= 90.0 &&
           d.longitude <= 180.0;
}

bool isPossibleRecord(const DeviceRecord &d)
{
    return hasPossibleDateTime(d) && hasPossiblePosition(d);
}

TrackPoint toTrackPoint(const DeviceRecord &d, qint32 id, qint32 run)
{
    TrackPoint p;
    p.id = id;
    p.run = run;
    p.date = QDate(d.year, d.month, d.day);
    p.time = QTime(d.hours, d.minutes, d.seconds);
    p.lat = d.latitude;
    p.lon = d.longitude;
    p.alt = d.altitude;
    p.speed = d.speedKmh;
    p.hr = d.heartRate;
    return p;
}
