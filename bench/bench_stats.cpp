// The details of one run: the computation for the largest run the device can
// send, and the details window opened on a run of 100,000 points.
//   build/bin/bench_stats --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true --benchmark_color=false
#include "app/run_details_dialog.h"
#include "runs/run_details.h"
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

void Compute(benchmark::State &state)
{
    const std::vector<TrackPoint> points = benchdata::runPoints(1, 1, kLargestRun, QDate(2024, 5, 1));
    for (auto _ : state) {
        RunDetails d(points);
        benchmark::DoNotOptimize(d.distanceKm);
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
        RunDetailsDialog d(RunDetails(points), locale);
        d.show();
        d.repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(d.splitsTable()->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * kWindowRun);
}

} // namespace

BENCHMARK(Compute)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    return benchdata::runWithRatios(argc, argv);
}
