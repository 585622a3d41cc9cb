// The details of one run: the computation for the largest run the device can
// send, and the details window opened on a run of 100,000 points; each also
// with the time in heart-rate zones, whose cost is the difference.
//   build/bin/bench_stats --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true --benchmark_color=false
#include "app/run_details_dialog.h"
#include "runs/run_details.h"
#include "runs/zones.h"
#include "store/geo.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>

namespace
{

// The device's record area holds this many 23-byte records.
constexpr int kLargestRun = 726594;
constexpr int kWindowRun = 100000;

// The route length the store sums as the points are written and keeps in
// the run's summary, which the details are given with the points.
double storedRouteKm(const std::vector<TrackPoint> &points)
{
    geo::Route route;
    for (const TrackPoint &p : points)
        route.add(p.lat, p.lon);
    return route.km();
}

void Compute(benchmark::State &state)
{
    const std::vector<TrackPoint> points = benchdata::runPoints(1, 1, kLargestRun, QDate(2024, 5, 1));
    const double routeKm = storedRouteKm(points);
    for (auto _ : state) {
        RunDetails d(points, routeKm);
        benchmark::DoNotOptimize(d.distanceKm);
    }
    state.SetItemsProcessed(state.iterations() * kLargestRun);
}

// One set valid on the runs' day; the bench runs' heart rates cross every
// zone but the lowest.
std::vector<ZoneSet> zoneSets()
{
    ZoneSet z;
    z.validFrom = QDate(2024, 1, 1);
    z.method = ZoneMethod::HrReserve;
    z.maxBpm = 190;
    z.restBpm = 50;
    return {zones::withBounds(z)};
}

void ComputeWithZones(benchmark::State &state)
{
    const std::vector<TrackPoint> points = benchdata::runPoints(1, 1, kLargestRun, QDate(2024, 5, 1));
    const double routeKm = storedRouteKm(points);
    const std::vector<ZoneSet> sets = zoneSets();
    for (auto _ : state) {
        RunDetails d(points, routeKm);
        const std::optional<zones::RunZones> z = zones::forRun(points, sets);
        benchmark::DoNotOptimize(d.distanceKm);
        benchmark::DoNotOptimize(z->seconds[3]);
    }
    state.SetItemsProcessed(state.iterations() * kLargestRun);
}

QString oneRunFile()
{
    const QString path =
        QDir(benchdata::cacheDir()).filePath(QStringLiteral("stats-one-run-%1.cds").arg(kWindowRun));
    if (!QFile::exists(path)) {
        TrackStore s(path);
        s.appendPoints(benchdata::runPoints(1, 1, kWindowRun, QDate(2024, 5, 1)));
    }
    return path;
}

// From the double click to the painted window: read the run's points,
// compute, build and show the dialog.
void OpenWindow(benchmark::State &state)
{
    const TrackStore store(oneRunFile());
    const QLocale locale(QLocale::Czech, QLocale::CzechRepublic);
    for (auto _ : state) {
        const std::vector<TrackPoint> points = store.points(1);
        RunDetailsDialog d(RunDetails(points, store.run(1)->routeKm), locale);
        d.show();
        d.repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(d.splitsTable()->model()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kWindowRun);
}

// The same with a zone set in force: the sets are read, the zones computed
// and their rows shown.
void OpenWindowWithZones(benchmark::State &state)
{
    const QString path = benchdata::copyOf(oneRunFile(), QStringLiteral("stats-one-run-zones.cds"));
    TrackStore store(path);
    store.acceptCheck({true, {}});
    store.putZoneSet(zoneSets().front());
    const QLocale locale(QLocale::Czech, QLocale::CzechRepublic);
    for (auto _ : state) {
        const std::vector<TrackPoint> points = store.points(1);
        RunDetailsDialog d(RunDetails(points, store.run(1)->routeKm), zones::forRun(points, store.zoneSets()),
                           locale);
        d.show();
        d.repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(d.zonesTable()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kWindowRun);
}

} // namespace

BENCHMARK(Compute)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ComputeWithZones)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenWindowWithZones)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    return benchdata::runWithRatios(argc, argv);
}
