#pragma once
// Device records for the tests, written out byte by byte so that the decoder
// is checked against the bytes themselves and not against an encoder.
#include "device/record_decoder.h"
#include "example_block.h"
#include "store/track_point.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace recordbytes
{

// The two records of the worked example, which most decoder tests patch.
inline const QByteArray &kExample1 = testsupport::kExampleRecord1;
inline const QByteArray &kExample2 = testsupport::kExampleRecord2;

// What every point of the two example records holds, apart from its
// numbers and its speed.
inline void expectExamplePoint(const TrackPoint &p)
{
    EXPECT_EQ(p.date, QDate(2011, 5, 21));
    EXPECT_EQ(p.time, QTime(7, 5, 9));
    EXPECT_EQ(p.lat, 49.1872427);
    EXPECT_EQ(p.lon, 16.2263187);
    EXPECT_EQ(p.alt, 287.5);
    EXPECT_EQ(p.hr, 140);
    EXPECT_TRUE(p.comment.isEmpty());
}

// A copy of a record with some bytes replaced: {offset, value} pairs.
inline QByteArray patched(QByteArray record, const std::vector<std::pair<int, int>> &bytes)
{
    for (const auto &[offset, value] : bytes)
        record[offset] = char(value);
    return record;
}

// A block as the device sends it: the leading byte, then the records.
inline QByteArray block(std::initializer_list<QByteArray> records, char leadingByte = 0)
{
    QByteArray out(1, leadingByte);
    for (const QByteArray &r : records)
        out += r;
    return out;
}

inline DeviceRecord decode(const QByteArray &record)
{
    Q_ASSERT(record.size() == deviceformat::kRecordSize);
    return decodeDeviceRecord(std::span<const quint8, deviceformat::kRecordSize>(
        reinterpret_cast<const quint8 *>(record.constData()), deviceformat::kRecordSize));
}

} // namespace recordbytes
