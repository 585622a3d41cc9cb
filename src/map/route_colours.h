#pragma once
// The colours of a route on the built-in map page: each point's level on a
// scale from slow to fast (or low to high heart rate), the scale's ends for
// the legend, and where the line breaks because the device recorded nothing
// for a while.
#include "store/track_point.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <span>
#include <vector>

enum class RouteColouring { None, Speed, HeartRate };

struct RouteColours {
    static constexpr int kLevels = 10;
    // Longer than this between two points, and the line breaks.
    static constexpr qint64 kGapMs = 30000;

    RouteColouring initial = RouteColouring::None;
    // One per point, in run order: 0 (slow, low) to kLevels - 1 (fast,
    // high), or -1 for a point without a value (a heart rate of 0).
    std::vector<qint8> speedLevel;
    std::vector<qint8> hrLevel;
    // Indices i where the line breaks between point i - 1 and point i.
    std::vector<quint32> breaks;
    // The scale's ends: speed from the run's 5th to its 95th percentile, so
    // one glitch does not flatten it; heart rate over its recorded range.
    double speedLow = 0, speedHigh = 0;
    double hrLow = 0, hrHigh = 0;
    bool hasHeartRate = false;
    // Heart rate coloured by the zones of the set valid on the run's day:
    // each zone one colour of the scale, zone 0 the coldest, Z5 the warmest.
    bool hrByZones = false;
    // With hrByZones: the set's bounds, for the legend's swatches, and
    // whether any point lies below Z1 (the legend then shows its colour too).
    std::array<int, 6> zoneBounds{};
    bool anyBelowZones = false;
};

// The colours for a run's points in their order. With `zoneBounds` (the
// set valid on the run's day) heart rate takes the zones' colours, else the
// run's own range.
RouteColours routeColours(std::span<const TrackPoint> points, RouteColouring initial,
                          const std::array<int, 6> *zoneBounds = nullptr);
// The level that zone 0–5 is drawn with.
int zoneLevel(int zone);

// The level's colour as #rrggbb, from blue through green and yellow to red.
const std::array<const char *, RouteColours::kLevels> &routeLevelColours();
// The level of v on the scale lo..hi; the ends and beyond are the end levels.
int routeLevel(double v, double lo, double hi);
// The p-th percentile (0..100) of the values, by linear interpolation between
// the closest ranks; 0 for none.
double percentile(std::vector<double> values, double p);
