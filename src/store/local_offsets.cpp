#include "store/local_offsets.h"

#include "store/track_point.h"

#include <QDateTime>

namespace
{

constexpr qint64 kDayMs = 86400000;
constexpr qint64 kJulianDayOfEpoch = 2440588; // 1970-01-01
constexpr qint64 kMarginMs = 15 * 3600 * 1000;

qint32 offsetAtInstant(const QTimeZone &zone, qint64 utcMs)
{
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC));
}

} // namespace

LocalOffsets::LocalOffsets(QTimeZone zone) : m_zone(std::move(zone)) {}

qint32 LocalOffsets::offsetAt(qint64 localStampMs, bool second)
{
    qint64 day = localStampMs / kDayMs;
    if (localStampMs % kDayMs < 0)
        --day;
    if (day != m_day) {
        m_day = day;
        // Probed just outside the instants the local day can stand for
        // (offsets reach from -12 to +14 hours); no zone changes twice in
        // so short a time.
        const qint64 startUtc = (day - kJulianDayOfEpoch) * kDayMs;
        const qint64 from = startUtc - kMarginMs, to = startUtc + kDayMs + kMarginMs;
        m_startOffset = offsetAtInstant(m_zone, from);
        m_endOffset = offsetAtInstant(m_zone, to);
        m_dayUniform = m_startOffset == m_endOffset;
        if (m_dayUniform && m_zone.hasTransitions()) {
            const QTimeZone::OffsetData t =
                m_zone.nextTransition(QDateTime::fromMSecsSinceEpoch(from, Qt::UTC));
            m_dayUniform = !t.atUtc.isValid() || t.atUtc.toMSecsSinceEpoch() >= to;
        }
    }
    if (m_dayUniform)
        return m_startOffset;
    const qint64 asUtc = localStampMs - kJulianDayOfEpoch * kDayMs;
    const auto holds = [&](qint32 offset) {
        return offsetAtInstant(m_zone, asUtc - qint64(offset) * 1000) == offset;
    };
    const bool before = holds(m_startOffset);
    const bool after = holds(m_endOffset);
    if (before && after && m_startOffset != m_endOffset) {
        // The earlier instant has the larger offset.
        const qint32 first = std::max(m_startOffset, m_endOffset);
        const qint32 later = std::min(m_startOffset, m_endOffset);
        return second ? later : first;
    }
    if (after && !before)
        return m_endOffset;
    if (before)
        return m_startOffset;
    // A time the change skipped: read with the offset it would have had,
    // it lies just past the change, in step with its neighbours.
    return m_startOffset;
}

qint32 LocalOffsets::next(qint32 run, const QDate &date, const QTime &time)
{
    if (!m_inRun || run != m_run) {
        m_inRun = true;
        m_run = run;
        m_latestLocal = std::numeric_limits<qint64>::min();
    }
    const qint64 local = stampMs(date, time);
    const qint32 offset = offsetAt(local, local < m_latestLocal);
    m_latestLocal = std::max(m_latestLocal, local);
    return offset;
}
