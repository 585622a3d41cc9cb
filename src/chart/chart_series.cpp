#include "chart/chart_series.h"

#include "store/geo.h"
#include "store/track_store.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Turns a run's points, one by one, into the series' X and Y.
class SeriesBuilder
{
  public:
    SeriesBuilder(ChartSeries &s, ChartQuantity q, ChartAxisX a) : m_s(s), m_q(q), m_a(a) {}

    // cadence and power: NaN where the point has none.
    void add(qint64 stampMs, double lat, double lon, double alt, double speed, qint32 hr,
             double cadence = kNaN, double power = kNaN)
    {
        double x = 0;
        if (m_a == ChartAxisX::Time) {
            if (m_first)
                m_t0 = stampMs;
            // Date and time together: a run passing midnight goes on past
            // 24:00 instead of jumping back before its start.
            x = double(stampMs - m_t0);
        } else {
            // Filled in by fillDistances once the run is read.
            m_lats.push_back(lat);
            m_lons.push_back(lon);
        }
        m_first = false;
        double y = kNaN;
        switch (m_q) {
        case ChartQuantity::Speed:
            y = speed;
            break;
        case ChartQuantity::Pace:
            if (speed >= kPaceMinSpeedKmh)
                y = 60.0 / speed;
            break;
        case ChartQuantity::HeartRate:
            if (hr > 0)
                y = double(hr);
            break;
        case ChartQuantity::Altitude:
            y = alt;
            break;
        case ChartQuantity::Cadence:
            y = cadence;
            break;
        case ChartQuantity::Power:
            y = power;
            break;
        }
        if (std::isnan(y))
            m_s.hasBreaks = true;
        if (m_a == ChartAxisX::Time)
            m_s.x.push_back(x);
        m_s.y.push_back(y);
    }

    // The coordinates that the distance axis is summed from.
    std::vector<double> takeLats() { return std::move(m_lats); }
    std::vector<double> takeLons() { return std::move(m_lons); }

  private:
    ChartSeries &m_s;
    ChartQuantity m_q;
    ChartAxisX m_a;
    bool m_first = true;
    qint64 m_t0 = 0;
    std::vector<double> m_lats, m_lons;
};

// Kilometres from the start at each point, summed as the run list sums its
// route length, leg by leg in point order, so that the last point lies at the
// grid's "Délka trasy" to the last bit.
void fillDistances(std::vector<double> &x, const std::vector<double> &lats, const std::vector<double> &lons)
{
    x.resize(lats.size());
    geo::Route route;
    for (size_t i = 0; i < lats.size(); ++i) {
        route.add(lats[i], lons[i]);
        x[i] = route.km();
    }
}
} // namespace

ChartSeries seriesOf(std::span<const TrackPoint> points, ChartQuantity quantity, ChartAxisX axis)
{
    ChartSeries s;
    if (!points.empty()) {
        s.run = points.front().run;
        s.date = points.front().date;
    }
    s.x.reserve(points.size());
    s.y.reserve(points.size());
    SeriesBuilder b(s, quantity, axis);
    for (const TrackPoint &p : points) {
        // As the store hands them to the chart: a point without a date
        // counts from day 0.
        const qint64 dayMs = p.date.isValid() ? stampMs(p.date, QTime()) : 0;
        const qint64 ms =
            dayMs + (p.time.isValid() ? p.time.msecsSinceStartOfDay() : 0) - qint64(p.utcOffsetS) * 1000;
        b.add(ms, p.lat, p.lon, p.alt, p.speed, p.hr);
    }
    if (axis == ChartAxisX::Distance)
        fillDistances(s.x, b.takeLats(), b.takeLons());
    return s;
}

std::vector<ChartSeries> seriesOf(std::span<const TrackPoint> points,
                                  std::span<const ChartQuantity> quantities, ChartAxisX axis)
{
    std::vector<ChartSeries> out;
    out.reserve(quantities.size());
    for (ChartQuantity q : quantities) {
        if (out.empty() || axis == ChartAxisX::Time) {
            out.push_back(seriesOf(points, q, axis));
            continue;
        }
        // The values against time, which costs nothing to place, then the
        // first series' kilometres.
        ChartSeries s = seriesOf(points, q, ChartAxisX::Time);
        s.x = out.front().x;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<ChartSeries> buildChartSeries(const TrackStore &store, std::span<const qint32> runs,
                                          ChartQuantity quantity, ChartAxisX axis)
{
    std::vector<ChartSeries> out(runs.size());
    // The distance of each run is summed on a second core while the next run
    // is read: the long-double trigonometry of the route sum costs as much
    // as the reading. Declared after `out`, so that a failed read waits for
    // the sums under way before their series go.
    std::vector<std::future<void>> sums;
    for (size_t i = 0; i < out.size(); ++i) {
        const qint32 run = runs[i];
        ChartSeries &s = out[i];
        s.run = run;
        s.color = chartpalette::colorAt(int(i));
        // Room made at once: a long run would otherwise be copied a dozen
        // times on its way in.
        if (const std::optional<RunSummary> summary = store.run(run)) {
            s.date = summary->date;
            s.x.reserve(size_t(summary->pointCount));
            s.y.reserve(size_t(summary->pointCount));
        }
        SeriesBuilder b(s, quantity, axis);
        const bool watchQuantity = quantity == ChartQuantity::Cadence || quantity == ChartQuantity::Power;
        if (quantity == ChartQuantity::Speed && axis == ChartAxisX::Time) {
            // The chart as it opens reads no more than it shows.
            store.forEachSpeed(run, [&](qint64 t, double speed) { b.add(t, 0, 0, 0, speed, 0); });
        } else if (watchQuantity && store.hasPointExtras(run)) {
            store.forEachPointWithExtras(run, [&](const TrackPoint &p, const PointExtras *e) {
                b.add(p.instantMs(), p.lat, p.lon, p.alt, p.speed, p.hr, e ? e->cadence : kNaN,
                      e ? e->power : kNaN);
            });
        } else {
            // A run without extras (most of them) is read as for any other
            // quantity: its line is all breaks, and its place on the X axis
            // still counts.
            store.forEachSample(run, [&](const TrackStore::Sample &p) {
                b.add(p.stampMs, p.lat, p.lon, p.alt, p.speed, p.hr);
            });
        }
        if (axis == ChartAxisX::Distance)
            sums.push_back(
                std::async(std::launch::async, [&x = s.x, lats = b.takeLats(), lons = b.takeLons()] {
                    fillDistances(x, lats, lons);
                }));
    }
    for (std::future<void> &f : sums)
        f.get();
    return out;
}

SeriesBounds boundsOf(const std::vector<ChartSeries> &series)
{
    SeriesBounds b;
    bool &anyY = b.anyY;
    for (const ChartSeries &s : series) {
        for (size_t i = 0; i < s.x.size(); ++i) {
            if (b.empty) {
                b.minX = b.maxX = s.x[i];
                b.empty = false;
            }
            b.minX = std::min(b.minX, s.x[i]);
            b.maxX = std::max(b.maxX, s.x[i]);
            const double y = s.y[i];
            if (std::isnan(y))
                continue;
            if (!anyY) {
                b.minY = b.maxY = y;
                anyY = true;
            }
            b.minY = std::min(b.minY, y);
            b.maxY = std::max(b.maxY, y);
        }
    }
    return b;
}

namespace
{
// Thins the points [begin, end), which hold no break, into out.
void thinPiece(const std::vector<double> &x, const std::vector<double> &y, size_t begin, size_t end,
               double x0, double x1, int columns, std::vector<XY> &out)
{
    if (x1 <= x0 || end - begin <= size_t(columns) * 2) {
        for (size_t i = begin; i < end; ++i)
            out.push_back({x[i], y[i]});
        return;
    }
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
}
} // namespace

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
    out.reserve(std::min(end - begin, size_t(columns) * 2 + 2));
    // Each piece between breaks is thinned alone, and one NaN point stands
    // for every break between two pieces.
    size_t i = begin;
    while (i < end) {
        if (std::isnan(y[i])) {
            if (!out.empty() && !std::isnan(out.back().y))
                out.push_back({x[i], kNaN});
            ++i;
            continue;
        }
        size_t j = i;
        while (j < end && !std::isnan(y[j]))
            ++j;
        thinPiece(x, y, i, j, x0, x1, columns, out);
        i = j;
    }
    if (!out.empty() && std::isnan(out.back().y))
        out.pop_back();
    return out;
}
