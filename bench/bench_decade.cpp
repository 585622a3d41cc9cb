// A decade of one-second data: 10,000,000 points in 3,030 runs of 3,300
// (MORVIKA_BENCH_POINTS to choose another size), made once in the cache
// folder and kept. Each command runs as a program of its own (morvika-cli).
// The writes against the same on a file of one run ("/history" against
// "/empty"):
// - CommentSameDay: `comment` a second time the same day;
// - ImportFit: `import` of a 3,600-point FIT after the day's backup;
// - FirstWriteOfDay: `comment` with the day's backup still to make, against
//   CopyReflink, `cp --reflink=auto` of the same file.
// The readers at 10M against the 1M history of the other benchmarks
// (2,000 runs of 500 points; "/10M" against "/1M"): `runs`, `totals`,
// `bests`, the window's start and "Přehled tréninku" opened and filled.
//   build/bin/bench_decade --benchmark_color=false
#include "app/main_window.h"
#include "app/training_overview_dialog.h"
#include "fit_builder.h"
#include "runs/run_grid_model.h"
#include "runs/training.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace
{

constexpr int kRunPoints = 3300;

int decadePoints()
{
    const int n = qEnvironmentVariableIntValue("MORVIKA_BENCH_POINTS");
    return n > 0 ? n : 10000000;
}

// The long history as the program leaves it: every run's figures kept.
QString decadeFile()
{
    return benchdata::historyFile(std::max(1, decadePoints() / kRunPoints), decadePoints(), true);
}

QString yearFile()
{
    return benchdata::historyFile(2000, 1000000, true);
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

benchdata::ChildRun cli(const QString &path, const QStringList &args)
{
    QStringList argv = {QStringLiteral(MORVIKA_CLI_PATH), QStringLiteral("--db"), path};
    return benchdata::runChild(argv << args);
}

// A working copy, written once by the program so that the day's full check
// and backup are behind it: the long history, or a file of one run.
QString writtenCopy(bool history, const QString &tag)
{
    useOwnState();
    const QString source = history ? decadeFile() : benchdata::historyFile(1, kRunPoints);
    const QString path = benchdata::copyOf(source, tag + (history ? "-history.cds" : "-empty.cds"));
    removeBackups(path);
    cli(path, {"comment", "1", "první"});
    return path;
}

void CommentSameDay(benchmark::State &state, bool history)
{
    const QString path = writtenCopy(history, "comment");
    int i = 0;
    for (auto _ : state) {
        const auto r = cli(path, {"comment", "1", QString::number(++i)});
        if (r.exitCode != 0)
            state.SkipWithError("comment failed");
        state.SetIterationTime(r.seconds);
    }
}

// An hour at one point a second, a day after the one before, so that no
// import is skipped as one already stored.
QString fitOfDay(int day)
{
    importtest::FitBuilder fit;
    importtest::activityStart(fit);
    const qint64 t0 = importtest::fitTime(2026, 1, 1, 7, 0, 0) + qint64(day) * 86400;
    for (int i = 0; i < 3600; ++i)
        importtest::record(fit, t0 + i, 49.2 + i * 3e-5, 16.6 + i * 2e-5, 300 + (i % 50) * 0.2, 120 + i % 60,
                           3.0 + (i % 500) * 0.001);
    const QString path = QDir(benchdata::cacheDir()).filePath(QStringLiteral("day-%1.fit").arg(day));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(fit.file()) != fit.file().size())
        throw std::runtime_error("cannot write the FIT file");
    return path;
}

void ImportFit(benchmark::State &state, bool history)
{
    const QString path = writtenCopy(history, "import");
    int day = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString fit = fitOfDay(++day);
        state.ResumeTiming();
        const auto r = cli(path, {"import", fit});
        if (r.exitCode != 0)
            state.SkipWithError("import failed");
        state.SetIterationTime(r.seconds);
        QFile::remove(fit);
    }
}

void FirstWriteOfDay(benchmark::State &state)
{
    const QString path = writtenCopy(true, "first");
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        removeBackups(path); // the day's backup is due again
        state.ResumeTiming();
        const auto r = cli(path, {"comment", "1", QString::number(++i)});
        if (r.exitCode != 0 || !QFileInfo::exists(path + ".bak"))
            state.SkipWithError("no backup");
        state.SetIterationTime(r.seconds);
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void CopyReflink(benchmark::State &state)
{
    const QString path = writtenCopy(true, "first");
    const QString copy = path + ".cp";
    for (auto _ : state) {
        QFile::remove(copy);
        const auto r = benchdata::runChild({"cp", "--reflink=auto", path, copy});
        state.SetIterationTime(r.seconds);
    }
    QFile::remove(copy);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

QString readerFile(bool decade)
{
    return decade ? decadeFile() : yearFile();
}

void Command(benchmark::State &state, bool decade, const QStringList &args)
{
    const QString path = readerFile(decade);
    for (auto _ : state) {
        const auto r = cli(path, args);
        if (r.exitCode != 0)
            state.SkipWithError("morvika-cli failed");
        state.SetIterationTime(r.seconds);
    }
}

// From the constructor to the first painted frame.
void WindowStart(benchmark::State &state, bool decade)
{
    ScriptedMessenger messenger;
    MainWindow::Options o;
    o.dbPath = readerFile(decade);
    o.iniPath = QDir(benchdata::cacheDir()).filePath("setting.ini");
    o.messenger = &messenger;
    for (auto _ : state) {
        MainWindow w(o);
        w.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.gridModel().rowCount());
    }
}

// "Přehled tréninku" as the window opens it: every run's figures read, the
// tables and chart built and painted.
void Overview(benchmark::State &state, bool decade)
{
    const TrackStore store(readerFile(decade), TrackStore::Mode::ReadOnly);
    const QLocale locale(QLocale::Czech, QLocale::CzechRepublic);
    for (auto _ : state) {
        TrainingOverviewDialog d(training::allRunFigures(store), QDate(2026, 6, 1), locale, nullptr,
                                 store.zoneSets());
        d.show();
        d.repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(d.totalsTable()->rowCount());
    }
}

} // namespace

#define MORVIKA_PAIR(fn, n)                                                                                  \
    BENCHMARK_CAPTURE(fn, empty, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(n);      \
    BENCHMARK_CAPTURE(fn, history, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(n)
MORVIKA_PAIR(CommentSameDay, 5);
MORVIKA_PAIR(ImportFit, 10);
BENCHMARK(CopyReflink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FirstWriteOfDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

#define MORVIKA_READER(name, ...)                                                                            \
    BENCHMARK_CAPTURE(Command, name##_1M, false, QStringList{__VA_ARGS__})                                   \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(5);                                                                                     \
    BENCHMARK_CAPTURE(Command, name##_10M, true, QStringList{__VA_ARGS__})                                   \
        ->UseManualTime()                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(5)
MORVIKA_READER(runs, "runs");
MORVIKA_READER(totals, "totals");
MORVIKA_READER(bests, "bests");
BENCHMARK_CAPTURE(WindowStart, 1M, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(WindowStart, 10M, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Overview, 1M, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(Overview, 10M, true)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return benchdata::runWithRatios(argc, argv);
}
