// The details of one run: the computation for the largest run the device can
// send, and the details window opened on a run of 100,000 points; each also
// with the time in heart-rate zones, whose cost is the difference.
//   build/bin/bench_stats --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true --benchmark_color=false
#include "app/run_details_dialog.h"
#include "runs/run_details.h"
#include "runs/watch_figures.h"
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

// What the details read of a run: its points alone, as before the watch's
// values were kept, and with the look for extras and laps, on a run that
// has none (a download) and on one where every point has them.
void ReadPoints(benchmark::State &state)
{
    const TrackStore store(oneRunFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.points(1).size());
    state.SetItemsProcessed(state.iterations() * kWindowRun);
}

void ReadRecordingWithoutExtras(benchmark::State &state)
{
    const TrackStore store(oneRunFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(readRecording(store, 1).points.size());
    state.SetItemsProcessed(state.iterations() * kWindowRun);
}

QString watchRunFile()
{
    const QString path =
        QDir(benchdata::cacheDir()).filePath(QStringLiteral("stats-watch-run-%1.cds").arg(kWindowRun));
    if (!QFile::exists(path)) {
        QFile::copy(oneRunFile(), path);
        TrackStore s(path);
        s.acceptCheck({true, {}});
        const std::vector<TrackPoint> points = s.points(1);
        std::vector<PointExtras> extras;
        extras.reserve(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            extras.push_back({points[i].id, 170.0 + double(i % 20), 200.0 + double(i % 100), 15});
        std::vector<Lap> laps;
        const qint64 start = points.front().instantMs(), span = points.back().instantMs() - start;
        for (int k = 0; k < 50; ++k)
            laps.push_back({start + span * k / 50, span / 50, 1000, LapTrigger::Distance});
        TrackStore::Batch batch(s);
        s.putPointExtras(extras);
        s.putLaps(1, laps);
        batch.commit();
    }
    return path;
}

void ReadRecordingWithExtras(benchmark::State &state)
{
    const TrackStore store(watchRunFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(readRecording(store, 1).extras.size());
    state.SetItemsProcessed(state.iterations() * kWindowRun);
}

// The figures of the watch on the run where every point has them.
void ComputeWatchFigures(benchmark::State &state)
{
    const TrackStore store(watchRunFile());
    const RunRecording r = readRecording(store, 1);
    for (auto _ : state) {
        const WatchFigures f = watchFigures(r.points, r.extras, r.laps);
        benchmark::DoNotOptimize(f.laps.size());
    }
    state.SetItemsProcessed(state.iterations() * kWindowRun);
}

} // namespace

BENCHMARK(ReadPoints)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ReadRecordingWithoutExtras)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ReadRecordingWithExtras)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ComputeWatchFigures)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Compute)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ComputeWithZones)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenWindowWithZones)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    return benchdata::runWithRatios(argc, argv);
}
