// Import of other programs' files. GPX: our own export of the 1M-point
// history (2,000 runs), about 250 MB, imported by `morvika-cli import` into
// an empty file (reading and storing, with its peak memory), read alone in
// this process, and read by gpsbabel in the same run for comparison. FIT: a
// file of 1,000,000 records decoded in this process, and the same with
// cadence and power in every record against it (counter `ratio`).
//   build/bin/bench_import --benchmark_color=false
//   build/bin/bench_import --benchmark_filter=Fit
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
#include <cmath>
#include <functional>
#include <time.h>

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
// position, altitude, heart rate and speed, little-endian, CRCs right;
// with `cadenceAndPower` also cadence, fractional cadence and power in
// every record, as a watch with a foot pod or a power meter writes them.
QByteArray fitFile(int records, bool cadenceAndPower = false)
{
    using importtest::kUint8, importtest::kUint16;
    importtest::FitBuilder fit;
    importtest::activityStart(fit);
    if (cadenceAndPower)
        fit.define(0, 20,
                   {{253, 4, importtest::kUint32},
                    {0, 4, importtest::kSint32},
                    {1, 4, importtest::kSint32},
                    {2, 2, kUint16},
                    {3, 1, kUint8},
                    {6, 2, kUint16},
                    {4, 1, kUint8},
                    {53, 1, kUint8},
                    {7, 2, kUint16}});
    const qint64 t0 = 1083000000;
    std::vector<qint64> values;
    for (int i = 0; i < records; ++i) {
        values = {t0 + i,
                  importtest::semicircles(49.2 + i * 1e-6),
                  importtest::semicircles(16.6 + i * 7e-7),
                  qint64(std::llround((300 + (i % 50) * 0.2 + 500) * 5)),
                  120 + i % 60,
                  qint64(std::llround((3.0 + (i % 500) * 0.001) * 1000))};
        if (cadenceAndPower) {
            values.push_back(80 + i % 10);
            values.push_back((i % 2) * 64);
            values.push_back(200 + i % 150);
        }
        fit.data(0, values);
    }
    return fit.file();
}

void decodeInto(benchmark::State &state, const QByteArray &fit, int records)
{
    CountingSink sink;
    formats::decodeFit(fit, sink);
    if (sink.points != records)
        state.SkipWithError("wrong number of records decoded");
    benchmark::DoNotOptimize(sink.sum);
}

void FitDecode(benchmark::State &state)
{
    const QByteArray fit = fitFile(kFitRecords);
    for (auto _ : state)
        decodeInto(state, fit, kFitRecords);
    state.counters["records_per_s"] =
        benchmark::Counter(double(kFitRecords), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = double(fit.size()) / 1e6;
}

// The same activity with cadence and power against the one without, each
// iteration decoding both in alternating order; `ratio` is the processor
// time with them over the time without.
void FitDecodeCadencePower(benchmark::State &state)
{
    const QByteArray plain = fitFile(kFitRecords), watch = fitFile(kFitRecords, true);
    double plainS = 0, watchS = 0;
    bool watchFirst = false;
    // The thread's own processor time: on a machine shared with other work
    // the wall time says more of the others than of the decoder.
    const auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    const auto timed = [&](const QByteArray &fit) {
        const double start = cpuNow();
        decodeInto(state, fit, kFitRecords);
        return cpuNow() - start;
    };
    for (auto _ : state) {
        double a = 0, b = 0;
        if (watchFirst) {
            b = timed(watch);
            a = timed(plain);
        } else {
            a = timed(plain);
            b = timed(watch);
        }
        watchFirst = !watchFirst;
        plainS += a;
        watchS += b;
        state.SetIterationTime(b);
    }
    state.counters["records_per_s"] =
        benchmark::Counter(double(kFitRecords), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["without_ms"] = 1000 * plainS / double(state.iterations());
    state.counters["with_ms"] = 1000 * watchS / double(state.iterations());
    state.counters["ratio"] = watchS / plainS;
    state.counters["file_MB"] = double(watch.size()) / 1e6;
}

} // namespace

BENCHMARK(GpxCli)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GpxRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(GpxGpsbabel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FitDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(FitDecodeCadencePower)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    return benchdata::runPlain(argc, argv);
}
