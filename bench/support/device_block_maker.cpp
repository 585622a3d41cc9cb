#include "support/device_block_maker.h"

#include "devsim/record_encoder.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <stdexcept>

namespace benchblock
{

QByteArray realisticBlock(int records, int recordsPerRun)
{
    if ((records + recordsPerRun - 1) / recordsPerRun > 255)
        throw std::invalid_argument("a block holds at most 255 runs");
    // Records are encoded one at a time into the block, so that the largest
    // block never holds its fields and its bytes at the same time.
    QByteArray out;
    out.reserve(deviceformat::kBlockLeadSize + qsizetype(records) * deviceformat::kRecordSize);
    out.append('\0');
    for (int i = 0; i < records; ++i) {
        const int run = i / recordsPerRun + 1;
        const int k = i % recordsPerRun;
        DeviceRecordFields f;
        f.runOffset = run;
        const QDate date = QDate(2023, 4, 1).addDays(run);
        f.day = date.day();
        f.month = date.month();
        f.year = date.year();
        const QTime time = QTime(6 + run % 10, (run * 7) % 60).addSecs(k * 3);
        f.hour = time.hour();
        f.minute = time.minute();
        f.second = time.second();
        const double heading = run * 0.7 + std::sin(k * 0.01) * 1.5;
        f.latitude = 49.19 + (run % 17) * 0.003 + k * 0.00002 * std::cos(heading);
        f.longitude = 16.60 + (run % 13) * 0.004 + k * 0.00003 * std::sin(heading);
        f.altitudeM = 250.0 + 30.0 * std::sin(k * 0.003 + run);
        // 5 to 12 knots: both speed layouts.
        f.speedKmh = (8.5 + 3.5 * std::sin(k * 0.013 + run)) * deviceformat::kKmhPerKnot;
        f.heartRate = 120 + (k / 7 + run) % 60;
        out.append(encodeRecord(f));
    }
    return out;
}

} // namespace benchblock
