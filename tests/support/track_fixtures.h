#pragma once
// Track points and files for tests that need stored runs.
#include "store/track_point.h"
#include "store/track_store.h"

#include <vector>

namespace testsupport
{

inline TrackPoint trackPoint(qint32 id, qint32 run, QDate date, QTime time, double lat, double lon,
                             double alt = 300, double speed = 10, qint32 heartRate = 150)
{
    TrackPoint p;
    p.id = id;
    p.run = run;
    p.date = date;
    p.time = time;
    p.lat = lat;
    p.lon = lon;
    p.alt = alt;
    p.speed = speed;
    p.hr = heartRate;
    return p;
}

// A file of `points` points, 100 to a run, large enough to span many pages.
inline void writeLongFile(const QString &path, int points = 3000)
{
    TrackStore s(path);
    std::vector<TrackPoint> pts;
    for (int i = 0; i < points; ++i)
        pts.push_back(
            trackPoint(i + 1, 1 + i / 100, QDate(2024, 5, 1), QTime(10, 0).addSecs(i), 49.2, 16.6, 250));
    s.appendPoints(pts);
}

} // namespace testsupport
