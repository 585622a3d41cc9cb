// Downloading and storing a 100,000-record block from the simulator over a
// pseudo-terminal (morvika-cli download) against storing the same block from
// a file (morvika-cli import), measured in one run; the ratio of the medians
// is printed at the end (target: at most 1.5).
//   cmake --build build --target bench_download morvika-devsim morvika-cli
//   build/bin/bench_download
#include "devsim_process.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#ifndef MORVIKA_DEVSIM_PATH
#error "bench_download needs morvika-devsim"
#endif

namespace
{

constexpr int kRuns = 100;
constexpr int kPointsPerRun = 1000; // 100,000 records, 2.3 MB

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

std::map<std::string, std::vector<double>> &timings()
{
    static std::map<std::string, std::vector<double>> t;
    return t;
}

// The block the simulator makes from its realistic runs, saved once.
QString blockFile()
{
    static QString path;
    if (path.isEmpty()) {
        const QString p = workDir().filePath(QStringLiteral("block.bin"));
        QProcess sim;
        sim.start(QStringLiteral(MORVIKA_DEVSIM_PATH),
                  {QStringLiteral("--runs"), QString::number(kRuns), QStringLiteral("--points"),
                   QString::number(kPointsPerRun), QStringLiteral("--save-block"), p,
                   QStringLiteral("--save-only")});
        if (!sim.waitForFinished(120000) || sim.exitCode() != 0 || !QFile::exists(p)) {
            std::fprintf(stderr, "morvika-devsim could not make the block: %s\n",
                         sim.readAllStandardError().constData());
            std::exit(1);
        }
        path = p;
    }
    return path;
}

// Runs morvika-cli on a fresh track point file; the wall time in seconds, or
// a negative number when it failed.
double runCli(const QStringList &args, int iteration, const char *tag)
{
    const QString db = workDir().filePath(QStringLiteral("%1-%2.cds").arg(QLatin1String(tag)).arg(iteration));
    QFile::remove(db);
    QProcess cli;
    cli.setWorkingDirectory(workDir().path());
    QElapsedTimer t;
    t.start();
    cli.start(QStringLiteral(MORVIKA_CLI_PATH), QStringList{QStringLiteral("--db"), db} + args);
    const bool finished = cli.waitForFinished(300000);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    QFile::remove(db);
    if (!finished || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        std::fprintf(stderr, "morvika-cli %s failed: %s\n", qPrintable(args.join(' ')),
                     cli.readAllStandardError().constData());
        return -1;
    }
    return seconds;
}

void measure(benchmark::State &state, const QStringList &args, const char *tag)
{
    int i = 0;
    for (auto _ : state) {
        const double s = runCli(args, i++, tag);
        if (s < 0) {
            state.SkipWithError("morvika-cli failed");
            break;
        }
        state.SetIterationTime(s);
        timings()[tag].push_back(s);
    }
    state.SetItemsProcessed(state.iterations() * qint64(kRuns) * kPointsPerRun);
}

void Download(benchmark::State &state)
{
    // One simulator for every download: the records are never marked read,
    // so it announces the same block each time.
    static std::unique_ptr<testsupport::DevsimProcess> sim;
    if (!sim)
        sim =
            std::make_unique<testsupport::DevsimProcess>(QStringList{QStringLiteral("--block"), blockFile()});
    measure(state,
            {QStringLiteral("download"), QStringLiteral("--port"), sim->path(), QStringLiteral("--yes"),
             QStringLiteral("--no-mark-read")},
            "download");
}

void Import(benchmark::State &state)
{
    measure(state, {QStringLiteral("import"), blockFile()}, "import");
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

BENCHMARK(Import)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(Download)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    blockFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double imp = median(timings()["import"]);
    const double down = median(timings()["download"]);
    if (imp > 0 && down > 0)
        std::printf("\n%d records: download %.0f ms, import %.0f ms (medians), "
                    "download/import = %.2f (target <= 1.5)\n",
                    kRuns * kPointsPerRun, down * 1000, imp * 1000, down / imp);
    return 0;
}
