// Import of other programs' files. GPX: our own export of the 1M-point
// history (2,000 runs), about 250 MB, imported by `morvika-cli import` into
// an empty file (reading and storing, with its peak memory), read alone in
// this process, and read by gpsbabel in the same run for comparison. FIT: a
// file of 1,000,000 records decoded in this process.
//   build/bin/bench_import --benchmark_color=false
#include "formats/fit_decoder.h"
#include "formats/track_format.h"
#include "formats/xml_track_reader.h"
#include "store/track_store.h"
#include "support/bench_data.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <benchmark/benchmark.h>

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

// `morvika-cli import` of the GPX into an empty file, as a user runs it.
void GpxCli(benchmark::State &state)
{
    const QString gpx = historyGpx();
    const double mb = double(QFileInfo(gpx).size()) / 1e6;
    double peak = 0;
    for (auto _ : state) {
        const QString db = benchdata::emptyFile(QStringLiteral("import-gpx.cds"));
        const auto r = benchdata::runChild({MORVIKA_CLI_PATH, "--db", db, "import", gpx});
        if (r.exitCode != 0) {
            state.SkipWithError("morvika-cli import failed");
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
    const double mb = double(QFileInfo(gpx).size()) / 1e6;
    double peak = 0;
    for (auto _ : state) {
        const auto r =
            benchdata::runChild({gpsbabel, QStringLiteral("-i"), QStringLiteral("gpx"), QStringLiteral("-f"),
                                 gpx, QStringLiteral("-o"), QStringLiteral("unicsv"), QStringLiteral("-F"),
                                 QStringLiteral("/dev/null")});
        if (r.exitCode != 0) {
            state.SkipWithError("gpsbabel failed");
            break;
        }
        state.SetIterationTime(r.seconds);
        state.counters["MB_per_s"] = mb / r.seconds;
        state.counters["MB_per_cpu_s"] = mb / r.cpuSeconds;
        peak = std::max(peak, double(r.maxRssKiB));
    }
    state.counters["peak_rss_MiB"] = peak / 1024.0;
}

// A FIT activity of `records` records as a watch writes them: timestamp,
// position, altitude, heart rate and speed, little-endian, CRCs right.
QByteArray fitFile(int records)
{
    QByteArray data;
    auto put = [&](quint64 v, int size) {
        for (int i = 0; i < size; ++i)
            data.append(char(v >> (8 * i)));
    };
    data.append(char(0x41)); // definition, local 1: file_id with its type
    put(0, 1);
    put(0, 1);
    put(0, 2);
    put(1, 1);
    put(0, 1), put(1, 1), put(0x00, 1);
    data.append(char(0x01));
    put(4, 1);
    data.append(char(0x40)); // definition, local 0: record
    put(0, 1);
    put(0, 1);
    put(20, 2);
    put(6, 1);
    const quint8 fields[6][3] = {{253, 4, 0x86}, {0, 4, 0x85}, {1, 4, 0x85},
                                 {2, 2, 0x84},   {3, 1, 0x02}, {6, 2, 0x84}};
    for (const auto &f : fields)
        put(f[0], 1), put(f[1], 1), put(f[2], 1);
    const quint32 t0 = 1083000000;
    for (int i = 0; i < records; ++i) {
        data.append(char(0x00));
        put(t0 + quint32(i), 4);
        put(quint32(qint32(49.2 * 11930464.7 + i * 10)), 4);
        put(quint32(qint32(16.6 * 11930464.7 + i * 7)), 4);
        put(quint32((300 + 500) * 5 + i % 50), 2);
        put(quint32(120 + i % 60), 1);
        put(quint32(3000 + i % 500), 2);
    }
    QByteArray f;
    f.append(char(14));
    f.append(char(0x20));
    f.append(char(0x08));
    f.append(char(0x08));
    const quint32 size = quint32(data.size());
    for (int i = 0; i < 4; ++i)
        f.append(char(size >> (8 * i)));
    f.append(".FIT");
    const quint16 hcrc = formats::fitCrc(f);
    f.append(char(hcrc & 0xFF));
    f.append(char(hcrc >> 8));
    f.append(data);
    const quint16 crc = formats::fitCrc(f);
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
