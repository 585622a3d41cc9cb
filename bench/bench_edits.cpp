// Edits of the largest run the device can send (726,594 points) in a file of
// 1,000,000: deleting it and undoing that, changing its sport, trimming,
// splitting, merging it and removing points from it, and undoing each, every
// edit and undo a commit of its own. The change of sport (also as the
// programs make it) and the reshaping edits measure the run's figures again;
// ReadAndMeasure shows what of an edit's time that takes.
//   build/bin/bench_edits --benchmark_color=false
#include "runs/training.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

namespace
{

constexpr int kLargestRun = 726594;
constexpr int kPoints = 1000000;

// The largest run first, then the rest of the million in runs of 500.
QString fileWithLargestRun()
{
    const QString path = QDir(benchdata::cacheDir()).filePath("edits-source.cds");
    if (QFile::exists(path))
        return path;
    const QString tmp = path + ".part";
    QFile::remove(tmp);
    {
        TrackStore s(tmp);
        s.appendPoints(benchdata::runPoints(1, 1, kLargestRun, QDate(2024, 5, 1)));
        qint32 id = kLargestRun + 1;
        for (qint32 run = 2; id <= kPoints; ++run) {
            const int n = std::min(500, kPoints - id + 1);
            s.appendPoints(benchdata::runPoints(id, run, n, QDate(2024, 5, 1).addDays(run)));
            id += n;
        }
    }
    if (!QFile::rename(tmp, path))
        throw std::runtime_error("cannot finish the benchmark file");
    return path;
}

void DeleteAndUndo(benchmark::State &state)
{
    qputenv("MORVIKA_STATE_DIR", QFile::encodeName(QDir(benchdata::cacheDir()).filePath("state")));
    const QString path = benchdata::copyOf(fileWithLargestRun(), "edits.cds");
    TrackStore s(path);
    s.setSport({2}, Sport::Walking); // the day's check, backup and the move are behind
    double deleting = 0, undoing = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const qint64 edit = s.deleteRuns({1});
        auto t1 = std::chrono::steady_clock::now();
        s.undo(edit);
        auto t2 = std::chrono::steady_clock::now();
        deleting += std::chrono::duration<double>(t1 - t0).count();
        undoing += std::chrono::duration<double>(t2 - t1).count();
        if (s.run(1)->pointCount != kLargestRun)
            state.SkipWithError("the run did not come back");
    }
    state.counters["delete_s"] = deleting / double(state.iterations());
    state.counters["undo_s"] = undoing / double(state.iterations());
}

void SportAndUndo(benchmark::State &state, bool keepFigures)
{
    qputenv("MORVIKA_STATE_DIR", QFile::encodeName(QDir(benchdata::cacheDir()).filePath("state")));
    const QString path = benchdata::copyOf(fileWithLargestRun(), "edits.cds");
    TrackStore s(path);
    if (keepFigures)
        training::keepFigures(s);
    s.setSport({2}, Sport::Walking);
    for (auto _ : state)
        s.undo(*s.setSport({1}, Sport::Cycling));
}

// Times an edit and its undo apart, as two counters.
template <typename Edit> void editAndUndo(benchmark::State &state, Edit edit)
{
    qputenv("MORVIKA_STATE_DIR", QFile::encodeName(QDir(benchdata::cacheDir()).filePath("state")));
    const QString path = benchdata::copyOf(fileWithLargestRun(), "edits.cds");
    TrackStore s(path);
    training::keepFigures(s);
    s.setSport({2}, Sport::Walking);
    double editing = 0, undoing = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const qint64 id = edit(s);
        auto t1 = std::chrono::steady_clock::now();
        s.undo(id);
        auto t2 = std::chrono::steady_clock::now();
        editing += std::chrono::duration<double>(t1 - t0).count();
        undoing += std::chrono::duration<double>(t2 - t1).count();
        if (s.run(1)->pointCount != kLargestRun)
            state.SkipWithError("the run did not come back");
    }
    state.counters["edit_s"] = editing / double(state.iterations());
    state.counters["undo_s"] = undoing / double(state.iterations());
}

void TrimAndUndo(benchmark::State &state)
{
    editAndUndo(state, [](TrackStore &s) { return *s.trimRun(1, 600000, std::nullopt); });
}

void SplitAndUndo(benchmark::State &state)
{
    editAndUndo(state, [](TrackStore &s) { return s.splitRun(1, s.run(1)->durationMs() / 2).edit; });
}

void MergeAndUndo(benchmark::State &state)
{
    editAndUndo(state, [](TrackStore &s) { return s.mergeRuns({1, 2}); });
}

void RemovePointsAndUndo(benchmark::State &state)
{
    editAndUndo(state, [](TrackStore &s) { return *s.removePoints(1, {1000, 2000, 3000}, "spikes"); });
}

// What every reshaping edit does before it writes: the run read whole, and
// its figures measured (each edit measures them beside the summary, on a
// thread of its own).
void ReadAndMeasure(benchmark::State &state)
{
    qputenv("MORVIKA_STATE_DIR", QFile::encodeName(QDir(benchdata::cacheDir()).filePath("state")));
    const QString path = benchdata::copyOf(fileWithLargestRun(), "edits.cds");
    const TrackStore s(path); // as the edits read, with the writer's connection
    double reading = 0, measuring = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const std::vector<TrackPoint> points = s.points(1);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(training::runFigures(points, Sport::Running));
        auto t2 = std::chrono::steady_clock::now();
        reading += std::chrono::duration<double>(t1 - t0).count();
        measuring += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["read_s"] = reading / double(state.iterations());
    state.counters["figures_s"] = measuring / double(state.iterations());
}

} // namespace

BENCHMARK(ReadAndMeasure)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(TrimAndUndo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SplitAndUndo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(MergeAndUndo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(RemovePointsAndUndo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DeleteAndUndo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(SportAndUndo, rows_only, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(SportAndUndo, keeping_figures, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char **argv)
{
    return benchdata::runPlain(argc, argv);
}
