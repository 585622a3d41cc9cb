/*
 * Places a run's speeds and heart rates on a scale of ten colours. routeColours goes over the
 * points twice: the first pass gathers what fixes the ends of both scales, the second gives every
 * point its levels and notes the breaks in time. Speeds go through routeLevel, and so do heart
 * rates unless zone bounds are given, when zoneLevel picks the colour.
 */
#include "map/route_colours.h"

#include "runs/zones.h"

#include <algorithm>
#include <cmath>

const std::array<const char *, RouteColours::kLevels> &routeLevelColours()
{
    // Cold to warm, told apart on the light tiles of a map and by most
    // readers with a red-green weakness, from its lightness alone.
    static const std::array<const char *, RouteColours::kLevels> c = {
        "#313695", "#4575b4", "#74add1", "#abd9e9", "#66bd63",
        "#d9ef8b", "#fee08b", "#fdae61", "#f46d43", "#a50026",
    };
    return c;
}

int routeLevel(double v, double lo, double hi)
{
    // Equal ends would divide by zero. Written as a negation, the test also catches a NaN end;
    // both get the middle level, 5.
    if (!(hi > lo))
        return RouteColours::kLevels / 2;
    const double f = (v - lo) / (hi - lo);
    // On 8..13 a v of 12 gives f = 0.8 and level 8. At v = hi the product is 10, which the clamp
    // brings back to 9.
    return std::clamp(int(std::floor(f * RouteColours::kLevels)), 0, RouteColours::kLevels - 1);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // For 10, 11, 12, 13, 20 and p = 95 the rank is 0.95 * 4 = 3.8, so the result is 13 + 7 * 0.8
    // = 18.6.
    const double rank = std::clamp(p, 0.0, 100.0) / 100.0 * double(values.size() - 1);
    const size_t lo = size_t(std::floor(rank));
    // Keeps p = 100 and a single value from reading past the end.
    const size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (values[hi] - values[lo]) * (rank - double(lo));
}

int zoneLevel(int zone)
{
    // Spread over the whole scale, so that neighbouring zones differ.
    static constexpr std::array<int, zones::kZoneCount> levels = {0, 2, 4, 6, 8, 9};
    return levels[size_t(std::clamp(zone, 0, zones::kZoneCount - 1))];
}

RouteColours routeColours(std::span<const TrackPoint> points, RouteColouring initial,
                          const std::array<int, 6> *zoneBounds)
{
    RouteColours out;
    out.initial = initial;
    std::vector<double> speeds;
    speeds.reserve(points.size());
    bool anyHr = false;
    for (const TrackPoint &p : points) {
        speeds.push_back(p.speed);
        if (p.hr > 0) {
            out.hrLow = anyHr ? std::min(out.hrLow, double(p.hr)) : double(p.hr);
            out.hrHigh = anyHr ? std::max(out.hrHigh, double(p.hr)) : double(p.hr);
            anyHr = true;
        }
    }
    out.hasHeartRate = anyHr;
    if (zoneBounds) {
        out.hrByZones = true;
        out.zoneBounds = *zoneBounds;
        // Replaces the recorded range gathered above, so it has to follow that loop.
        out.hrLow = (*zoneBounds)[0];
        out.hrHigh = (*zoneBounds)[4];
    }
    out.speedLow = percentile(speeds, 5);
    // Only this last use may move the speeds; the call before it needs them whole.
    out.speedHigh = percentile(std::move(speeds), 95);

    out.speedLevel.reserve(points.size());
    out.hrLevel.reserve(points.size());
    qint64 prevMs = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TrackPoint &p = points[i];
        out.speedLevel.push_back(qint8(routeLevel(p.speed, out.speedLow, out.speedHigh)));
        if (p.hr <= 0)
            out.hrLevel.push_back(-1);
        else if (zoneBounds) {
            const int zone = zones::zoneOf(*zoneBounds, p.hr);
            out.anyBelowZones = out.anyBelowZones || zone == 0;
            out.hrLevel.push_back(qint8(zoneLevel(zone)));
        } else
            out.hrLevel.push_back(qint8(routeLevel(p.hr, out.hrLow, out.hrHigh)));
        const qint64 ms = p.instantMs();
        // A clock set back counts as a gap as well: nothing joins the two.
        if (i > 0 && (ms - prevMs > RouteColours::kGapMs || ms < prevMs))
            out.breaks.push_back(quint32(i));
        prevMs = ms;
    }
    return out;
}
