#pragma once
#include "store/sport.h"
#include <QDate>

#include <QString>
#include <QTime>
#include <QtGlobal>

// One row of the track point table. The file keeps the columns under their
// Czech names (given beside each field), which stored files rely on.
struct TrackPoint {
    qint32 id = 0;    // ID
    qint32 run = 0;   // ID_beh
    QDate date;       // datum
    QTime time;       // cas
    double lat = 0;   // z_sirka, degrees north
    double lon = 0;   // z_delka, degrees east
    double alt = 0;   // n_vyska, metres
    double speed = 0; // rychlost, km/h
    qint32 hr = 0;    // tep, beats per minute, 0 when none was recorded
    QString comment;  // komentar
    // utc_offset: seconds east of UTC that the local date and time had, so
    // that the hour repeated in autumn and the one skipped in spring still
    // give real durations.
    qint32 utcOffsetS = 0;

    // The moment the point was recorded, on stampMs' scale shifted to UTC.
    qint64 instantMs() const;

    bool operator==(const TrackPoint &) const = default;
};

// The per-run values the run list needs, kept in step with the points so that
// listing runs never has to read every point.
struct RunSummary {
    qint32 run = 0;
    qint32 firstId = 0;      // the run's point with the lowest ID
    QDate date;              // datum of that first point
    qint64 minStampMs = 0;   // earliest instant of any point (instantMs)
    qint64 maxStampMs = 0;   // latest instant of any point
    qint32 startOffsetS = 0; // utcOffsetS of the earliest point
    double speedSum = 0;     // summed in point order, so the mean matches a rescan
    qint64 pointCount = 0;
    double altMin = 0;
    double altMax = 0;
    double routeKm = 0; // unrounded great-circle sum in point order
    double lastLat = 0; // the run's last point, where the sum goes on
    double lastLon = 0;
    QString comment; // komentar of the first point
    Sport sport = Sport::Running;

    qint64 durationMs() const { return maxStampMs - minStampMs; }
    // The local date and time at which the run began, on stampMs' scale.
    qint64 startLocalMs() const { return minStampMs + qint64(startOffsetS) * 1000; }
    double avgSpeed() const { return pointCount ? speedSum / double(pointCount) : 0.0; }
    double maxRise() const { return altMax - altMin; }
    bool operator==(const RunSummary &) const = default;
};

// Milliseconds on one scale for a date and a time of day, so that a run
// passing midnight gets its real duration.
inline qint64 stampMs(const QDate &d, const QTime &t)
{
    return d.toJulianDay() * qint64(86400000) + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

inline qint64 TrackPoint::instantMs() const
{
    return stampMs(date, time) - qint64(utcOffsetS) * 1000;
}
