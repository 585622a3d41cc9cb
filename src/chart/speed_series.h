#pragma once
// What the speed chart shows, computed without a widget: one series of
// (elapsed time, speed) per ticked run, its colour, and the thinned line that
// is handed to the chart for a given visible range and width.
#include "chart/palette.h"

#include <QString>
#include <QtGlobal>
#include <vector>

class TrackStore;
class TIntList;

struct SpeedSeries {
    qint32 run = 0;
    Rgb color = 0;
    // Elapsed milliseconds since the run's first point (taken from date and
    // time together) and speed in km/h, in the run's point order.
    std::vector<double> x;
    std::vector<double> y;
};

// One series per run of `runs`, in the list's order, coloured by position.
std::vector<SpeedSeries> buildSpeedSeries(const TrackStore &store, const TIntList &runs);

struct SeriesBounds {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool empty = true;
};
SeriesBounds boundsOf(const std::vector<SpeedSeries> &series);

// The points to draw for the visible X range [x0, x1] on `columns` pixel
// columns. Where several points fall on one column, its lowest and highest
// point are kept in their order, so no extreme is lost and the line looks as
// with every point. The last point before x0 and the first
// point after x1 are kept, so the segments across both edges are drawn
// (clipped by the chart). A short or sparse range comes back whole.
struct XY {
    double x, y;
};
std::vector<XY> thinForDisplay(const std::vector<double> &x, const std::vector<double> &y, double x0,
                               double x1, int columns);
