// Export of a long history (1,000,000 points in 2,000 runs) as GPX and TCX:
// `morvika-cli export --all` as a user runs it, with its peak memory against
// the export of one run, and the writers alone in this process.
//   build/bin/bench_export --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true --benchmark_color=false
#include "formats/gpx_format.h"
#include "formats/tcx_format.h"
#include "formats/track_format.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace
{

constexpr int kRuns = 2000;
constexpr int kPoints = 1000000;

QString history()
{
    return benchdata::historyFile(kRuns, kPoints);
}

// Counts what it is given and keeps nothing, so only the writer is measured.
class NullDevice : public QIODevice
{
  public:
    qint64 bytes = 0;

  protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        bytes += len;
        return len;
    }
};

// Each iteration exports one run and then every run to a file; the time is
// that of the whole history, and peak memory is compared between the two.
void Cli(benchmark::State &state, const char *format)
{
    const QString db = history();
    const QString out = QDir(benchdata::cacheDir()).filePath(QStringLiteral("export-out.%1").arg(format));
    double allPeak = 0, onePeak = 0, bytes = 0;
    for (auto _ : state) {
        const auto one = benchdata::runChild(
            {MORVIKA_CLI_PATH, "--db", db, "export", "1000", "--format", format, "-o", out});
        const auto all = benchdata::runChild(
            {MORVIKA_CLI_PATH, "--db", db, "export", "--all", "--format", format, "-o", out});
        if (one.exitCode != 0 || all.exitCode != 0) {
            state.SkipWithError("morvika-cli export failed");
            break;
        }
        state.SetIterationTime(all.seconds);
        allPeak = std::max(allPeak, double(all.maxRssKiB));
        onePeak = std::max(onePeak, double(one.maxRssKiB));
        bytes = double(QFileInfo(out).size());
    }
    QFile::remove(out);
    state.counters["points_per_s"] =
        benchmark::Counter(double(kPoints), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_all_KiB"] = allPeak;
    state.counters["peak_rss_one_KiB"] = onePeak;
    state.counters["rss_ratio"] = onePeak > 0 ? allPeak / onePeak : 0;
    state.counters["file_MB"] = bytes / 1e6;
}

// The writers alone: the whole history into a device that discards it.
void Writer(benchmark::State &state, const TrackFormat &format)
{
    TrackStore store(history(), TrackStore::Mode::ReadOnly);
    QList<qint32> runs;
    for (const RunSummary &r : store.runs())
        runs.append(r.run);
    const std::vector<RunSummary> summaries = runsToExport(store, runs);
    for (auto _ : state) {
        NullDevice dev;
        dev.open(QIODevice::WriteOnly);
        writeRuns(store, summaries, format, dev, QStringLiteral("null"));
        benchmark::DoNotOptimize(dev.bytes);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

} // namespace

BENCHMARK_CAPTURE(Cli, gpx, "gpx")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Cli, tcx, "tcx")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Writer, gpx, gpxFormat())->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Writer, tcx, tcxFormat())->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    return benchdata::runPlain(argc, argv);
}
