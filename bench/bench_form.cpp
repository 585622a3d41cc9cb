// Form and fitness on ten years of daily runs (3,650 runs of 300 points,
// every run's figures kept, one zone set with both rates): `load` over the
// whole decade against `runs` on the same file, each a program of its own,
// in turn in every iteration so that a busy machine slows both alike; the
// ratio is that of the medians. Days and Predict time the computation alone
// from the figures in memory.
//   build/bin/bench_form --benchmark_color=false
#include "runs/form.h"
#include "runs/training.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace
{

constexpr int kRuns = 3650;
constexpr int kPoints = kRuns * 300;

// The decade with a zone set that gives every run a load.
QString decade()
{
    const QString path = QDir(benchdata::cacheDir()).filePath(QStringLiteral("form-decade.cds"));
    const QString source = benchdata::historyFile(kRuns, kPoints, true);
    if (QFileInfo(path).lastModified() >= QFileInfo(source).lastModified())
        return path;
    const QString copy = benchdata::copyOf(source, QStringLiteral("form-decade.cds.part"));
    {
        TrackStore s(copy);
        ZoneSet set;
        set.validFrom = QDate(2015, 1, 1);
        set.method = ZoneMethod::HrReserve;
        set.maxBpm = 190;
        set.restBpm = 55;
        set.bounds = {123, 136, 150, 163, 177, 190};
        s.putZoneSet(set);
    }
    QFile::remove(path);
    if (!QFile::rename(copy, path))
        throw std::runtime_error("cannot finish the benchmark file");
    return path;
}

void useOwnState()
{
    qputenv("MORVIKA_STATE_DIR", QFile::encodeName(QDir(benchdata::cacheDir()).filePath("state")));
}

void LoadAgainstRuns(benchmark::State &state)
{
    useOwnState();
    const QString path = decade();
    std::vector<double> runs, load;
    for (auto _ : state) {
        const bool loadFirst = runs.size() % 2;
        for (int k = 0; k < 2; ++k) {
            const bool isLoad = (k == 0) == loadFirst;
            QStringList args{MORVIKA_CLI_PATH, "--db", path};
            if (isLoad)
                args << "load"
                     << "--from"
                     << "2015-03-01"
                     << "--to"
                     << "2025-03-01";
            else
                args << "runs";
            const auto r = benchdata::runChild(args);
            if (r.exitCode != 0)
                state.SkipWithError("morvika-cli failed");
            (isLoad ? load : runs).push_back(r.seconds);
        }
        state.SetIterationTime(runs.back() + load.back());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["runs_ms"] = median(runs) * 1e3;
    state.counters["load_ms"] = median(load) * 1e3;
    state.counters["ratio"] = median(runs) > 0 ? median(load) / median(runs) : 0;
}

void Days(benchmark::State &state)
{
    useOwnState();
    const TrackStore store(decade(), TrackStore::Mode::ReadOnly);
    const std::vector<training::RunFigures> figures = training::allRunFigures(store);
    const std::vector<ZoneSet> sets = store.zoneSets();
    for (auto _ : state)
        benchmark::DoNotOptimize(form::days(figures, sets, QDate(2015, 3, 1), QDate(2025, 3, 1)));
}

void Predict(benchmark::State &state)
{
    useOwnState();
    const TrackStore store(decade(), TrackStore::Mode::ReadOnly);
    const std::vector<training::RunFigures> figures = training::allRunFigures(store);
    for (auto _ : state)
        benchmark::DoNotOptimize(form::predict(figures, QDate(2025, 3, 1)));
}

} // namespace

BENCHMARK(LoadAgainstRuns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(Days)->Unit(benchmark::kMillisecond);
BENCHMARK(Predict)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return benchdata::runPlain(argc, argv);
}
