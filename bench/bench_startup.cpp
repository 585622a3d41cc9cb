// Start-up, `morvika-cli runs` and appending a download, each with a long
// history (1,000,000 points in 2,000 runs) against an empty file.
//   LANG=cs_CZ.UTF-8 build/bench/bench_startup --benchmark_repetitions=5 \
//       --benchmark_report_aggregates_only=true --benchmark_color=false
#include "app/tform1.h"
#include "runs/run_grid_model.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QApplication>
#include <QDir>

namespace {

constexpr int kRuns = 2000;
constexpr int kPoints = 1000000;
constexpr int kBlockPoints = 712;

QString fileFor(bool history, const char *tag)
{
    return history ? benchdata::copyOf(benchdata::historyFile(kRuns, kPoints), QString("%1-history.cds").arg(tag))
                          : benchdata::emptyFile(QString("%1-empty.cds").arg(tag));
}

TForm1::Options windowOptions(const QString &path, Messenger &messenger)
{
    TForm1::Options o;
    o.dbPath = path;
    o.iniPath = QDir(benchdata::cacheDir()).filePath("setting.ini");
    o.messenger = &messenger;
    return o;
}

void StartUp(benchmark::State &state, bool history)
{
    ScriptedMessenger messenger;
    const TForm1::Options o = windowOptions(fileFor(history, "startup"), messenger);
    for (auto _ : state) {
        TForm1 w(o);
        benchmark::DoNotOptimize(w.gridModel().rowCount());
    }
}

// The same up to the first painted frame: painting the visible rows is a
// fixed cost of about one screen of text, whatever the history's length.
void StartUpPainted(benchmark::State &state, bool history)
{
    ScriptedMessenger messenger;
    const TForm1::Options o = windowOptions(fileFor(history, "painted"), messenger);
    for (auto _ : state) {
        TForm1 w(o);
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

void AppendBlock(benchmark::State &state, bool history)
{
    const QString path = fileFor(history, "append");
    TrackStore store(path);
    RunGridModel model;
    model.FillRuns(store);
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

} // namespace

BENCHMARK_CAPTURE(StartUp, empty, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(StartUp, history, true)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(StartUpPainted, empty, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(StartUpPainted, history, true)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(CliRuns, empty, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(CliRuns, history, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(AppendBlock, empty, false)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK_CAPTURE(AppendBlock, history, true)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char **argv) { return benchdata::runWithRatios(argc, argv); }
