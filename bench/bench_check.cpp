// The check a program makes before its first write (now the full PRAGMA
// integrity_check, with its verdict), and the plain integrity check of
// `morvika-cli check`, on a
// long history (1,000,000 points in 2,000 runs), in bytes of file per second.
// The file is read from the page cache after the first iteration.
//   build/bin/bench_check --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true --benchmark_color=false
#include "store/track_store.h"
#include "support/bench_data.h"

#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace
{

constexpr int kRuns = 2000;
constexpr int kPoints = 1000000;

void CheckForWriting(benchmark::State &state)
{
    const QString path = benchdata::historyFile(kRuns, kPoints);
    TrackStore store(path, TrackStore::Mode::ReadOnly);
    for (auto _ : state) {
        const TrackStore::CheckResult r = store.checkForWriting();
        if (!r.ok)
            state.SkipWithError(r.problem.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void IntegrityCheck(benchmark::State &state)
{
    const QString path = benchdata::historyFile(kRuns, kPoints);
    TrackStore store(path, TrackStore::Mode::ReadOnly);
    for (auto _ : state) {
        const QStringList lines = store.integrityCheck();
        if (lines != QStringList{QStringLiteral("ok")})
            state.SkipWithError(lines.join(u'\n').toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

} // namespace

BENCHMARK(CheckForWriting)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(IntegrityCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
