/*
 * Walks a run's points once, growing the distance sum with each, and fills the per-point lists in
 * step, so that one index means the same point in all of them. The kilometre marks come from the
 * same walk, and the title needs only the run's number and date.
 */
#include "map/route_facts.h"

#include "map/map_texts.h"
#include "runs/run_summary_text.h"
#include "store/geo.h"

#include <cmath>

RouteFacts routeFacts(std::span<const TrackPoint> points)
{
    RouteFacts f;
    if (points.empty())
        return f;
    f.run = points.front().run;
    f.date = points.front().date;
    f.elapsedS.reserve(points.size());
    f.km.reserve(points.size());
    f.speedKmh.reserve(points.size());
    f.hr.reserve(points.size());
    // The sum the run list shows, so that the last point's distance is the
    // run's route length.
    geo::Route route;
    const qint64 firstMs = points.front().instantMs();
    double before = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TrackPoint &p = points[i];
        route.add(p.lat, p.lon);
        const double km = route.km();
        f.elapsedS.push_back(double(p.instantMs() - firstMs) / 1000.0);
        f.km.push_back(km);
        f.speedKmh.push_back(p.speed);
        f.hr.push_back(p.hr);
        // Each whole kilometre within this leg, where along it it falls.
        for (double mark = std::floor(before) + 1; i > 0 && mark <= km && km > before; mark += 1) {
            const double t = (mark - before) / (km - before);
            const TrackPoint &a = points[i - 1];
            f.kmMarks.push_back(a.lat + (p.lat - a.lat) * t);
            f.kmMarks.push_back(a.lon + (p.lon - a.lon) * t);
        }
        before = km;
    }
    return f;
}

QString routeTitle(const RouteFacts &facts, const QLocale &locale)
{
    // A run without points keeps number 0 and gets the plain title.
    if (facts.run <= 0)
        return maptexts::pageTitle();
    return maptexts::runTitle(facts.run, runtext::Formatter(locale).date(facts.date));
}
