/*
 * Turns parsed activities into numbered runs of the track store. For each one the caller goes
 * through beginActivity, addPoint and addLap, then endActivity, and calls commit at the end.
 * Points are checked, numbered and buffered in m_pending, and reach the store in chunks, so a long
 * activity may be partly written before endActivity decides whether it is a duplicate. In that
 * case the batch is rolled back to the mark set at its start and the numbers are taken back. Each
 * ended activity leaves an entry in m_results.
 */
#include "runs/run_import.h"

#include "base/app_error.h"
#include "runs/plausible.h"
#include "runs/run_comment.h"
#include "runs/runs_texts.h"
#include "runs/zones.h"
#include "store/geo.h"

#include <QDateTime>
#include <cmath>

namespace runimport
{
namespace
{

constexpr qint64 kDayMs = 86400000;
constexpr qint64 kJulianDayOfEpoch = 2440588; // 1970-01-01
// IDs and run numbers are stored as qint32 but counted in qint64, so the limit can be tested
// before the narrowing cast.
constexpr qint64 kMaxNumber = std::numeric_limits<qint32>::max();
// Points handed to the store at a time: memory stays flat however long an
// activity is, and the inserts still run in long rows.
constexpr size_t kChunk = 4096;
// In degrees: about 1.1 m of latitude, and less of longitude away from the equator.
constexpr double kSamePlaceDeg = 1e-5;

[[noreturn]] void numberingOverflow()
{
    throw AppError(FaultKind::Store, QString::fromUtf8(runstext::kNumberingOverflow).arg(kMaxNumber));
}

} // namespace

UtcToLocal::UtcToLocal(QTimeZone zone) : m_zone(std::move(zone)) {}

qint64 UtcToLocal::localMs(qint64 utcMs)
{
    // The remembered offset holds from m_from up to but not including m_to, so an instant exactly
    // at a transition is looked up anew. Points within one stretch cost a single addition.
    if (utcMs < m_from || utcMs >= m_to) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC);
        m_offsetMs = qint64(m_zone.offsetFromUtc(at)) * 1000;
        // The bounds start fully open: a zone without transitions, or a side without a further
        // one, keeps its offset to the end of the range.
        m_from = std::numeric_limits<qint64>::min();
        m_to = std::numeric_limits<qint64>::max();
        if (m_zone.hasTransitions()) {
            const QTimeZone::OffsetData next = m_zone.nextTransition(at);
            if (next.atUtc.isValid())
                m_to = next.atUtc.toMSecsSinceEpoch();
            // The transition that brought the offset in force, found just
            // after the instant so that one exactly at it counts.
            const QTimeZone::OffsetData prev = m_zone.previousTransition(at.addMSecs(1));
            if (prev.atUtc.isValid())
                m_from = prev.atUtc.toMSecsSinceEpoch();
        }
        // Zone data that disagrees with itself is taken one instant at a time.
        if (m_from > utcMs || m_to <= utcMs) {
            m_from = utcMs;
            m_to = utcMs + 1;
        }
    }
    return utcMs + m_offsetMs;
}

RunImporter::RunImporter(TrackStore &store, QTimeZone zone)
    : m_store(store), m_batch(store), m_time(std::move(zone))
{
    const TrackStore::NumberingBase base = store.numberingBase();
    m_lastId = base.lastId;
    m_lastRun = base.lastRun;
    // Keyed by day and point count, so that storedAs reads a first point from the store just for
    // runs that match in both.
    for (const RunSummary &r : store.runs())
        m_known.emplace(std::pair(r.date.toJulianDay(), r.pointCount), Candidate{r.run, r.firstId});
}

RunImporter::~RunImporter() = default;

void RunImporter::beginActivity()
{
    if (m_lastRun + 1 > kMaxNumber)
        numberingOverflow();
    m_batch.mark();
    m_open = true;
    m_comment.clear();
    m_sport = Sport::Running;
    // The previous position and time are not reset here; a count of 0 is what keeps addPoint from
    // measuring a leg from the last activity's final point.
    m_count = 0;
    m_anyPosition = false;
    m_first.reset();
    m_pending.clear();
    m_extras.clear();
    m_laps.clear();
    m_waitingForAltitude = 0;
    m_haveAltitude = false;
    m_altitude = 0;
}

void RunImporter::setComment(const QString &text)
{
    m_comment = text;
}

void RunImporter::setSport(Sport sport)
{
    m_sport = sport;
}

void RunImporter::addPoint(const ImportedPoint &p)
{
    if (p.hasPosition()) {
        // Written as a negated <= so that a coordinate that is not a number fails too.
        if (!(std::abs(p.lat) <= 90.0) || !(std::abs(p.lon) <= 180.0))
            throw AppError(FaultKind::DataFormat,
                           QString::fromUtf8(runstext::kPositionOutOfRange)
                               .arg(QString::number(p.lat, 'g', 10), QString::number(p.lon, 'g', 10)));
    }
    // An altitude or a speed no runner reaches is a fault of the file as a
    // position off the globe is: stored, it would show as an infinite speed
    // or a climb of hundreds of digits.
    if (!std::isnan(p.altitude) && !plausible::altitudeInRange(p.altitude))
        throw AppError(FaultKind::DataFormat, QString::fromUtf8(runstext::kAltitudeOutOfRange)
                                                  .arg(QString::number(p.altitude, 'g', 10))
                                                  .arg(plausible::kMinAltitudeM)
                                                  .arg(plausible::kMaxAltitudeM));
    // Metres per second to km/h: 10 becomes 36. A missing speed (not a number) compares false and
    // passes, to be worked out from the leg further down.
    if (p.speedMs * 3.6 > plausible::kMaxSpeedKmh)
        throw AppError(FaultKind::DataFormat, QString::fromUtf8(runstext::kSpeedOutOfRange)
                                                  .arg(QString::number(p.speedMs, 'g', 10))
                                                  .arg(plausible::kMaxSpeedKmh));
    if (p.utcMs && (*p.utcMs < kFirstUtcMs || *p.utcMs > kLastUtcMs))
        throw AppError(FaultKind::DataFormat,
                       QString::fromUtf8(runstext::kTimeOutOfRange)
                           .arg(QDateTime::fromMSecsSinceEpoch(*p.utcMs, Qt::UTC).toString(Qt::ISODate)));
    // The checks above also cover points that are not stored. A point needs both position and
    // time; one with a position alone still sets m_anyPosition, from which endActivity tells
    // NoTime from NoPosition.
    if (!p.hasPosition())
        return;
    m_anyPosition = true;
    if (!p.utcMs)
        return;

    const qint64 utc = *p.utcMs;
    const qint64 local = m_time.localMs(utc);
    TrackPoint t;
    // m_lastId counts the points handed to the store, so the buffered ones are added: last ID 100
    // with 3 pending gives 104.
    if (m_lastId + qint64(m_pending.size()) + 1 > kMaxNumber)
        numberingOverflow();
    t.id = qint32(m_lastId + qint64(m_pending.size()) + 1);
    t.run = qint32(m_lastRun + 1);
    qint64 day = local / kDayMs, ms = local % kDayMs;
    // Division rounds towards zero, so a moment before 1970 leaves a negative rest: -1 ms gives
    // day 0 and -1, corrected to day -1 and 86399999.
    if (ms < 0) {
        ms += kDayMs;
        --day;
    }
    t.date = QDate::fromJulianDay(day + kJulianDayOfEpoch);
    t.time = QTime::fromMSecsSinceStartOfDay(int(ms));
    t.utcOffsetS = qint32((local - utc) / 1000);
    t.lat = p.lat;
    t.lon = p.lon;
    if (!std::isnan(p.altitude)) {
        m_altitude = p.altitude;
        if (!m_haveAltitude) {
            // Points before the first known altitude take that altitude, and later gaps repeat the
            // last one: none, 210, none, 215 is kept as 210, 210, 210, 215. The waiting points are
            // the tail of m_pending.
            for (size_t i = m_pending.size() - size_t(m_waitingForAltitude); i < m_pending.size(); ++i)
                m_pending[i].alt = p.altitude;
            m_waitingForAltitude = 0;
        }
        m_haveAltitude = true;
    } else if (!m_haveAltitude) {
        ++m_waitingForAltitude;
    }
    t.alt = m_altitude;
    // Above zones::kMaxBpm no heart beats: the reading is a glitch and is
    // kept as none, as FIT's own "no reading" is.
    t.hr = (p.heartRate > 0 && p.heartRate <= zones::kMaxBpm) ? p.heartRate : 0;
    if (std::isfinite(p.speedMs) && p.speedMs >= 0) {
        t.speed = p.speedMs * 3.6;
    } else if (m_count > 0 && utc > m_prevUtc) {
        // The same leg as the route's sum in the store, which finds it
        // remembered.
        const double km = geo::legKm(m_prevLat, m_prevLon, p.lat, p.lon);
        // Milliseconds to hours: 0.01 km in 3000 ms is 12 km/h. The test for a later time avoids
        // division by zero and negative speeds.
        t.speed = km / (double(utc - m_prevUtc) / 3600000.0);
    }
    m_prevLat = p.lat;
    m_prevLon = p.lon;
    m_prevUtc = utc;
    PointExtras extras;
    extras.id = t.id;
    extras.cadence = p.cadence;
    extras.power = plausiblePower(p.powerW);
    extras.temperature = plausibleTemperature(p.temperatureC);
    // The cadence is kept as read, since setSport may still be called and the sport decides the
    // doubling in endActivity.
    if (!std::isnan(p.cadence) || !extras.empty())
        m_extras.push_back(extras);
    if (m_count == 0)
        m_first = t;
    ++m_count;
    m_pending.push_back(std::move(t));
    if (m_pending.size() >= kChunk)
        flush();
}

void RunImporter::addLap(const ImportedLap &lap)
{
    // A lap with an impossible time is skipped rather than thrown on, so it does not cost the
    // activity its points.
    if (lap.startUtcMs < kFirstUtcMs || lap.startUtcMs > kLastUtcMs || lap.durationMs < 0)
        return;
    Lap l;
    l.startMs = instantOfUtcMs(lap.startUtcMs);
    l.durationMs = lap.durationMs;
    l.distanceM = std::isfinite(lap.distanceM) && lap.distanceM >= 0 ? lap.distanceM : kNoValue;
    l.trigger = lap.trigger;
    m_laps.push_back(l);
}

void RunImporter::flush()
{
    if (m_pending.empty())
        return;
    m_store.appendPoints(m_pending);
    // Raising m_lastId by what leaves the buffer keeps the next ID the same before and after a
    // flush.
    m_lastId += qint64(m_pending.size());
    m_pending.clear();
    // The waiting points have left the buffer; an old count would make the start index in addPoint
    // wrap below zero.
    m_waitingForAltitude = 0;
}

std::optional<qint32> RunImporter::storedAs(const TrackPoint &first, qint64 count) const
{
    const auto range = m_known.equal_range(std::pair(first.date.toJulianDay(), count));
    for (auto it = range.first; it != range.second; ++it) {
        // A candidate counts as the same activity when its first point agrees in date and time
        // exactly and in position within kSamePlaceDeg. One whose first point cannot be read is
        // passed over.
        const std::optional<TrackPoint> p = m_store.point(it->second.firstId);
        if (p && p->date == first.date && p->time == first.time &&
            std::abs(p->lat - first.lat) <= kSamePlaceDeg && std::abs(p->lon - first.lon) <= kSamePlaceDeg)
            return it->second.run;
    }
    return std::nullopt;
}

void RunImporter::endActivity()
{
    if (!m_open)
        return;
    m_open = false;
    ActivityResult r;
    r.sport = m_sport;
    if (m_count == 0) {
        r.kind = m_anyPosition ? ActivityResult::Kind::NoTime : ActivityResult::Kind::NoPosition;
        m_results.push_back(r);
        return;
    }
    const qint64 firstIdBefore = m_lastId;
    if (const std::optional<qint32> run = storedAs(*m_first, m_count)) {
        // Points already handed over belong to this activity alone: the
        // mark set at its start forgets them.
        m_batch.undoToMark();
        // Despite its name, firstIdBefore includes chunks already handed over. With 5000 points,
        // 904 still pending and a last ID of 4196, 4096 are taken off and 100 is left. The buffer
        // must not be cleared before this.
        m_lastId = firstIdBefore - (m_count - qint64(m_pending.size()));
        m_pending.clear();
        m_extras.clear();
        m_laps.clear();
        r.kind = ActivityResult::Kind::Duplicate;
        r.run = *run;
        r.points = m_count;
        m_results.push_back(r);
        return;
    }
    flush();
    // Raised after the last flush, because addPoint numbers the points m_lastRun + 1; from here on
    // m_lastRun is this run.
    ++m_lastRun;
    // Strides of one foot are half the steps a runner counts; a bike's
    // revolutions stay as they are.
    const double perCycle =
        (m_sport == Sport::Running || m_sport == Sport::Walking || m_sport == Sport::Hiking) ? 2.0 : 1.0;
    size_t kept = 0;
    // Compacts in place, as kept never passes the entry being read. A cadence of 85 becomes 170
    // for a runner, and an entry left without any value is dropped.
    for (PointExtras &e : m_extras) {
        e.cadence = plausibleCadence(e.cadence * perCycle);
        if (!e.empty())
            m_extras[kept++] = e;
    }
    m_extras.resize(kept);
    m_store.putPointExtras(m_extras);
    m_extras.clear();
    m_store.putLaps(qint32(m_lastRun), m_laps);
    m_laps.clear();
    const QString comment = runcomment::storedForm(m_comment);
    if (!comment.isEmpty())
        m_store.setComment(qint32(m_lastRun), comment);
    if (m_sport != Sport::Running)
        m_store.setSportOfNewRun(qint32(m_lastRun), m_sport);
    // Lets a second copy of this activity within the same import be found as a duplicate.
    m_known.emplace(std::pair(m_first->date.toJulianDay(), m_count),
                    Candidate{qint32(m_lastRun), m_first->id});
    r.kind = ActivityResult::Kind::Stored;
    r.run = qint32(m_lastRun);
    r.points = m_count;
    m_results.push_back(r);
}

void RunImporter::commit()
{
    m_batch.commit();
}

qint64 RunImporter::storedPoints() const
{
    qint64 n = 0;
    // Duplicates carry a point count too, so the kind is tested: 5000 stored and 3000 duplicate
    // points give 5000.
    for (const ActivityResult &r : m_results)
        if (r.kind == ActivityResult::Kind::Stored)
            n += r.points;
    return n;
}

} // namespace runimport
