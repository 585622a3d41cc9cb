#include "support/device_block_maker.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <stdexcept>

namespace benchblock
{
namespace
{

quint8 nibbles(int high, int low)
{
    return quint8((high << 4) | low);
}
quint8 bcd(int v)
{
    return nibbles(v / 10 % 10, v % 10);
}

struct Fix {
    QDate date;
    QTime time;
    double lat = 0, lon = 0, altitude = 0, knots = 0;
    int heartRate = 0, runOffset = 0;
};

void append(QByteArray &out, const Fix &f)
{
    quint8 r[23] = {};
    r[0] = bcd(f.time.hour());
    r[1] = bcd(f.time.minute());
    r[2] = bcd(f.time.second());

    const int latDeg = int(f.lat);
    const long latMin = std::lround((f.lat - latDeg) * 60.0 * 100000.0); // 0.00001 minute
    r[3] = bcd(latDeg);
    r[4] = bcd(int(latMin / 100000));
    r[5] = nibbles(latMin / 10000 % 10, latMin / 1000 % 10);
    r[6] = nibbles(latMin / 100 % 10, latMin / 10 % 10);
    r[7] = nibbles(latMin % 10, 0);

    const int lonDeg = int(f.lon);
    const long lonMin = std::lround((f.lon - lonDeg) * 60.0 * 100000.0);
    const int wholeMin = int(lonMin / 100000);
    r[8] = nibbles(lonDeg / 100 % 10, lonDeg / 10 % 10);
    r[9] = nibbles(lonDeg % 10, wholeMin / 10);
    r[10] = nibbles(wholeMin % 10, lonMin / 10000 % 10);
    r[11] = nibbles(lonMin / 1000 % 10, lonMin / 100 % 10);
    r[12] = nibbles(lonMin / 10 % 10, lonMin % 10);

    // Below ten knots the device keeps three decimals, above it two.
    if (f.knots < 9.9995) {
        const long t = std::lround(f.knots * 1000.0);
        r[13] = nibbles(t / 1000 % 10, t / 100 % 10);
        r[14] = nibbles(t / 10 % 10, t % 10);
        r[20] = 0x00;
    } else {
        const long h = std::lround(f.knots * 100.0);
        r[13] = bcd(int(h / 100));
        r[14] = nibbles(h / 10 % 10, h % 10);
        r[20] = 0x01;
    }

    r[15] = bcd(f.date.day());
    r[16] = bcd(f.date.month());
    r[17] = bcd(f.date.year() - 2000);
    const long alt = std::lround(f.altitude * 10.0);
    r[18] = nibbles(alt / 1000 % 10, alt / 100 % 10);
    r[19] = nibbles(alt / 10 % 10, alt % 10);
    r[21] = quint8(f.heartRate);
    r[22] = quint8(f.runOffset);
    out.append(reinterpret_cast<const char *>(r), sizeof r);
}

} // namespace

QByteArray realisticBlock(int records, int recordsPerRun)
{
    if ((records + recordsPerRun - 1) / recordsPerRun > 255)
        throw std::invalid_argument("a block holds at most 255 runs");
    QByteArray out;
    out.reserve(1 + qsizetype(records) * 23);
    out.append('\0');
    for (int i = 0; i < records; ++i) {
        const int run = i / recordsPerRun + 1;
        const int k = i % recordsPerRun;
        Fix f;
        f.runOffset = run;
        f.date = QDate(2023, 4, 1).addDays(run);
        f.time = QTime(6 + run % 10, (run * 7) % 60).addSecs(k * 3);
        const double heading = run * 0.7 + std::sin(k * 0.01) * 1.5;
        f.lat = 49.19 + (run % 17) * 0.003 + k * 0.00002 * std::cos(heading);
        f.lon = 16.60 + (run % 13) * 0.004 + k * 0.00003 * std::sin(heading);
        f.altitude = 250.0 + 30.0 * std::sin(k * 0.003 + run);
        f.knots = 8.5 + 3.5 * std::sin(k * 0.013 + run); // 5 to 12 knots: both speed layouts
        f.heartRate = 120 + (k / 7 + run) % 60;
        append(out, f);
    }
    return out;
}

} // namespace benchblock
