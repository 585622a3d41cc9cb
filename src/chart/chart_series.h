#pragma once
// What the comparison chart shows, computed without a widget: one series per
// ticked run of the chosen quantity against elapsed time or distance, its
// colour, and the thinned line that is drawn for a given visible range and
// width.
#include "chart/palette.h"

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <span>
#include <vector>

class TrackStore;
struct TrackPoint;

// Cadence and power come from the watch's extras, which a run may lack.
enum class ChartQuantity { Speed, Pace, HeartRate, Altitude, Cadence, Power };
// Every quantity in the order the choices list them.
inline constexpr ChartQuantity kChartQuantities[] = {ChartQuantity::Speed,     ChartQuantity::Pace,
                                                     ChartQuantity::HeartRate, ChartQuantity::Altitude,
                                                     ChartQuantity::Cadence,   ChartQuantity::Power};
enum class ChartAxisX { Time, Distance };

// Below this speed the runner stands, and a pace would run off to infinity:
// the pace line breaks there instead.
constexpr double kPaceMinSpeedKmh = 1.0;

struct ChartSeries {
    qint32 run = 0;
    // Of the run's first point: with the number it names the run in the
    // legend, as the run list shows both.
    QDate date;
    Rgb color = 0;
    // Elapsed milliseconds since the run's first point (taken from date and
    // time together), or kilometres from the run's start along its route.
    std::vector<double> x;
    // The quantity at each point, in the run's point order; NaN where the
    // line breaks (a standing runner's pace, a heart rate, cadence or power
    // not recorded).
    std::vector<double> y;
    bool hasBreaks = false;
};

// One run's series; the colour is left for the caller. Points alone carry
// no cadence or power: those series are all breaks.
ChartSeries seriesOf(std::span<const TrackPoint> points, ChartQuantity quantity, ChartAxisX axis);
// Several quantities of one run against the same axis, in the order asked:
// the distance along the route is summed once for all of them.
std::vector<ChartSeries> seriesOf(std::span<const TrackPoint> points,
                                  std::span<const ChartQuantity> quantities, ChartAxisX axis);

// One series per run of `runs`, in the list's order, coloured by position.
std::vector<ChartSeries> buildChartSeries(const TrackStore &store, std::span<const qint32> runs,
                                          ChartQuantity quantity, ChartAxisX axis);

struct SeriesBounds {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool empty = true; // no point at all
    bool anyY = false; // some point has a value (minY and maxY hold)
};
// Over every point; a break counts for X only.
SeriesBounds boundsOf(const std::vector<ChartSeries> &series);

// The points to draw for the visible X range [x0, x1] on `columns` pixel
// columns. Where several points fall on one column, its lowest and highest
// point are kept in their order, so no extreme is lost and the line looks as
// with every point. The last point before x0 and the first
// point after x1 are kept, so the segments across both edges are drawn
// (clipped by the chart). A short or sparse range comes back whole. A break
// (NaN in y) comes back as one point with y NaN between the pieces it
// separates.
struct XY {
    double x, y;
};
std::vector<XY> thinForDisplay(const std::vector<double> &x, const std::vector<double> &y, double x0,
                               double x1, int columns);
