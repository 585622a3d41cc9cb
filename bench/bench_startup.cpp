// Start-up, `morvika-cli runs` and appending a download, each with a long
// history (1,000,000 points in 2,000 runs) against an empty file; and a sort
// of the run list by a header click with 10,000 runs.
//   LANG=cs_CZ.UTF-8 build/bin/bench_startup --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true --benchmark_color=false
#include "app/main_window.h"
#include "runs/run_grid_model.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QApplication>
#include <QDir>
#include <algorithm>

namespace
{

constexpr int kRuns = 2000;
constexpr int kPoints = 1000000;
constexpr int kBlockPoints = 712;

QString fileFor(bool history, const char *tag)
{
    return history
               ? benchdata::copyOf(benchdata::historyFile(kRuns, kPoints), QString("%1-history.cds").arg(tag))
               : benchdata::emptyFile(QString("%1-empty.cds").arg(tag));
}

MainWindow::Options windowOptions(const QString &path, Messenger &messenger)
{
    MainWindow::Options o;
    o.dbPath = path;
    o.iniPath = QDir(benchdata::cacheDir()).filePath("setting.ini");
    o.messenger = &messenger;
    return o;
}

void StartUp(benchmark::State &state, bool history)
{
    ScriptedMessenger messenger;
    const MainWindow::Options o = windowOptions(fileFor(history, "startup"), messenger);
    for (auto _ : state) {
        MainWindow w(o);
        benchmark::DoNotOptimize(w.gridModel().rowCount());
    }
}

// The same up to the first painted frame: painting the visible rows is a
// fixed cost of about one screen of text, whatever the history's length,
// which the "screenful" file of 30 runs shows against the long history.
void StartUpPainted(benchmark::State &state, int runs)
{
    ScriptedMessenger messenger;
    const QString path = runs == 0      ? benchdata::emptyFile("painted-empty.cds")
                         : runs < kRuns ? benchdata::historyFile(runs, runs * (kPoints / kRuns))
                                        : benchdata::historyFile(kRuns, kPoints);
    const MainWindow::Options o = windowOptions(path, messenger);
    for (auto _ : state) {
        MainWindow w(o);
        w.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.gridModel().rowCount());
    }
}

void CliRuns(benchmark::State &state, bool history)
{
    const QString path = fileFor(history, "cli");
    double peak = 0;
    for (auto _ : state) {
        auto r = benchdata::runChild({MORVIKA_CLI_PATH, "--db", path, "runs"});
        if (r.exitCode != 0)
            state.SkipWithError("morvika-cli runs failed");
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, double(r.maxRssKiB));
    }
    state.counters["peak_rss_KiB"] = peak;
}

// Both files in every iteration, in turn, so that a machine busy with other
// work slows both alike; the ratio is that of the medians.
void cliPaired(benchmark::State &state, bool json)
{
    const QString empty = fileFor(false, "paired"), history = fileFor(true, "paired");
    std::vector<double> e, h;
    for (auto _ : state) {
        const bool historyFirst = e.size() % 2;
        for (int k = 0; k < 2; ++k) {
            const bool isHistory = (k == 0) == historyFirst;
            QStringList args{MORVIKA_CLI_PATH, "--db", isHistory ? history : empty, "runs"};
            if (json)
                args << QStringLiteral("--json");
            auto r = benchdata::runChild(args);
            if (r.exitCode != 0)
                state.SkipWithError("morvika-cli runs failed");
            (isHistory ? h : e).push_back(r.seconds);
        }
        state.SetIterationTime(e.back() + h.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["empty_ms"] = median(e) * 1e3;
    state.counters["history_ms"] = median(h) * 1e3;
    state.counters["ratio"] = median(e) > 0 ? median(h) / median(e) : 0;
}

void CliRunsPaired(benchmark::State &state)
{
    cliPaired(state, false);
}

// The JSON of 2,000 runs must cost no more of the history than the table.
void CliRunsJsonPaired(benchmark::State &state)
{
    cliPaired(state, true);
}

void AppendBlock(benchmark::State &state, bool history)
{
    const QString path = fileFor(history, "append");
    TrackStore store(path);
    RunGridModel model;
    model.fillRuns(store);
    // The first write after a start also checks the file and, once a day,
    // keeps its backup; the loop measures the appends that follow.
    {
        const auto base = store.numberingBase();
        store.appendPoints(
            benchdata::runPoints(base.lastId + 1, base.lastRun + 1, kBlockPoints, QDate(2024, 6, 1)));
    }
    for (auto _ : state) {
        state.PauseTiming();
        const auto base = store.numberingBase();
        auto pts = benchdata::runPoints(base.lastId + 1, base.lastRun + 1, kBlockPoints, QDate(2024, 6, 1));
        state.ResumeTiming();
        auto changed = store.appendPoints(pts);
        model.updateRuns(store, changed);
    }
    state.SetItemsProcessed(state.iterations() * kBlockPoints);
}

// A click on a header of the run list with ten thousand runs: the rows are
// put in the new order (rising and falling in turn), as the grid asks.
void SortGrid(benchmark::State &state, int column)
{
    constexpr int kManyRuns = 10000;
    const TrackStore store(benchdata::historyFile(kManyRuns, kManyRuns * 10), TrackStore::Mode::ReadOnly);
    RunGridModel model(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    model.fillRuns(store);
    Qt::SortOrder order = Qt::DescendingOrder;
    for (auto _ : state) {
        model.sort(column, order);
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    benchmark::DoNotOptimize(model.runs().front().run);
}

} // namespace

BENCHMARK_CAPTURE(StartUp, empty, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(StartUp, history, true)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(StartUpPainted, empty, 0)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(StartUpPainted, screenful, 30)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(StartUpPainted, history, kRuns)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(CliRuns, empty, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(CliRuns, history, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(CliRunsPaired)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(CliRunsJsonPaired)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK_CAPTURE(AppendBlock, empty, false)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(AppendBlock, history, true)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(SortGrid, date, int(runtext::Datum))->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(SortGrid, speed, int(runtext::Rychlost))->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(SortGrid, comment, int(runtext::Komentar))->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    return benchdata::runWithRatios(argc, argv);
}
