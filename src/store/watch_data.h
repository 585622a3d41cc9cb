#pragma once
// What today's watches record beside the track points: cadence, power and
// temperature per point, and the laps the runner pressed or the watch took.
// A run without them (a download, most GPX files) has none of these rows,
// so they cost such runs nothing.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The values one point has beside the track point row, NaN where it has
// none. Cadence is in steps per minute for a run on foot, revolutions per
// minute on a bike.
struct PointExtras {
    qint32 id = 0; // the track point's ID
    double cadence = kNoValue;
    double power = kNoValue;       // W
    double temperature = kNoValue; // °C

    bool empty() const { return std::isnan(cadence) && std::isnan(power) && std::isnan(temperature); }
    // Equal when each value is, "none" equal to "none".
    bool operator==(const PointExtras &o) const
    {
        auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        return id == o.id && same(cadence, o.cadence) && same(power, o.power) &&
               same(temperature, o.temperature);
    }
};

// Outside these a value is a sensor's fault, never a body's: it is dropped
// and the point kept.
inline constexpr double kMaxCadence = 300; // steps or revolutions per minute
inline constexpr double kMaxPower = 3000;  // W
inline constexpr double kMinTemperature = -60;
inline constexpr double kMaxTemperature = 70;

inline double plausibleCadence(double v)
{
    return v >= 0 && v <= kMaxCadence ? v : kNoValue;
}
inline double plausiblePower(double v)
{
    return v >= 0 && v <= kMaxPower ? v : kNoValue;
}
inline double plausibleTemperature(double v)
{
    return v >= kMinTemperature && v <= kMaxTemperature ? v : kNoValue;
}

// Why a lap ended where it did, as the file says.
enum class LapTrigger : int {
    Unknown = 0,
    Manual = 1,     // the runner pressed the lap button
    Distance = 2,   // every so many metres
    Time = 3,       // every so many minutes
    Position = 4,   // at a place
    SessionEnd = 5, // the recording stopped
    HeartRate = 6,
};

inline constexpr std::array<LapTrigger, 7> kLapTriggers = {
    LapTrigger::Unknown,  LapTrigger::Manual,     LapTrigger::Distance, LapTrigger::Time,
    LapTrigger::Position, LapTrigger::SessionEnd, LapTrigger::HeartRate};

// The trigger's name in JSON and in our own exports.
inline QString lapTriggerKey(LapTrigger t)
{
    switch (t) {
    case LapTrigger::Manual:
        return QStringLiteral("manual");
    case LapTrigger::Distance:
        return QStringLiteral("distance");
    case LapTrigger::Time:
        return QStringLiteral("time");
    case LapTrigger::Position:
        return QStringLiteral("position");
    case LapTrigger::SessionEnd:
        return QStringLiteral("session_end");
    case LapTrigger::HeartRate:
        return QStringLiteral("heart_rate");
    case LapTrigger::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// A stored number that a newer program may have added reads as unknown.
inline LapTrigger lapTriggerFromStored(qint64 v)
{
    return v >= 0 && v <= int(LapTrigger::HeartRate) ? LapTrigger(v) : LapTrigger::Unknown;
}

// One lap of a run as the watch recorded it. Laps are kept as the file has
// them, overlapping or outside the run's points too: they never cut a run.
struct Lap {
    qint64 startMs = 0;          // instant of its start, on TrackPoint::instantMs' scale
    qint64 durationMs = 0;       // as the watch timed it
    double distanceM = kNoValue; // as the watch measured it
    LapTrigger trigger = LapTrigger::Unknown;

    bool operator==(const Lap &o) const
    {
        return startMs == o.startMs && durationMs == o.durationMs && trigger == o.trigger &&
               (distanceM == o.distanceM || (std::isnan(distanceM) && std::isnan(o.distanceM)));
    }
};

// Milliseconds since 1970-01-01 UTC on TrackPoint::instantMs' scale, which
// counts from the start of the Julian days.
inline constexpr qint64 kUnixEpochInstantMs = qint64(2440588) * 86400000;
inline qint64 instantOfUtcMs(qint64 utcMs)
{
    return utcMs + kUnixEpochInstantMs;
}
inline qint64 utcMsOfInstant(qint64 instantMs)
{
    return instantMs - kUnixEpochInstantMs;
}
