// The writes of a long history (MORVIKA_BENCH_POINTS points, 1,000,000 unless
// set; 10,000,000 is a decade of one-second data, made once in the cache
// folder), each as a program of its own (morvika-cli):
// - CommentSameDay: `comment` a second time the same day, against
//   CommentSameDaySmall, the same on a file of one short run;
// - FirstWriteOfDay: `comment` with the day's backup still to make, against
//   CopyReflink, `cp --reflink=auto` of the same file.
//   MORVIKA_BENCH_POINTS=10000000 build/bin/bench_write --benchmark_color=false
#include "store/track_store.h"
#include "support/bench_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace
{

int points()
{
    const int n = qEnvironmentVariableIntValue("MORVIKA_BENCH_POINTS");
    return n > 0 ? n : 1000000;
}

// The records of passed checks stay with the benchmark's files.
void useOwnState()
{
    qputenv("MORVIKA_STATE_DIR", QFile::encodeName(QDir(benchdata::cacheDir()).filePath("state")));
}

void removeBackups(const QString &path)
{
    for (int g = 0; g < TrackStore::kBackupGenerations; ++g)
        QFile::remove(g == 0 ? path + ".bak" : path + QStringLiteral(".bak.%1").arg(g));
}

// A working copy of the history, written once by the program so that the
// day's full check and backup are behind it.
QString writtenCopy(int n, const QString &name)
{
    useOwnState();
    const QString path = benchdata::copyOf(benchdata::historyFile(std::max(1, n / 3300), n), name);
    removeBackups(path);
    benchdata::runChild({MORVIKA_CLI_PATH, "--db", path, "comment", "1", "první"});
    return path;
}

void comment(benchmark::State &state, const QString &path)
{
    int i = 0;
    for (auto _ : state) {
        const auto r =
            benchdata::runChild({MORVIKA_CLI_PATH, "--db", path, "comment", "1", QString::number(++i)});
        if (r.exitCode != 0)
            state.SkipWithError("comment failed");
    }
}

void CommentSameDay(benchmark::State &state)
{
    comment(state, writtenCopy(points(), "write-long.cds"));
}

void CommentSameDaySmall(benchmark::State &state)
{
    comment(state, writtenCopy(3300, "write-small.cds"));
}

void FirstWriteOfDay(benchmark::State &state)
{
    const QString path = writtenCopy(points(), "write-long.cds");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeBackups(path); // the day's backup is due again
        state.ResumeTiming();
        const auto r =
            benchdata::runChild({MORVIKA_CLI_PATH, "--db", path, "comment", "1", QString::number(++i)});
        if (r.exitCode != 0 || !QFileInfo::exists(path + ".bak"))
            state.SkipWithError("no backup");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void CopyReflink(benchmark::State &state)
{
    const QString path = writtenCopy(points(), "write-long.cds");
    const QString copy = path + ".cp";
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        state.ResumeTiming();
        benchdata::runChild({"cp", "--reflink=auto", path, copy});
    }
    QFile::remove(copy);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

} // namespace

BENCHMARK(CommentSameDaySmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CommentSameDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CopyReflink)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(FirstWriteOfDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
