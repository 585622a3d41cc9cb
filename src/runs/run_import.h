#pragma once
// Runs read from files of other programs (GPX, TCX, FIT) become runs of the
// track point file here, whatever format they came in: the readers in
// src/formats/ hand each activity over as a sequence of points, and the
// importer numbers, converts and stores them.
#include "store/geo.h"
#include "store/sport.h"
#include "store/track_store.h"

#include <QString>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace runimport
{

inline constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// One point as a file gives it. Whatever the file leaves out stays missing.
struct ImportedPoint {
    std::optional<qint64> utcMs; // milliseconds since 1970-01-01 00:00 UTC
    double lat = kMissing;       // degrees
    double lon = kMissing;       // degrees
    double altitude = kMissing;  // metres
    double speedMs = kMissing;   // metres per second
    int heartRate = -1;          // beats per minute, -1 when missing
    // Cycles per minute as files give them: strides of one foot on foot
    // (FIT's cadence plus its fractional cadence), revolutions on a bike.
    double cadence = kMissing;
    double powerW = kMissing;
    double temperatureC = kMissing;

    bool hasPosition() const { return !std::isnan(lat) && !std::isnan(lon); }
};

// One lap as the file gives it.
struct ImportedLap {
    qint64 startUtcMs = 0;       // milliseconds since 1970-01-01 00:00 UTC
    qint64 durationMs = 0;       // the watch's own time of the lap
    double distanceM = kMissing; // the watch's own distance of the lap
    LapTrigger trigger = LapTrigger::Unknown;
};

// What a reader hands its activities to, in file order.
class ActivitySink
{
  public:
    virtual ~ActivitySink() = default;
    virtual void beginActivity() = 0;
    // The activity's own note; may come before or after its points.
    virtual void setComment(const QString &text) = 0;
    // The activity's sport as the file names it; an activity whose file
    // names none is a run.
    virtual void setSport(Sport) {}
    virtual void addPoint(const ImportedPoint &point) = 0;
    // The activity's laps, in any order, before or after its points.
    virtual void addLap(const ImportedLap &) {}
    virtual void endActivity() = 0;
};

// The earliest and latest instants a file may give (1990-01-01 and
// 2100-12-31 23:59:59.999, UTC); anything else is a damaged or wrong file.
inline constexpr qint64 kFirstUtcMs = 631152000000;
inline constexpr qint64 kLastUtcMs = 4133980799999;

// A UTC instant as the local date and time of `zone` at that instant.
// Zone offsets are cached between their changes, so a long file costs one
// lookup per change of summer time instead of one per point.
class UtcToLocal
{
  public:
    explicit UtcToLocal(QTimeZone zone = QTimeZone::systemTimeZone());
    qint64 localMs(qint64 utcMs); // the local wall clock on the same scale as utcMs

  private:
    QTimeZone m_zone;
    qint64 m_from = 1;
    qint64 m_to = 0; // [m_from, m_to) has m_offsetMs; empty at first
    qint64 m_offsetMs = 0;
};

// What became of one activity of a file.
struct ActivityResult {
    enum class Kind {
        Stored,     // stored as run `run`
        Duplicate,  // already stored as run `run`; nothing stored
        NoPosition, // no point has a position; nothing stored
        NoTime,     // points with a position, but none with a time; nothing stored
    };
    Kind kind = Kind::Stored;
    qint32 run = 0;
    qint64 points = 0;            // points stored (or that the stored run has)
    Sport sport = Sport::Running; // as the file names it
};

// Stores the activities of one file in one batch of the store: all of them
// or, if anything fails before commit(), none. New runs are numbered after
// the highest run in the file, in the order of the activities, and their
// points after the highest point, as a download numbers them.
//
// Each point is stored at the local date and time of `zone` at its own
// instant (the device records local time), with that offset from UTC. Points without a position or
// without a time are skipped. A missing altitude takes the previous point's
// (the first known one for points before it); a missing heart rate, or one
// above zones::kMaxBpm, is 0.
// Speed is the file's own where given, else the leg's great-circle length by
// its time, 0 for the first point. The comment is cut as the comment dialog
// cuts it.
//
// Cadence, power and temperature are kept where the file has them (out of
// any human range they are dropped, the point kept); a cadence on foot
// becomes steps per minute, twice the file's strides. Laps are kept as the
// file has them, with an instant outside the time range dropped.
//
// An activity whose first point has the same date and time and the same
// number of points as a stored run, with its first position within 1e-5°,
// is not stored again.
//
// Throws AppError (DataFormat) for a position, a time, an altitude or a
// speed outside its range (see plausible.h), and StoreError when the file
// cannot be written.
class RunImporter : public ActivitySink
{
  public:
    explicit RunImporter(TrackStore &store, QTimeZone zone = QTimeZone::systemTimeZone());
    ~RunImporter() override;

    void beginActivity() override;
    void setComment(const QString &text) override;
    void setSport(Sport sport) override;
    void addPoint(const ImportedPoint &point) override;
    void addLap(const ImportedLap &lap) override;
    void endActivity() override;

    // Ends the file: everything stored so far reaches the file at once.
    void commit();

    const std::vector<ActivityResult> &results() const { return m_results; }
    qint64 storedPoints() const;

  private:
    struct Candidate {
        qint32 run;
        qint32 firstId;
    };
    void flush();
    std::optional<qint32> storedAs(const TrackPoint &first, qint64 count) const;

    TrackStore &m_store;
    TrackStore::Batch m_batch;
    UtcToLocal m_time;
    std::vector<ActivityResult> m_results;
    // Stored runs by the date of their first point and their point count.
    std::multimap<std::pair<qint64, qint64>, Candidate> m_known;

    qint64 m_lastId = 0;
    qint64 m_lastRun = 0;
    bool m_open = false;
    // The activity under way.
    QString m_comment;
    Sport m_sport = Sport::Running;
    qint64 m_count = 0;
    bool m_anyPosition = false;
    std::optional<TrackPoint> m_first;
    std::vector<TrackPoint> m_pending; // not yet handed to the store
    // Extras of the activity's points, their cadence as the file gives it
    // until the sport is known at its end.
    std::vector<PointExtras> m_extras;
    std::vector<Lap> m_laps;
    qsizetype m_waitingForAltitude = 0; // leading points of m_pending without one
    bool m_haveAltitude = false;
    double m_altitude = 0;
    double m_prevLat = 0, m_prevLon = 0;
    qint64 m_prevUtc = 0;
};

} // namespace runimport
