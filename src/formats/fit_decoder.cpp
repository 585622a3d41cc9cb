#include "formats/fit_decoder.h"

#include "base/app_error.h"
#include "formats/formats_texts.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <optional>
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
constexpr int kMsgSport = 12;
constexpr int kMsgSession = 18;
constexpr int kMsgLap = 19;
constexpr int kMsgRecord = 20;
constexpr int kFieldTimestamp = 253;
constexpr int kFileIdType = 0;
constexpr int kFileTypeActivity = 4;
// A course made from a recorded track keeps its times; it is what other
// programs (gpsbabel among them) write when they convert a track to FIT.
constexpr int kFileTypeCourse = 6;
constexpr int kSessionStartTime = 2;
constexpr int kSessionSport = 5;
constexpr int kSportSport = 0;
constexpr int kRecordLat = 0;
constexpr int kRecordLon = 1;
constexpr int kRecordAltitude = 2;
constexpr int kRecordHeartRate = 3;
constexpr int kRecordCadence = 4;
constexpr int kRecordSpeed = 6;
constexpr int kRecordPower = 7;
constexpr int kRecordTemperature = 13;
constexpr int kRecordFractionalCadence = 53;
constexpr int kRecordEnhancedSpeed = 73;
constexpr int kRecordEnhancedAltitude = 78;
constexpr int kLapStartTime = 2;
constexpr int kLapElapsedTime = 7;
constexpr int kLapTimerTime = 8;
constexpr int kLapDistance = 9;
constexpr int kLapTrigger = 24;

[[noreturn]] void damaged(const char *text)
{
    throw AppError(FaultKind::DataFormat, QString::fromUtf8(text));
}

[[noreturn]] void damagedAt(const char *text, qsizetype at)
{
    throw AppError(FaultKind::DataFormat, QString::fromUtf8(text).arg(at));
}

// What a field of a message means to us; everything else is skipped.
enum class Role : quint8 {
    Timestamp,
    Lat,
    Lon,
    Altitude,
    EnhancedAltitude,
    HeartRate,
    Speed,
    EnhancedSpeed,
    Cadence,
    FractionalCadence,
    Power,
    Temperature,
    SessionStart,
    SessionSport,
    LapStart,
    LapElapsed,
    LapTimer,
    LapDistance,
    LapTrigger,
    SportMessageSport,
    FileType,
};
constexpr size_t kRecordRoles = size_t(Role::Temperature) + 1; // the roles of a record's fields

// A field worth reading, planned when its definition arrives so that each
// data message only reads the fields it needs at fixed offsets.
struct Planned {
    Role role;
    quint16 offset;
    quint8 size;
    quint64 invalid;
};

struct Definition {
    bool defined = false;
    bool bigEndian = false;
    quint16 global = 0;
    std::vector<Planned> fields;
    int timestamp = -1; // index in `fields` of the timestamp, if it has one
    // A record's fields by role, so that every record reads each value
    // straight where it is instead of dispatching on each field.
    struct Slot {
        qint16 offset = -1; // none in the message
        quint8 size = 0;
        quint64 invalid = 0;
    };
    std::array<Slot, kRecordRoles> byRole;
    qsizetype size = 0; // bytes of a data message after its header, developer fields included
};

// The fields of a record message that are read, each at the one size the
// protocol gives it; a field of another size is not what it claims to be.
struct RecordField {
    quint8 num;
    quint8 size;
    Role role;
};
constexpr RecordField kRecordFields[] = {
    {kRecordLat, 4, Role::Lat},
    {kRecordLon, 4, Role::Lon},
    {kRecordAltitude, 2, Role::Altitude},
    {kRecordEnhancedAltitude, 4, Role::EnhancedAltitude},
    {kRecordHeartRate, 1, Role::HeartRate},
    {kRecordSpeed, 2, Role::Speed},
    {kRecordEnhancedSpeed, 4, Role::EnhancedSpeed},
    {kRecordCadence, 1, Role::Cadence},
    {kRecordFractionalCadence, 1, Role::FractionalCadence},
    {kRecordPower, 2, Role::Power},
    {kRecordTemperature, 1, Role::Temperature},
};

constexpr RecordField kLapFields[] = {
    {kLapStartTime, 4, Role::LapStart}, {kLapElapsedTime, 4, Role::LapElapsed},
    {kLapTimerTime, 4, Role::LapTimer}, {kLapDistance, 4, Role::LapDistance},
    {kLapTrigger, 1, Role::LapTrigger},
};

template <size_t N> std::optional<Role> roleIn(const RecordField (&fields)[N], quint8 num, quint8 size)
{
    for (const RecordField &f : fields)
        if (f.num == num)
            return size == f.size ? std::optional(f.role) : std::nullopt;
    return std::nullopt;
}

std::optional<Role> roleOf(quint16 global, quint8 num, quint8 size)
{
    if (num == kFieldTimestamp)
        return size == 4 ? std::optional(Role::Timestamp) : std::nullopt;
    if (global == kMsgRecord)
        return roleIn(kRecordFields, num, size);
    if (global == kMsgLap)
        return roleIn(kLapFields, num, size);
    if (global == kMsgSession && num == kSessionStartTime && size == 4)
        return Role::SessionStart;
    if (global == kMsgSession && num == kSessionSport && size == 1)
        return Role::SessionSport;
    if (global == kMsgSport && num == kSportSport && size == 1)
        return Role::SportMessageSport;
    if (global == kMsgFileId && num == kFileIdType && size == 1)
        return Role::FileType;
    return std::nullopt;
}

// The base type's value for "no value": all ones, the largest positive
// number of a signed type, or zero of a "z" type.
quint64 invalidOf(quint8 baseType, quint8 size)
{
    const quint64 allOnes = size >= 8 ? ~quint64(0) : (quint64(1) << (8 * size)) - 1;
    switch (baseType & 0x1F) {
    case 1: // sint8
    case 3: // sint16
    case 5: // sint32
        return allOnes >> 1;
    case 10: // uint8z
    case 11: // uint16z
    case 12: // uint32z
        return 0;
    default:
        return allOnes;
    }
}

// The profile's sport numbers of the sports a run may be; the rest of its
// long list (generic, swimming, rowing...) is other.
Sport sportOf(quint64 fitSport)
{
    switch (fitSport) {
    case 1:
        return Sport::Running;
    case 2:
        return Sport::Cycling;
    case 11:
        return Sport::Walking;
    case 17:
        return Sport::Hiking;
    default:
        return Sport::Other;
    }
}

// Why the watch ended a lap, in the profile's lap_trigger numbers; the
// positions of every kind are one to us, and a lap of a fitness machine
// says nothing of why it ended.
LapTrigger lapTriggerOf(quint64 fitTrigger)
{
    switch (fitTrigger) {
    case 0:
        return LapTrigger::Manual;
    case 1:
        return LapTrigger::Time;
    case 2:
        return LapTrigger::Distance;
    case 3:
    case 4:
    case 5:
    case 6:
        return LapTrigger::Position;
    case 7:
        return LapTrigger::SessionEnd;
    default:
        return LapTrigger::Unknown;
    }
}

// Inlined into the loop over a message's fields, which runs for every record.
Q_ALWAYS_INLINE quint64 readValue(const uchar *p, int size, bool bigEndian)
{
    // The sizes of almost every field, read whole.
    switch (size) {
    case 1:
        return p[0];
    case 2:
        return bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    case 4:
        return bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    default:
        break;
    }
    quint64 v = 0;
    if (bigEndian) {
        for (int i = 0; i < size; ++i)
            v = (v << 8) | p[i];
    } else {
        for (int i = size - 1; i >= 0; --i)
            v = (v << 8) | p[i];
    }
    return v;
}

qint64 signExtended(quint64 v, int size)
{
    const int bits = 8 * size;
    if (bits < 64 && (v >> (bits - 1)) & 1)
        return qint64(v) - (qint64(1) << bits);
    return qint64(v);
}

class Decoder
{
  public:
    explicit Decoder(QByteArrayView data) : m_data(data) {}

    // Two passes over the bytes: the sessions first (their messages come
    // at the end of a file), then the records, each handed over at once, so
    // that memory does not grow with the number of records.
    void decode(runimport::ActivitySink &sink)
    {
        walk(nullptr);
        planActivities();
        m_sink = &sink;
        beginActivity();
        walk(&sink);
        sink.endActivity();
    }

  private:
    struct Session {
        std::optional<qint64> start;
        std::optional<Sport> sport;
    };
    // A lap message's values in the file's units.
    struct FitLap {
        std::optional<qint64> start, end; // s since FIT's epoch
        std::optional<qint64> elapsedMs, timerMs;
        double distanceM = runimport::kMissing;
        LapTrigger trigger = LapTrigger::Unknown;
    };

    // Several sessions, each with its start, are as many activities; any
    // other file is one. A session names its own sport; the sport message
    // (older devices write only that) stands in for a session that does not.
    void planActivities()
    {
        const bool split =
            m_sessions.size() >= 2 && std::all_of(m_sessions.begin(), m_sessions.end(),
                                                  [](const Session &s) { return s.start.has_value(); });
        if (split) {
            std::stable_sort(m_sessions.begin(), m_sessions.end(),
                             [](const Session &a, const Session &b) { return *a.start < *b.start; });
            for (const Session &s : m_sessions) {
                m_sessionStarts.push_back(*s.start);
                m_sports.push_back(s.sport ? s.sport : m_sportMessage);
            }
        } else {
            const auto named = std::find_if(m_sessions.begin(), m_sessions.end(),
                                            [](const Session &s) { return s.sport.has_value(); });
            m_sports.push_back(named != m_sessions.end() ? named->sport : m_sportMessage);
        }
    }

    // Tells the sink the sport of the activity just begun, if the file names
    // one, and its laps.
    void beginActivity()
    {
        m_sink->beginActivity();
        if (m_session < m_sports.size() && m_sports[m_session])
            m_sink->setSport(*m_sports[m_session]);
        handLaps();
    }

    void walk(runimport::ActivitySink *sink)
    {
        m_records = sink != nullptr;
        m_lastTime = -1;
        qsizetype at = 0;
        do {
            at = decodeFile(at);
        } while (at < m_data.size());
    }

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
        const qsizetype end = start + headerSize + qsizetype(dataSize);
        if (!m_records) { // checked once, in the first pass
            if (headerSize >= 14) {
                const quint16 stored = quint16(bytes[start + 12] | bytes[start + 13] << 8);
                if (stored != 0 && stored != fitCrc(m_data.sliced(start, 12)))
                    damaged(formatstext::kFitHeaderCrc);
            }
            if (qint64(headerSize) + qint64(dataSize) + 2 > left)
                throw AppError(FaultKind::DataFormat, QString::fromUtf8(formatstext::kFitTruncated)
                                                          .arg(qint64(dataSize))
                                                          .arg(std::max<qint64>(0, left - headerSize - 2)));
            const quint16 fileCrc = quint16(bytes[end] | bytes[end + 1] << 8);
            if (fileCrc != fitCrc(m_data.sliced(start, end - start)))
                damaged(formatstext::kFitCrc);
        }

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
        for (int i = 0; i < n; ++i, pos += 3) {
            const quint8 num = bytes[pos], size = bytes[pos + 1], type = bytes[pos + 2];
            if (const std::optional<Role> role = roleOf(d.global, num, size)) {
                if (*role == Role::Timestamp)
                    d.timestamp = int(d.fields.size());
                if (size_t(*role) < kRecordRoles)
                    d.byRole[size_t(*role)] = {qint16(d.size), size, invalidOf(type, size)};
                d.fields.push_back(Planned{*role, quint16(d.size), size, invalidOf(type, size)});
            }
            d.size += size;
        }
        if (dev) {
            need(1);
            const int nd = bytes[pos];
            ++pos;
            need(qsizetype(nd) * 3);
            for (int i = 0; i < nd; ++i, pos += 3)
                d.size += bytes[pos + 1];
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
        if (d.global == kMsgRecord) {
            if (m_records)
                record(d, p, compressedTime);
            else
                recordTime(d, p);
        } else {
            other(d, p, compressedTime);
        }
        return pos + d.size;
    }

    // Calls `use(role, value)` for each planned field of the message that
    // holds a value, in the order of the definition.
    template <typename Use> static void forEachValue(const Definition &d, const uchar *p, Use &&use)
    {
        for (const Planned &f : d.fields) {
            const quint64 v = readValue(p + f.offset, f.size, d.bigEndian);
            if (v != f.invalid)
                use(f.role, v);
        }
    }

    // The first pass needs of a record no more than its time, the base of
    // the compressed timestamps after it.
    void recordTime(const Definition &d, const uchar *p)
    {
        if (d.timestamp < 0)
            return;
        const Planned &f = d.fields[size_t(d.timestamp)];
        const quint64 v = readValue(p + f.offset, f.size, d.bigEndian);
        if (v != f.invalid)
            m_lastTime = qint64(v);
    }

    // Every message's timestamp is the base of the compressed ones after it.
    // The sessions, the sport and the laps are gathered in the first pass.
    void other(const Definition &d, const uchar *p, qint64 compressedTime)
    {
        Session session;
        FitLap lap;
        if (compressedTime >= 0)
            lap.end = compressedTime;
        forEachValue(d, p, [&](Role role, quint64 v) {
            switch (role) {
            case Role::Timestamp:
                m_lastTime = qint64(v);
                lap.end = qint64(v);
                break;
            case Role::LapStart:
                lap.start = qint64(v);
                break;
            case Role::LapElapsed:
                lap.elapsedMs = qint64(v);
                break;
            case Role::LapTimer:
                lap.timerMs = qint64(v);
                break;
            case Role::LapDistance:
                lap.distanceM = double(v) / 100.0;
                break;
            case Role::LapTrigger:
                lap.trigger = lapTriggerOf(v);
                break;
            case Role::SessionStart:
                session.start = qint64(v);
                break;
            case Role::SessionSport:
                session.sport = sportOf(v);
                break;
            case Role::SportMessageSport:
                if (!m_sportMessage)
                    m_sportMessage = sportOf(v);
                break;
            case Role::FileType:
                if (v != kFileTypeActivity && v != kFileTypeCourse)
                    throw AppError(FaultKind::DataFormat,
                                   QString::fromUtf8(formatstext::kFitNotActivity).arg(v));
                break;
            default:
                break;
            }
        });
        if (d.global == kMsgSession && !m_records)
            m_sessions.push_back(session);
        if (d.global == kMsgLap && !m_records)
            addLap(lap);
    }

    // A lap keeps the watch's own timer (pauses left out), else its elapsed
    // time; its start is the file's, else its end less the time that passed.
    void addLap(const FitLap &f)
    {
        const std::optional<qint64> passedMs = f.elapsedMs ? f.elapsedMs : f.timerMs;
        std::optional<qint64> startMs;
        if (f.start)
            startMs = (*f.start + kFitEpochUnix) * 1000;
        else if (f.end && passedMs)
            startMs = (*f.end + kFitEpochUnix) * 1000 - *passedMs;
        if (!startMs)
            return;
        runimport::ImportedLap lap;
        lap.startUtcMs = *startMs;
        if (f.timerMs || f.elapsedMs)
            lap.durationMs = f.timerMs ? *f.timerMs : *f.elapsedMs;
        else if (f.end && (*f.end + kFitEpochUnix) * 1000 >= *startMs)
            lap.durationMs = (*f.end + kFitEpochUnix) * 1000 - *startMs;
        lap.distanceM = f.distanceM;
        lap.trigger = f.trigger;
        m_laps.push_back(lap);
    }

    // Hands over the laps whose start lies in the activity's time span: from
    // its session's start to the next one's, the first activity also taking
    // any lap before it.
    void handLaps()
    {
        for (const runimport::ImportedLap &lap : m_laps) {
            size_t activity = 0;
            while (activity + 1 < m_sessionStarts.size() &&
                   lap.startUtcMs >= (m_sessionStarts[activity + 1] + kFitEpochUnix) * 1000)
                ++activity;
            if (activity == m_session)
                m_sink->addLap(lap);
        }
    }

    void record(const Definition &d, const uchar *p, qint64 compressedTime)
    {
        ImportedPoint point;
        qint64 time = compressedTime;
        quint64 v = 0;
        // Whether the record holds a value in the field of that role, then in v.
        const auto has = [&](Role role) {
            const Definition::Slot &s = d.byRole[size_t(role)];
            if (s.offset < 0)
                return false;
            v = readValue(p + s.offset, s.size, d.bigEndian);
            return v != s.invalid;
        };
        if (has(Role::Timestamp)) {
            time = qint64(v);
            m_lastTime = time;
        }
        // sint32 by the profile, whatever the file declares.
        const bool haveLat = has(Role::Lat);
        const qint64 lat = signExtended(v, 4);
        const bool haveLon = has(Role::Lon);
        const qint64 lon = signExtended(v, 4);
        if (has(Role::EnhancedAltitude) || has(Role::Altitude))
            point.altitude = double(v) / 5.0 - 500.0;
        if (has(Role::HeartRate))
            point.heartRate = int(v);
        if (has(Role::EnhancedSpeed) || has(Role::Speed))
            point.speedMs = double(v) / 1000.0;
        int cadence = -1, fraction = 0;
        if (has(Role::Cadence))
            cadence = int(v);
        if (has(Role::FractionalCadence))
            fraction = int(v);
        if (has(Role::Power))
            point.powerW = double(v);
        if (has(Role::Temperature))
            point.temperatureC = double(signExtended(v, 1));
        // The fraction refines a cadence; alone it is no reading.
        if (cadence >= 0)
            point.cadence = cadence + fraction / 128.0;
        if (haveLat && haveLon) {
            point.lat = double(lat) * kSemicircleDeg;
            point.lon = double(lon) * kSemicircleDeg;
        }
        if (time >= 0) {
            point.utcMs = (time + kFitEpochUnix) * 1000;
            // A record past the start of the next session begins its activity.
            while (m_session + 1 < m_sessionStarts.size() && time >= m_sessionStarts[m_session + 1]) {
                ++m_session;
                m_sink->endActivity();
                beginActivity();
            }
        }
        m_sink->addPoint(point);
    }

    QByteArrayView m_data;
    std::array<Definition, 16> m_defs;
    qint64 m_lastTime = -1;
    bool m_records = false;          // the second pass, which hands records over
    std::vector<Session> m_sessions; // in file order
    std::optional<Sport> m_sportMessage;
    std::vector<qint64> m_sessionStarts;        // of each activity, when there are several
    std::vector<std::optional<Sport>> m_sports; // of each activity
    std::vector<runimport::ImportedLap> m_laps; // of the whole file, in file order
    size_t m_session = 0;
    runimport::ActivitySink *m_sink = nullptr;
};

// CRC-16/ARC eight bytes at a time ("slicing by 8"): the same sum as the
// protocol's nibble table, for every byte of a file is summed before any is
// read. Table k gives the sum of a byte followed by k zero bytes.
using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;
constexpr CrcTables kCrcTables = [] {
    CrcTables t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t c = std::uint16_t(i);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? std::uint16_t((c >> 1) ^ 0xA001) : std::uint16_t(c >> 1);
        t[0][i] = c;
    }
    for (size_t k = 1; k < t.size(); ++k)
        for (unsigned i = 0; i < 256; ++i)
            t[k][i] = std::uint16_t((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}();

} // namespace

std::uint16_t fitCrc(QByteArrayView data, std::uint16_t crc)
{
    const auto *p = reinterpret_cast<const std::uint8_t *>(data.data());
    qsizetype n = data.size();
    const CrcTables &t = kCrcTables;
    for (; n >= 8; n -= 8, p += 8) {
        const unsigned low = (crc ^ p[0]) & 0xFF, high = ((crc >> 8) ^ p[1]) & 0xFF;
        crc = std::uint16_t(t[7][low] ^ t[6][high] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^ t[2][p[5]] ^
                            t[1][p[6]] ^ t[0][p[7]]);
    }
    for (; n > 0; --n, ++p)
        crc = std::uint16_t((crc >> 8) ^ t[0][(crc ^ *p) & 0xFF]);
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
