// Importing the new files of a folder: 3,000 FIT files of an hour's run each
// (about 60 kB, 3,600 records), all of them imported before. Known files are
// hashed (or found in the hash cache by path, size and time) and never
// decoded, so morvika-cli import --new of the folder takes well under a
// second once the cache knows them; the first run after the cache was lost
// reads and hashes every byte.
//   build/bin/bench_new_files --benchmark_color=false
#include "fit_builder.h"
#include "formats/file_import.h"
#include "formats/new_files.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace
{

constexpr int kFiles = 3000;
constexpr int kRecords = 3600;

QByteArray hourRun(int n)
{
    importtest::FitBuilder fit;
    importtest::activityStart(fit);
    const qint64 t0 = 1083000000 + qint64(n) * 86400;
    for (int i = 0; i < kRecords; ++i)
        importtest::record(fit, t0 + i, 49.2 + i * 1e-6, 16.6 + i * 7e-7, 300 + (i % 50) * 0.2, 120 + i % 60,
                           3.0 + (i % 500) * 0.001);
    return fit.file();
}

// The folder of FIT files, written once and kept with the other benchmark
// files, laid out as a watch keeps them.
QString watchFolder()
{
    const QString dir = QDir(benchdata::cacheDir()).filePath(QStringLiteral("watch-3000/GARMIN/ACTIVITY"));
    const QString last =
        QDir(dir).filePath(QStringLiteral("%1.FIT").arg(kFiles - 1, 5, 10, QLatin1Char('0')));
    if (!QFileInfo::exists(last)) {
        QDir().mkpath(dir);
        for (int i = 0; i < kFiles; ++i) {
            QFile f(QDir(dir).filePath(QStringLiteral("%1.FIT").arg(i, 5, 10, QLatin1Char('0'))));
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write the benchmark's FIT files");
            f.write(hourRun(i));
        }
    }
    return QDir(benchdata::cacheDir()).filePath(QStringLiteral("watch-3000"));
}

// A track point file that remembers every file of the folder as imported.
QString knowingFile(const QString &folder)
{
    const QString path = benchdata::emptyFile(QStringLiteral("new-files.cds"));
    const formats::NewFilesScan scan = formats::findNewFiles({folder}, {});
    TrackStore store(path);
    TrackStore::Batch batch(store);
    for (const QByteArray &hash : scan.newHashes)
        store.rememberFile(hash, 0, {1});
    batch.commit();
    return path;
}

// morvika-cli import --new over the folder, all known; `warm`: the hash
// cache knows the files (the usual case: the watch is looked at again).
void Cli(benchmark::State &state, bool warm)
{
    const QString folder = watchFolder();
    const QString db = knowingFile(folder);
    const QString cacheHome = QDir(benchdata::cacheDir()).filePath(QStringLiteral("new-files-cache"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
    const QString cacheFile = QDir(cacheHome).filePath(QStringLiteral("morvika/file-hashes"));
    const QStringList argv{QStringLiteral(MORVIKA_CLI_PATH), QStringLiteral("--db"),  db,
                           QStringLiteral("import"),         QStringLiteral("--new"), folder};
    if (warm)
        benchdata::runChild(argv);
    for (auto _ : state) {
        if (!warm)
            QFile::remove(cacheFile);
        const benchdata::ChildRun r = benchdata::runChild(argv);
        if (r.exitCode != 0)
            state.SkipWithError("morvika-cli import --new failed");
        state.SetIterationTime(r.seconds);
        state.counters["cpu_s"] = r.cpuSeconds;
        state.counters["max_rss_MiB"] = double(r.maxRssKiB) / 1024.0;
    }
    qunsetenv("XDG_CACHE_HOME");
}

void CliAllKnown(benchmark::State &state)
{
    Cli(state, true);
}

void CliAllKnownWithoutCache(benchmark::State &state)
{
    Cli(state, false);
}

// The search alone, in this process, with the cache warm.
void ScanAllKnown(benchmark::State &state)
{
    const QString folder = watchFolder();
    formats::NewFilesOptions options;
    options.cachePath = QDir(benchdata::cacheDir()).filePath(QStringLiteral("new-files-scan-cache"));
    const formats::NewFilesScan first = formats::findNewFiles({folder}, {}, options);
    const std::set<QByteArray> known(first.newHashes.begin(), first.newHashes.end());
    for (auto _ : state) {
        const formats::NewFilesScan scan = formats::findNewFiles({folder}, known, options);
        if (scan.known != kFiles)
            state.SkipWithError("not every file was known");
    }
}

} // namespace

BENCHMARK(CliAllKnown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CliAllKnownWithoutCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ScanAllKnown)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    return benchdata::runPlain(argc, argv);
}
