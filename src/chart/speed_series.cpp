#include "chart/speed_series.h"

#include "runs/tintlist.h"
#include "store/track_store.h"

#include <algorithm>

std::vector<SpeedSeries> buildSpeedSeries(const TrackStore &store, const TIntList &runs)
{
    std::vector<SpeedSeries> out;
    out.reserve(size_t(runs.Count()));
    for (qint32 run : runs.items()) {
        SpeedSeries s;
        s.run = run;
        s.color = chartpalette::colorAt(int(out.size()));
        bool first = true;
        qint64 t0 = 0;
        // Date and time together: a run passing midnight goes on past 24:00
        // instead of jumping back before its start.
        store.forEachSpeed(run, [&](qint64 t, double speed) {
            if (first) {
                t0 = t;
                first = false;
            }
            s.x.push_back(double(t - t0));
            s.y.push_back(speed);
        });
        out.push_back(std::move(s));
    }
    return out;
}

SeriesBounds boundsOf(const std::vector<SpeedSeries> &series)
{
    SeriesBounds b;
    for (const SpeedSeries &s : series) {
        for (size_t i = 0; i < s.x.size(); ++i) {
            if (b.empty) {
                b = {s.x[i], s.x[i], s.y[i], s.y[i], false};
                continue;
            }
            b.minX = std::min(b.minX, s.x[i]);
            b.maxX = std::max(b.maxX, s.x[i]);
            b.minY = std::min(b.minY, s.y[i]);
            b.maxY = std::max(b.maxY, s.y[i]);
        }
    }
    return b;
}

std::vector<XY> thinForDisplay(const std::vector<double> &x, const std::vector<double> &y, double x0,
                               double x1, int columns)
{
    std::vector<XY> out;
    const size_t n = std::min(x.size(), y.size());
    if (n == 0)
        return out;
    // The points from the last one before x0 to the first one after x1. A
    // clock set back during a run gives X values out of order; such a run is
    // thinned whole, column by column of consecutive points.
    size_t begin = 0, end = n;
    const bool ordered = std::is_sorted(x.begin(), x.begin() + long(n));
    if (ordered) {
        begin = size_t(std::lower_bound(x.begin(), x.begin() + long(n), x0) - x.begin());
        if (begin > 0)
            --begin;
        end = size_t(std::upper_bound(x.begin(), x.begin() + long(n), x1) - x.begin());
        if (end < n)
            ++end;
    }
    columns = std::max(columns, 1);
    if (x1 <= x0 || end - begin <= size_t(columns) * 2) {
        out.reserve(end - begin);
        for (size_t i = begin; i < end; ++i)
            out.push_back({x[i], y[i]});
        return out;
    }
    out.reserve(size_t(columns) * 2 + 2);
    const double perColumn = double(columns) / (x1 - x0);
    auto columnOf = [&](double v) { return qint64((v - x0) * perColumn + (v < x0 ? -1 : 0)); };
    size_t i = begin;
    while (i < end) {
        const qint64 col = columnOf(x[i]);
        size_t j = i, lo = i, hi = i;
        while (j + 1 < end && columnOf(x[j + 1]) == col) {
            ++j;
            if (y[j] < y[lo])
                lo = j;
            if (y[j] > y[hi])
                hi = j;
        }
        // Lowest and highest, in their own order: the column's vertical
        // stroke is the same as with every point, at half the points of
        // keeping the first and last as well.
        out.push_back({x[std::min(lo, hi)], y[std::min(lo, hi)]});
        if (lo != hi)
            out.push_back({x[std::max(lo, hi)], y[std::max(lo, hi)]});
        i = j + 1;
    }
    return out;
}
