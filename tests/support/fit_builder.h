#pragma once
// FIT files put together field by field, for the import tests (what
// gpsbabel cannot write) and the FIT benchmark. No test framework here, so
// that benchmarks can use it too.
#include "formats/fit_decoder.h"

#include <QByteArray>
#include <QDateTime>
#include <cmath>
#include <map>
#include <vector>

namespace importtest
{

// Small FIT files put together field by field.
class FitBuilder
{
  public:
    struct Field {
        quint8 num;
        quint8 size;
        quint8 baseType;
    };
    explicit FitBuilder(bool bigEndian = false) : m_big(bigEndian) {}

    void define(int local, quint16 global, std::vector<Field> fields, std::vector<quint8> devSizes = {})
    {
        m_data.append(char(0x40 | (devSizes.empty() ? 0 : 0x20) | local));
        m_data.append(char(0));
        m_data.append(char(m_big ? 1 : 0));
        put(global, 2);
        m_data.append(char(fields.size()));
        for (const Field &f : fields) {
            m_data.append(char(f.num));
            m_data.append(char(f.size));
            m_data.append(char(f.baseType));
        }
        if (!devSizes.empty()) {
            m_data.append(char(devSizes.size()));
            for (size_t i = 0; i < devSizes.size(); ++i) {
                m_data.append(char(i));
                m_data.append(char(devSizes[i]));
                m_data.append(char(0));
            }
        }
        m_sizes[local] = fields;
    }
    // Values in field order; a value of -1 writes the field's invalid value.
    void data(int local, std::vector<qint64> values, QByteArray dev = {})
    {
        m_data.append(char(local));
        values_(local, values);
        m_data.append(dev);
    }
    void compressed(int local, int offset, std::vector<qint64> values)
    {
        m_data.append(char(0x80 | (local << 5) | (offset & 0x1F)));
        values_(local, values);
    }
    void raw(const QByteArray &bytes) { m_data.append(bytes); }

    // The whole file: a 14-byte header with its CRC, the messages, the CRC.
    QByteArray file() const
    {
        QByteArray f;
        f.append(char(14));
        f.append(char(0x20));
        f.append(char(0x08));
        f.append(char(0x08)); // profile 2056
        quint32 size = quint32(m_data.size());
        for (int i = 0; i < 4; ++i)
            f.append(char(size >> (8 * i)));
        f.append(".FIT");
        const quint16 hcrc = formats::fitCrc(f);
        f.append(char(hcrc & 0xFF));
        f.append(char(hcrc >> 8));
        f.append(m_data);
        const quint16 crc = formats::fitCrc(f);
        f.append(char(crc & 0xFF));
        f.append(char(crc >> 8));
        return f;
    }

  private:
    void put(quint64 v, int size)
    {
        for (int i = 0; i < size; ++i)
            m_data.append(char(v >> (8 * (m_big ? size - 1 - i : i))));
    }
    void values_(int local, const std::vector<qint64> &values)
    {
        const std::vector<Field> &fields = m_sizes[local];
        for (size_t i = 0; i < fields.size(); ++i) {
            const Field &f = fields[i];
            quint64 v = quint64(values.at(i));
            if (values[i] == -1) {
                const int t = f.baseType & 0x1F;
                v = (t == 1 || t == 3 || t == 5) ? ((quint64(1) << (8 * f.size - 1)) - 1)
                    : (t >= 10 && t <= 12)       ? 0
                                           : ((f.size == 8) ? ~quint64(0) : (quint64(1) << (8 * f.size)) - 1);
            }
            put(v, f.size);
        }
    }

    bool m_big;
    QByteArray m_data;
    std::map<int, std::vector<Field>> m_sizes;
};

// Base types of the protocol.
inline constexpr quint8 kEnum = 0x00, kSint8 = 0x01, kUint8 = 0x02, kUint16 = 0x84, kSint32 = 0x85,
                        kUint32 = 0x86;

// Seconds since FIT's epoch of a UTC date and time.
inline qint64 fitTime(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch() - 631065600;
}
inline qint64 semicircles(double deg)
{
    return qint64(std::llround(deg * 2147483648.0 / 180.0));
}

// A file_id of an activity, then a record definition with timestamp,
// position, altitude, heart rate and speed on local type 0.
inline void activityStart(FitBuilder &fit, int fileType = 4)
{
    fit.define(1, 0, {{0, 1, kEnum}});
    fit.data(1, {fileType});
    fit.define(0, 20,
               {{253, 4, kUint32},
                {0, 4, kSint32},
                {1, 4, kSint32},
                {2, 2, kUint16},
                {3, 1, kUint8},
                {6, 2, kUint16}});
}
// A record with the values as a device stores them: altitude (m + 500) × 5,
// speed in mm/s.
inline void record(FitBuilder &fit, qint64 t, double lat, double lon, double alt, int hr, double speedMs)
{
    fit.data(0, {t, semicircles(lat), semicircles(lon), qint64(std::llround((alt + 500) * 5)), hr,
                 qint64(std::llround(speedMs * 1000))});
}

// What a watch records beside the position, as the file stores it: cadence
// in whole cycles per minute and 128ths of one, power in W, temperature in
// whole °C. -1 leaves cadence, fraction and power invalid; kNoTemperature
// the temperature.
inline constexpr int kNoTemperature = 1000;
struct WatchValues {
    int cadence = -1;
    int fraction = -1;
    int power = -1;
    int temperature = kNoTemperature;
};

// A record definition on local type `local`: timestamp, position, cadence,
// fractional cadence, power and temperature.
inline void defineWatchRecord(FitBuilder &fit, int local)
{
    fit.define(local, 20,
               {{253, 4, kUint32},
                {0, 4, kSint32},
                {1, 4, kSint32},
                {4, 1, kUint8},
                {53, 1, kUint8},
                {7, 2, kUint16},
                {13, 1, kSint8}});
}
inline void watchRecord(FitBuilder &fit, int local, qint64 t, double lat, double lon, const WatchValues &v)
{
    // A sint8 is written as its byte; 0x7F is its "no value".
    const qint64 temperature = v.temperature == kNoTemperature ? 0x7F : (v.temperature & 0xFF);
    fit.data(local, {t, semicircles(lat), semicircles(lon), v.cadence, v.fraction, v.power, temperature});
}

// A lap message's fields as a watch writes them; -1 writes a field invalid.
struct FitLap {
    qint64 timestamp = -1; // the lap's end, s since FIT's epoch
    qint64 start = -1;
    qint64 elapsedMs = -1;
    qint64 timerMs = -1;
    qint64 distanceCm = -1;
    int trigger = -1; // the profile's lap_trigger
};

// A lap definition on local type `local`: timestamp, start_time,
// total_elapsed_time, total_timer_time, total_distance, lap_trigger.
inline void defineLap(FitBuilder &fit, int local)
{
    fit.define(local, 19,
               {{253, 4, kUint32},
                {2, 4, kUint32},
                {7, 4, kUint32},
                {8, 4, kUint32},
                {9, 4, kUint32},
                {24, 1, kEnum}});
}
inline void lap(FitBuilder &fit, int local, const FitLap &l)
{
    fit.data(local, {l.timestamp, l.start, l.elapsedMs, l.timerMs, l.distanceCm, l.trigger});
}

} // namespace importtest
