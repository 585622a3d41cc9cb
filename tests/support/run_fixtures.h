#pragma once
// Synthetic runs whose details can be worked out by hand.
#include "store/geo.h"
#include "track_fixtures.h"

#include <QDateTime>
#include <vector>

namespace testsupport
{

// Builds a run northwards along one meridian, where the great-circle length
// of a leg is its latitude step times the radius, so every distance can be
// worked out by hand.
class RunBuilder
{
  public:
    RunBuilder(qint32 run, QDateTime start, double alt, double speed, qint32 hr, qint32 firstId = 1)
        : m_run(run), m_nextId(firstId), m_t(start)
    {
        add(0, 0, alt, speed, hr);
    }
    // A leg of `metres` taking `seconds`, ending at a point with these values.
    RunBuilder &add(double metres, int seconds, double alt, double speed, qint32 hr)
    {
        m_lat += metres / 1000.0 / geo::kEarthRadiusKm / geo::kDegToRad;
        m_t = m_t.addSecs(seconds);
        m_points.push_back(
            trackPoint(m_nextId++, m_run, m_t.date(), m_t.time(), m_lat, 16.6, alt, speed, hr));
        return *this;
    }
    const std::vector<TrackPoint> &points() const { return m_points; }

  private:
    qint32 m_run;
    qint32 m_nextId;
    QDateTime m_t;
    double m_lat = 49.2;
    std::vector<TrackPoint> m_points;
};

// 10.00 km at 12 km/h (50 m every 15 s) from 7:30 on 1 May 2024, with a 2:00
// stop at 5.5 km and altitude noise of ±2 m around 300 m while running:
// elapsed 52:00, moving 50:00, pace 5:00, no climb, heart rate 150.
inline std::vector<TrackPoint> tenKilometresWithStop(qint32 run = 1, qint32 firstId = 1)
{
    static const double noise[] = {0, 2, 0, -2};
    RunBuilder b(run, QDateTime(QDate(2024, 5, 1), QTime(7, 30, 0)), 300, 12, 150, firstId);
    for (int leg = 1; leg <= 200; ++leg) {
        b.add(50, 15, 300 + noise[leg % 4], 12, 150);
        if (leg == 110)
            for (int i = 0; i < 8; ++i)
                b.add(0, 15, 300, 0, 150);
    }
    return b.points();
}

// Whole kilometres of 100 m legs from `start`, each kilometre taking its
// seconds, appended to `pts` as run `run`.
inline void addKilometres(std::vector<TrackPoint> &pts, qint32 run, const QDateTime &start,
                          const std::vector<int> &kmSeconds)
{
    RunBuilder b(run, start, 300, 12, 150, qint32(pts.size()) + 1);
    for (int s : kmSeconds)
        for (int leg = 0; leg < 10; ++leg)
            b.add(100, s / 10, 300, 12, 150);
    pts.insert(pts.end(), b.points().begin(), b.points().end());
}

// Three runs for the training overview: run 1 on Sunday 5 May 2024 at 23:30
// (2 km in 10:00, week 18 although it ends on Monday), run 2 on the Monday
// after (1 km in 4:50, week 19), run 3 on 2 January 2025 (6 km in 29:00,
// week 1 of 2025, with the fastest kilometre, 4:00 from 5:00 on).
inline std::vector<TrackPoint> overviewHistory()
{
    std::vector<TrackPoint> pts;
    addKilometres(pts, 1, QDateTime(QDate(2024, 5, 5), QTime(23, 30)), {300, 300});
    addKilometres(pts, 2, QDateTime(QDate(2024, 5, 6), QTime(7, 0)), {290});
    addKilometres(pts, 3, QDateTime(QDate(2025, 1, 2), QTime(7, 0)), {300, 240, 300, 300, 300, 300});
    return pts;
}

} // namespace testsupport
