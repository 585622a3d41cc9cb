#include "formats/fit_decoder.h"

#include "base/app_error.h"
#include "formats/formats_texts.h"

#include <algorithm>
#include <array>
#include <vector>

namespace formats
{
namespace
{

using runimport::ImportedPoint;

// Seconds from the Unix epoch to FIT's, 1989-12-31 00:00 UTC.
constexpr qint64 kFitEpochUnix = 631065600;
constexpr double kSemicircleDeg = 180.0 / 2147483648.0;

// Global message and field numbers of the protocol's profile.
constexpr int kMsgFileId = 0;
constexpr int kMsgSession = 18;
constexpr int kMsgRecord = 20;
constexpr int kFieldTimestamp = 253;
constexpr int kFileIdType = 0;
constexpr int kFileTypeActivity = 4;
// A course made from a recorded track keeps its times; it is what other
// programs (gpsbabel among them) write when they convert a track to FIT.
constexpr int kFileTypeCourse = 6;
constexpr int kSessionStartTime = 2;
constexpr int kRecordLat = 0;
constexpr int kRecordLon = 1;
constexpr int kRecordAltitude = 2;
constexpr int kRecordHeartRate = 3;
constexpr int kRecordSpeed = 6;
constexpr int kRecordEnhancedSpeed = 73;
constexpr int kRecordEnhancedAltitude = 78;

[[noreturn]] void damaged(const char *text)
{
    throw AppError(FaultKind::DataFormat, QString::fromUtf8(text));
}

[[noreturn]] void damagedAt(const char *text, qsizetype at)
{
    throw AppError(FaultKind::DataFormat, QString::fromUtf8(text).arg(at));
}

struct FieldDef {
    quint8 num = 0;
    quint8 size = 0;
    quint8 baseType = 0;
};

struct Definition {
    bool defined = false;
    bool bigEndian = false;
    quint16 global = 0;
    std::vector<FieldDef> fields;
    qsizetype devBytes = 0; // developer fields, skipped by their size
    qsizetype size = 0;     // bytes of a data message after its header
};

// A field's value as an unsigned number of its size in the message's byte
// order, and whether it is the base type's "invalid" value.
struct Raw {
    quint64 value = 0;
    bool valid = false;
};

Raw readRaw(const uchar *p, const FieldDef &f, bool bigEndian)
{
    Raw r;
    if (f.size != 1 && f.size != 2 && f.size != 4)
        return r; // arrays and wider numbers carry nothing read here
    for (int i = 0; i < f.size; ++i) {
        const int shift = 8 * (bigEndian ? f.size - 1 - i : i);
        r.value |= quint64(p[i]) << shift;
    }
    const quint64 allOnes = (f.size == 8) ? ~quint64(0) : ((quint64(1) << (8 * f.size)) - 1);
    switch (f.baseType & 0x1F) {
    case 1: // sint8
    case 3: // sint16
    case 5: // sint32
        r.valid = r.value != (allOnes >> 1);
        break;
    case 10: // uint8z
    case 11: // uint16z
    case 12: // uint32z
        r.valid = r.value != 0;
        break;
    default:
        r.valid = r.value != allOnes;
        break;
    }
    return r;
}

qint64 asSigned(const Raw &r, int size)
{
    const int bits = 8 * size;
    if (bits < 64 && (r.value >> (bits - 1)) & 1)
        return qint64(r.value) - (qint64(1) << bits);
    return qint64(r.value);
}

struct Record {
    qint64 fitTime = -1; // seconds since FIT's epoch
    ImportedPoint point;
};

class Decoder
{
  public:
    explicit Decoder(QByteArrayView data) : m_data(data) {}

    void decode(runimport::ActivitySink &sink)
    {
        qsizetype at = 0;
        do {
            at = decodeFile(at);
        } while (at < m_data.size());
        handOver(sink);
    }

  private:
    qsizetype decodeFile(qsizetype start)
    {
        const auto *bytes = reinterpret_cast<const uchar *>(m_data.data());
        const qsizetype left = m_data.size() - start;
        if (left < 12 || !looksLikeFit(m_data.sliced(start)))
            damaged(formatstext::kFitHeader);
        const int headerSize = bytes[start];
        if (left < headerSize)
            damaged(formatstext::kFitHeader);
        const quint32 dataSize = quint32(bytes[start + 4]) | quint32(bytes[start + 5]) << 8 |
                                 quint32(bytes[start + 6]) << 16 | quint32(bytes[start + 7]) << 24;
        if (headerSize >= 14) {
            const quint16 stored = quint16(bytes[start + 12] | bytes[start + 13] << 8);
            if (stored != 0 && stored != fitCrc(m_data.sliced(start, 12)))
                damaged(formatstext::kFitHeaderCrc);
        }
        const qsizetype end = start + headerSize + qsizetype(dataSize);
        if (qint64(headerSize) + qint64(dataSize) + 2 > left)
            throw AppError(FaultKind::DataFormat, QString::fromUtf8(formatstext::kFitTruncated)
                                                      .arg(qint64(dataSize))
                                                      .arg(std::max<qint64>(0, left - headerSize - 2)));
        const quint16 fileCrc = quint16(bytes[end] | bytes[end + 1] << 8);
        if (fileCrc != fitCrc(m_data.sliced(start, end - start)))
            damaged(formatstext::kFitCrc);

        for (auto &d : m_defs)
            d = Definition{};
        qsizetype pos = start + headerSize;
        while (pos < end) {
            const quint8 header = bytes[pos];
            const qsizetype msgAt = pos;
            ++pos;
            if (header & 0x80) { // compressed timestamp header
                const int local = (header >> 5) & 0x03;
                const int offset = header & 0x1F;
                qint64 t = -1;
                if (m_lastTime >= 0) {
                    t = (m_lastTime & ~qint64(0x1F)) + offset;
                    if (offset < (m_lastTime & 0x1F))
                        t += 32;
                    m_lastTime = t;
                }
                pos = dataMessage(local, pos, end, msgAt, t);
            } else if (header & 0x40) {
                pos = definition(header & 0x0F, (header & 0x20) != 0, pos, end, msgAt);
            } else {
                pos = dataMessage(header & 0x0F, pos, end, msgAt, -1);
            }
        }
        return end + 2;
    }

    qsizetype definition(int local, bool dev, qsizetype pos, qsizetype end, qsizetype msgAt)
    {
        const auto *bytes = reinterpret_cast<const uchar *>(m_data.data());
        auto need = [&](qsizetype n) {
            if (end - pos < n)
                damagedAt(formatstext::kFitCutMessage, msgAt);
        };
        need(5);
        Definition d;
        d.defined = true;
        d.bigEndian = bytes[pos + 1] == 1;
        d.global = d.bigEndian ? quint16(bytes[pos + 2] << 8 | bytes[pos + 3])
                               : quint16(bytes[pos + 2] | bytes[pos + 3] << 8);
        const int n = bytes[pos + 4];
        pos += 5;
        need(qsizetype(n) * 3);
        d.fields.reserve(size_t(n));
        for (int i = 0; i < n; ++i, pos += 3) {
            d.fields.push_back(FieldDef{bytes[pos], bytes[pos + 1], bytes[pos + 2]});
            d.size += bytes[pos + 1];
        }
        if (dev) {
            need(1);
            const int nd = bytes[pos];
            ++pos;
            need(qsizetype(nd) * 3);
            for (int i = 0; i < nd; ++i, pos += 3)
                d.devBytes += bytes[pos + 1];
            d.size += d.devBytes;
        }
        m_defs[size_t(local)] = std::move(d);
        return pos;
    }

    qsizetype dataMessage(int local, qsizetype pos, qsizetype end, qsizetype msgAt, qint64 compressedTime)
    {
        const Definition &d = m_defs[size_t(local)];
        if (!d.defined)
            damagedAt(formatstext::kFitNoDefinition, msgAt);
        if (end - pos < d.size)
            damagedAt(formatstext::kFitCutMessage, msgAt);
        const auto *p = reinterpret_cast<const uchar *>(m_data.data()) + pos;
        switch (d.global) {
        case kMsgRecord:
            record(d, p, compressedTime);
            break;
        case kMsgSession:
            session(d, p);
            break;
        case kMsgFileId:
            fileId(d, p);
            break;
        default:
            timestampOnly(d, p);
            break;
        }
        return pos + d.size;
    }

    // Every message's timestamp is the base of the compressed ones after it.
    void timestampOnly(const Definition &d, const uchar *p)
    {
        for (const FieldDef &f : d.fields) {
            if (f.num == kFieldTimestamp && f.size == 4) {
                const Raw r = readRaw(p, f, d.bigEndian);
                if (r.valid)
                    m_lastTime = qint64(r.value);
            }
            p += f.size;
        }
    }

    void fileId(const Definition &d, const uchar *p)
    {
        for (const FieldDef &f : d.fields) {
            if (f.num == kFileIdType && f.size == 1) {
                const Raw r = readRaw(p, f, d.bigEndian);
                if (r.valid && r.value != kFileTypeActivity && r.value != kFileTypeCourse)
                    throw AppError(FaultKind::DataFormat,
                                   QString::fromUtf8(formatstext::kFitNotActivity).arg(r.value));
            }
            p += f.size;
        }
    }

    void session(const Definition &d, const uchar *p)
    {
        qint64 start = -1;
        for (const FieldDef &f : d.fields) {
            const Raw r = readRaw(p, f, d.bigEndian);
            if (f.num == kFieldTimestamp && f.size == 4 && r.valid)
                m_lastTime = qint64(r.value);
            else if (f.num == kSessionStartTime && f.size == 4 && r.valid)
                start = qint64(r.value);
            p += f.size;
        }
        m_sessionStarts.push_back(start);
    }

    void record(const Definition &d, const uchar *p, qint64 compressedTime)
    {
        Record rec;
        rec.fitTime = compressedTime;
        bool enhancedSpeed = false, enhancedAltitude = false;
        qint64 lat = 0, lon = 0;
        bool haveLat = false, haveLon = false;
        for (const FieldDef &f : d.fields) {
            const Raw r = readRaw(p, f, d.bigEndian);
            p += f.size;
            if (!r.valid)
                continue;
            switch (f.num) {
            case kFieldTimestamp:
                if (f.size == 4) {
                    rec.fitTime = qint64(r.value);
                    m_lastTime = rec.fitTime;
                }
                break;
            case kRecordLat:
                if (f.size == 4) {
                    lat = asSigned(r, 4);
                    haveLat = true;
                }
                break;
            case kRecordLon:
                if (f.size == 4) {
                    lon = asSigned(r, 4);
                    haveLon = true;
                }
                break;
            case kRecordAltitude:
                if (f.size == 2 && !enhancedAltitude)
                    rec.point.altitude = double(r.value) / 5.0 - 500.0;
                break;
            case kRecordEnhancedAltitude:
                if (f.size == 4) {
                    rec.point.altitude = double(r.value) / 5.0 - 500.0;
                    enhancedAltitude = true;
                }
                break;
            case kRecordHeartRate:
                if (f.size == 1)
                    rec.point.heartRate = int(r.value);
                break;
            case kRecordSpeed:
                if (f.size == 2 && !enhancedSpeed)
                    rec.point.speedMs = double(r.value) / 1000.0;
                break;
            case kRecordEnhancedSpeed:
                if (f.size == 4) {
                    rec.point.speedMs = double(r.value) / 1000.0;
                    enhancedSpeed = true;
                }
                break;
            default:
                break;
            }
        }
        if (haveLat && haveLon) {
            rec.point.lat = double(lat) * kSemicircleDeg;
            rec.point.lon = double(lon) * kSemicircleDeg;
        }
        if (rec.fitTime >= 0)
            rec.point.utcMs = (rec.fitTime + kFitEpochUnix) * 1000;
        m_records.push_back(rec);
    }

    // Records go to the session whose start is the latest not after them
    // (those before the first session's start go to the first).
    void handOver(runimport::ActivitySink &sink)
    {
        std::vector<qint64> starts;
        for (qint64 s : m_sessionStarts)
            if (s >= 0)
                starts.push_back(s);
        std::sort(starts.begin(), starts.end());
        if (starts.size() < 2 || starts.size() != m_sessionStarts.size()) {
            sink.beginActivity();
            for (const Record &r : m_records)
                sink.addPoint(r.point);
            sink.endActivity();
            return;
        }
        std::vector<std::vector<const Record *>> bySession(starts.size());
        size_t last = 0;
        for (const Record &r : m_records) {
            size_t s = last;
            if (r.fitTime >= 0) {
                s = size_t(std::upper_bound(starts.begin(), starts.end(), r.fitTime) - starts.begin());
                s = s == 0 ? 0 : s - 1;
            }
            bySession[s].push_back(&r);
            last = s;
        }
        for (const auto &records : bySession) {
            sink.beginActivity();
            for (const Record *r : records)
                sink.addPoint(r->point);
            sink.endActivity();
        }
    }

    QByteArrayView m_data;
    std::array<Definition, 16> m_defs;
    qint64 m_lastTime = -1;
    std::vector<Record> m_records;
    std::vector<qint64> m_sessionStarts;
};

constexpr std::array<std::uint16_t, 16> kCrcTable = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00,
                                                     0x2800, 0xE401, 0xA001, 0x6C00, 0x7800, 0xB401,
                                                     0x5000, 0x9C01, 0x8801, 0x4400};

} // namespace

std::uint16_t fitCrc(QByteArrayView data, std::uint16_t crc)
{
    for (char c : data) {
        const auto byte = std::uint8_t(c);
        std::uint16_t tmp = kCrcTable[crc & 0xF];
        crc = (crc >> 4) & 0x0FFF;
        crc = crc ^ tmp ^ kCrcTable[byte & 0xF];
        tmp = kCrcTable[crc & 0xF];
        crc = (crc >> 4) & 0x0FFF;
        crc = crc ^ tmp ^ kCrcTable[(byte >> 4) & 0xF];
    }
    return crc;
}

bool looksLikeFit(QByteArrayView head)
{
    if (head.size() < 12)
        return false;
    const int headerSize = uchar(head[0]);
    return headerSize >= 12 && head.sliced(8, 4) == QByteArrayView(".FIT");
}

void decodeFit(QByteArrayView data, runimport::ActivitySink &sink)
{
    Decoder(data).decode(sink);
}

} // namespace formats
