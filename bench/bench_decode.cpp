// Decoding device records, and storing the largest block the device can send
// into a file with a long history against an empty file.
//   build/bin/bench_decode
//   build/bin/bench_decode --benchmark_filter=Decode --benchmark_repetitions=5
// Decode* report records per second (items_per_second). ImportLargestBlock
// imports the same block into a fresh empty file and into a fresh copy of a
// 1,000,000-point file in every iteration, in alternating order; its counters
// give both times and their ratio (history / empty).
#include "device/block_import.h"
#include "store/track_store.h"
#include "support/device_block_maker.h"
#include "support/ratio_main.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <sys/resource.h>

namespace
{

constexpr int kHistoryRuns = 2000;
constexpr int kHistoryPointsPerRun = 500;
// The device's runs are long: 255 runs (the most one block can number) fill
// the largest block.
constexpr int kPointsPerBlockRun = int((deviceformat::kMaxRecords + 254) / 255);

std::span<const quint8, deviceformat::kRecordSize> recordAt(const QByteArray &block, qsizetype i)
{
    return std::span<const quint8, deviceformat::kRecordSize>(
        reinterpret_cast<const quint8 *>(block.constData()) + deviceformat::kBlockLeadSize +
            i * deviceformat::kRecordSize,
        deviceformat::kRecordSize);
}

const QByteArray &decodeBlock()
{
    static const QByteArray block = benchblock::realisticBlock(100000, 2000);
    return block;
}

// The made-up records must read back as the track they describe, or the
// figures would be for a different kind of data.
bool looksRealistic(const QByteArray &block)
{
    for (qsizetype i = 0; i < deviceformat::recordCount(block.size()); ++i) {
        const DeviceRecord d = decodeDeviceRecord(recordAt(block, i));
        if (!hasPossibleDateTime(d) || std::abs(d.latitude - 49.2) > 0.2 ||
            std::abs(d.longitude - 16.6) > 0.2 || d.speedKmh < 9 || d.speedKmh > 23 || d.altitude < 200 ||
            d.altitude > 300)
            return false;
    }
    return true;
}

void DecodeRecords(benchmark::State &state)
{
    const QByteArray &block = decodeBlock();
    const qsizetype n = deviceformat::recordCount(block.size());
    if (!looksRealistic(block))
        state.SkipWithError("the benchmark records do not decode to the track they were made from");
    for (auto _ : state) {
        for (qsizetype i = 0; i < n; ++i) {
            DeviceRecord d = decodeDeviceRecord(recordAt(block, i));
            benchmark::DoNotOptimize(d);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(DecodeRecords);

// What the import does per record before the file: decode, check the date,
// time and position, make the track point.
void DecodeToTrackPoints(benchmark::State &state)
{
    const QByteArray &block = decodeBlock();
    const qsizetype n = deviceformat::recordCount(block.size());
    for (auto _ : state) {
        for (qsizetype i = 0; i < n; ++i) {
            const DeviceRecord d = decodeDeviceRecord(recordAt(block, i));
            if (isPossibleRecord(d)) {
                TrackPoint p = toTrackPoint(d, qint32(i + 1), d.runOffset);
                benchmark::DoNotOptimize(p);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(DecodeToTrackPoints);

// Files live in one temporary folder for the whole run; the 1,000,000-point
// file is made once, through the store's own append, and copied for each
// import so every iteration starts from the same file.
struct Files {
    QTemporaryDir dir;
    QString history;
    QByteArray block;

    Files()
    {
        block = benchblock::realisticBlock(int(deviceformat::kMaxRecords), kPointsPerBlockRun);
        history = dir.filePath(QStringLiteral("history.cds"));
        TrackStore store(history);
        const QByteArray runBlock =
            benchblock::realisticBlock(kHistoryPointsPerRun * 100, kHistoryPointsPerRun);
        // 20 downloads of 100 runs each: 2,000 runs of 500 points.
        for (int i = 0; i < kHistoryRuns / 100; ++i)
            importDownloadedRecords(store, runBlock);
    }
    static Files &get()
    {
        static Files files;
        return files;
    }
};

double importSeconds(const QString &path, const QByteArray &block, qint64 expectedPoints,
                     benchmark::State &state)
{
    auto store = std::make_unique<TrackStore>(path);
    const auto start = std::chrono::steady_clock::now();
    const BlockImportResult r = importDownloadedRecords(*store, block);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.storedCount != deviceformat::kMaxRecords || store->pointCount() != expectedPoints)
        state.SkipWithError("the block was not stored whole");
    store.reset();
    QFile::remove(path);
    return s;
}

void ImportLargestBlock(benchmark::State &state)
{
    Files &files = Files::get();
    const QString empty = files.dir.filePath(QStringLiteral("empty.cds"));
    const QString history = files.dir.filePath(QStringLiteral("history-copy.cds"));
    double emptySum = 0, historySum = 0;
    int iteration = 0;
    for (auto _ : state) {
        QFile::remove(empty);
        QFile::remove(history);
        QFile::copy(files.history, history);
        const qint64 historyPoints = qint64(kHistoryRuns) * kHistoryPointsPerRun + deviceformat::kMaxRecords;
        double e = 0, h = 0;
        if (iteration++ % 2 == 0) {
            e = importSeconds(empty, files.block, deviceformat::kMaxRecords, state);
            h = importSeconds(history, files.block, historyPoints, state);
        } else {
            h = importSeconds(history, files.block, historyPoints, state);
            e = importSeconds(empty, files.block, deviceformat::kMaxRecords, state);
        }
        emptySum += e;
        historySum += h;
        state.SetIterationTime(h);
    }
    const double n = double(state.iterations());
    state.counters["empty_s"] = emptySum / n;
    state.counters["history_s"] = historySum / n;
    state.counters["ratio"] = historySum / emptySum;
    state.counters["records"] = double(deviceformat::kMaxRecords);
    struct rusage ru {
    };
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MiB"] = double(ru.ru_maxrss) / 1024.0;
    state.SetItemsProcessed(state.iterations() * deviceformat::kMaxRecords);
}
BENCHMARK(ImportLargestBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char **argv)
{
    return benchdata::runPlain(argc, argv);
}
