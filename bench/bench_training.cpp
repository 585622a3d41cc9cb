// The training overview on a long history (1,000,000 points in 2,000 runs):
// the totals against the run list, the bests of the largest run the device
// can send, "Přehled tréninku" opened and filled, and its page "Forma".
//   build/bin/bench_training --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true --benchmark_color=false
#include "app/form_view.h"
#include "app/training_overview_dialog.h"
#include "runs/training.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QApplication>
#include <QTabWidget>
#include <QTableWidget>

namespace
{

constexpr int kRuns = 2000;
constexpr int kPoints = 1000000;
// The device's record area holds this many 23-byte records.
constexpr int kLargestRun = 726594;

QString history()
{
    return benchdata::historyFile(kRuns, kPoints, true);
}

// What the run list reads at start-up: one summary per run.
void Runs(benchmark::State &state)
{
    const TrackStore store(history(), TrackStore::Mode::ReadOnly);
    for (auto _ : state) {
        const auto runs = store.runs();
        benchmark::DoNotOptimize(runs.size());
    }
}

// The same rows with their figures, summed per period.
void Totals(benchmark::State &state, training::Grouping by)
{
    const TrackStore store(history(), TrackStore::Mode::ReadOnly);
    for (auto _ : state) {
        const auto rows = training::totals(training::allRunFigures(store), by, store.zoneSets());
        benchmark::DoNotOptimize(rows.size());
    }
}

// The commands end to end, each a process of its own.
void Command(benchmark::State &state, const QStringList &args)
{
    const QString path = history();
    for (auto _ : state) {
        QStringList argv = {QStringLiteral(MORVIKA_CLI_PATH), QStringLiteral("--db"), path};
        argv << args;
        const benchdata::ChildRun r = benchdata::runChild(argv);
        if (r.exitCode != 0)
            state.SkipWithError("morvika-cli failed");
        state.SetIterationTime(r.seconds);
    }
}

// The bests of one run: the route measured once, then each distance in one
// pass of two pointers.
void Bests(benchmark::State &state)
{
    const std::vector<TrackPoint> points = benchdata::runPoints(1, 1, kLargestRun, QDate(2024, 5, 1));
    for (auto _ : state) {
        const auto bests = training::runBests(points, Sport::Running);
        benchmark::DoNotOptimize(bests[0]);
    }
    state.SetItemsProcessed(state.iterations() * kLargestRun);
}

// From the menu to the painted window: read every run's figures, build the
// dialog with its tables and chart, show it.
void OpenWindow(benchmark::State &state)
{
    const TrackStore store(history(), TrackStore::Mode::ReadOnly);
    const QLocale locale(QLocale::Czech, QLocale::CzechRepublic);
    for (auto _ : state) {
        TrainingOverviewDialog d(training::allRunFigures(store), QDate(2020, 6, 1), locale);
        d.show();
        d.repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(d.totalsTable()->rowCount());
    }
}

// The page "Forma" opened on the same history: the overview with a zone set
// that gives every run a load, then its form page shown and painted.
void OpenFormPage(benchmark::State &state)
{
    const TrackStore store(history(), TrackStore::Mode::ReadOnly);
    const QLocale locale(QLocale::Czech, QLocale::CzechRepublic);
    ZoneSet set;
    set.validFrom = QDate(2015, 1, 1);
    set.method = ZoneMethod::HrReserve;
    set.maxBpm = 190;
    set.restBpm = 55;
    set.bounds = {123, 136, 150, 163, 177, 190};
    for (auto _ : state) {
        TrainingOverviewDialog d(training::allRunFigures(store), QDate(2020, 6, 1), locale, nullptr, {set});
        d.show();
        d.tabs()->setCurrentWidget(d.formView());
        d.repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(d.formView()->chart()->days().size());
    }
}

} // namespace

BENCHMARK(Runs)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Totals, week, training::Grouping::Week)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Totals, month, training::Grouping::Month)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Totals, year, training::Grouping::Year)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Command, runs, QStringList{QStringLiteral("runs")})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(Command, totals_week, QStringList{QStringLiteral("totals")})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(Command, totals_year,
                  QStringList{QStringLiteral("totals"), QStringLiteral("--by"), QStringLiteral("year")})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(Command, bests, QStringList{QStringLiteral("bests")})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(Bests)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenFormPage)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    return benchdata::runWithRatios(argc, argv);
}
