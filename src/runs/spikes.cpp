#include "runs/spikes.h"

#include "store/geo.h"

#include <limits>

namespace spikes
{

namespace
{

// m/s of a leg; a leg that covers ground while its time does not advance
// is infinitely fast, one that covers none is standing still.
double legSpeed(double km, qint64 ms)
{
    if (km <= 0)
        return 0;
    if (ms <= 0)
        return std::numeric_limits<double>::infinity();
    return km * 1e6 / double(ms);
}

} // namespace

std::vector<Spike> find(std::span<const TrackPoint> points, Sport sport)
{
    std::vector<Spike> out;
    if (points.size() < 3)
        return out;
    const double limit = speedLimitMs(sport);
    // The same great circle as the bests measure their legs by, so that a
    // leg the bests refuse is the leg named here.
    geo::QuickRoute route;
    std::vector<double> legMs(points.size(), 0); // speed of the leg ending at i
    route.add(points[0].lat, points[0].lon);
    for (size_t i = 1; i < points.size(); ++i)
        legMs[i] = legSpeed(route.add(points[i].lat, points[i].lon),
                            points[i].instantMs() - points[i - 1].instantMs());
    for (size_t i = 1; i + 1 < points.size(); ++i)
        if (legMs[i] > limit && legMs[i + 1] > limit)
            out.push_back(Spike{points[i].id, i, points[i].instantMs(), legMs[i], legMs[i + 1]});
    return out;
}

} // namespace spikes
