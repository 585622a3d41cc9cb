#pragma once
// GPS spikes: a point the receiver placed far off the route and back. Its
// legs in and out are both faster than the sport allows, which tells it
// from a real change of pace (one fast leg after a lost fix is the way
// back to the route, and stays).
#include "store/sport.h"
#include "store/track_point.h"

#include <span>
#include <vector>

namespace spikes
{

struct Spike {
    qint32 id = 0;      // the point's number
    size_t index = 0;   // its place among the run's points
    qint64 stampMs = 0; // its instant
    double inMs = 0;    // speed of the leg from the previous point, m/s
    double outMs = 0;   // and of the leg to the next one; infinite when the
                        // leg covers ground in no time
    bool operator==(const Spike &) const = default;
};

// The spikes of a run's points in rising ID: points whose speed from the
// previous point and to the next one both exceed speedLimitMs(sport). The
// first and the last point have one neighbour and are never spikes.
std::vector<Spike> find(std::span<const TrackPoint> points, Sport sport);

} // namespace spikes
