// Import of other programs' files. GPX: our own export of the 1M-point
// history (2,000 runs), about 250 MB, imported by `morvika-cli import` into
// an empty file (reading and storing, with its peak memory), read alone in
// this process, and read by gpsbabel in the same run for comparison. FIT: a
// file of 1,000,000 records decoded in this process.
//   build/bin/bench_import --benchmark_color=false
#include "fit_builder.h"
#include "formats/fit_decoder.h"
#include "formats/track_format.h"
#include "formats/xml_track_reader.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>

namespace
{

constexpr int kRuns = 2000;
constexpr int kPoints = 1000000;
constexpr int kFitRecords = 1000000;

// The history exported once as GPX, kept with the other benchmark files.
QString historyGpx()
{
    const QString path = QDir(benchdata::cacheDir()).filePath(QStringLiteral("history-1000000.gpx"));
    if (!QFileInfo::exists(path)) {
        TrackStore store(benchdata::historyFile(kRuns, kPoints), TrackStore::Mode::ReadOnly);
        QList<qint32> runs;
        for (const RunSummary &r : store.runs())
            runs.append(r.run);
        exportRunsToFile(store, runs, *trackFormatNamed(QStringLiteral("gpx")), path);
    }
    return path;
}

class CountingSink : public runimport::ActivitySink
{
  public:
    void beginActivity() override { ++activities; }
    void setComment(const QString &) override {}
    void addPoint(const runimport::ImportedPoint &p) override
    {
        ++points;
        sum += p.lat;
    }
    void endActivity() override {}
    qint64 activities = 0, points = 0;
    double sum = 0;
};

// A program that reads the whole GPX, timed as a child process with its
// peak memory. `command` gives its arguments for each iteration.
void readByChild(benchmark::State &state, const std::function<QStringList()> &command, const char *failure)
{
    const double mb = double(QFileInfo(historyGpx()).size()) / 1e6;
    double peak = 0;
    for (auto _ : state) {
        const auto r = benchdata::runChild(command());
        if (r.exitCode != 0) {
            state.SkipWithError(failure);
            break;
        }
        state.SetIterationTime(r.seconds);
        state.counters["MB_per_s"] = mb / r.seconds;
        // On a machine shared with other work the wall time says little;
        // the child's own processor time is the rate it can reach.
        state.counters["MB_per_cpu_s"] = mb / r.cpuSeconds;
        peak = std::max(peak, double(r.maxRssKiB));
    }
    state.counters["file_MB"] = mb;
    state.counters["peak_rss_MiB"] = peak / 1024.0;
}

// `morvika-cli import` of the GPX into an empty file, as a user runs it.
void GpxCli(benchmark::State &state)
{
    const QString gpx = historyGpx();
    readByChild(
        state,
        [&] {
            const QString db = benchdata::emptyFile(QStringLiteral("import-gpx.cds"));
            return QStringList{QStringLiteral(MORVIKA_CLI_PATH), QStringLiteral("--db"), db,
                               QStringLiteral("import"), gpx};
        },
        "morvika-cli import failed");
}

// The GPX reader alone: the same file into a sink that keeps nothing.
void GpxRead(benchmark::State &state)
{
    const QString gpx = historyGpx();
    const double mb = double(QFileInfo(gpx).size()) / 1e6;
    for (auto _ : state) {
        QFile in(gpx);
        if (!in.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the GPX file");
            break;
        }
        CountingSink sink;
        formats::readXmlTracks(in, formats::XmlTrackKind::Gpx, sink);
        if (sink.points != kPoints)
            state.SkipWithError("wrong number of points read");
        benchmark::DoNotOptimize(sink.sum);
    }
    state.counters["MB_per_s"] = benchmark::Counter(mb, benchmark::Counter::kIsIterationInvariantRate);
}

// gpsbabel reading the same file, for comparison on this machine.
void GpxGpsbabel(benchmark::State &state)
{
    const QString gpsbabel = QStandardPaths::findExecutable(QStringLiteral("gpsbabel"));
    if (gpsbabel.isEmpty()) {
        state.SkipWithError("gpsbabel is not installed");
        return;
    }
    const QString gpx = historyGpx();
    readByChild(
        state,
        [&] {
            return QStringList{gpsbabel,
                               QStringLiteral("-i"),
                               QStringLiteral("gpx"),
                               QStringLiteral("-f"),
                               gpx,
                               QStringLiteral("-o"),
                               QStringLiteral("unicsv"),
                               QStringLiteral("-F"),
                               QStringLiteral("/dev/null")};
        },
        "gpsbabel failed");
}

// A FIT activity of `records` records as a watch writes them: timestamp,
// position, altitude, heart rate and speed, little-endian, CRCs right.
QByteArray fitFile(int records)
{
    importtest::FitBuilder fit;
    importtest::activityStart(fit);
    const qint64 t0 = 1083000000;
    for (int i = 0; i < records; ++i)
        importtest::record(fit, t0 + i, 49.2 + i * 1e-6, 16.6 + i * 7e-7, 300 + (i % 50) * 0.2, 120 + i % 60,
                           3.0 + (i % 500) * 0.001);
    return fit.file();
}

void FitDecode(benchmark::State &state)
{
    const QByteArray fit = fitFile(kFitRecords);
    for (auto _ : state) {
        CountingSink sink;
        formats::decodeFit(fit, sink);
        if (sink.points != kFitRecords)
            state.SkipWithError("wrong number of records decoded");
        benchmark::DoNotOptimize(sink.sum);
    }
    state.counters["records_per_s"] =
        benchmark::Counter(double(kFitRecords), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = double(fit.size()) / 1e6;
}

} // namespace

BENCHMARK(GpxCli)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GpxRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GpxGpsbabel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FitDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    return benchdata::runPlain(argc, argv);
}
