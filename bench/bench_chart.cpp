// The comparison chart with ten ticked runs of 100,000 points each
// (1,000,000 in all) against one run of 600 points: from drawGraph to the
// first painted frame, the repaint after a zoom and after a resize, against
// time and against distance; and morvika-cli chart -o of the same runs as PNG.
//   QT_QPA_PLATFORM=offscreen build/bin/bench_chart --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true --benchmark_color=false
#include "app/chart_view.h"
#include "app/chart_window.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace
{

// Runs of one point a second; a run of 100,000 points lasts 28 hours and
// passes midnight, as a multi-day logging would. Made once, then reused.
QString fileFor(bool large)
{
    const int runs = large ? 10 : 1, perRun = large ? 100000 : 600;
    const QString path =
        QDir(benchdata::cacheDir()).filePath(QStringLiteral("chart-%1x%2.cds").arg(runs).arg(perRun));
    if (QFileInfo::exists(path))
        return path;
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    {
        TrackStore store(part);
        qint32 id = 0;
        for (qint32 run = 1; run <= runs; ++run) {
            std::vector<TrackPoint> pts = benchdata::runPoints(id + 1, run, perRun, QDate(2024, 5, run));
            const QDateTime start(QDate(2024, 5, run), QTime(7, 0));
            for (int i = 0; i < perRun; ++i) {
                const QDateTime t = start.addSecs(i);
                pts[size_t(i)].date = t.date();
                pts[size_t(i)].time = t.time();
                // GPS speed is noisy from second to second: many extremes
                // share a pixel column.
                pts[size_t(i)].speed += ((i * 7919) % 13 - 6) * 0.3;
            }
            id += perRun;
            store.appendPoints(pts);
        }
    }
    QFile::rename(part, path);
    return path;
}

std::vector<qint32> allRuns(const TrackStore &store)
{
    std::vector<qint32> l;
    for (const RunSummary &r : store.runs())
        l.push_back(r.run);
    return l;
}

// Paints what is pending now, as the next frame on screen would.
void paintNow(ChartWindow &f)
{
    QApplication::processEvents();
    f.chart()->repaint();
}

void DrawToFirstFrame(benchmark::State &state, bool large, ChartAxisX axis)
{
    TrackStore store(fileFor(large));
    const std::vector<qint32> runs = allRuns(store);
    ChartWindow f;
    f.axisBox()->setCurrentIndex(int(axis));
    f.show();
    qint64 points = 0;
    for (auto _ : state) {
        f.drawGraph([&](ChartQuantity q, ChartAxisX a) { return buildChartSeries(store, runs, q, a); });
        paintNow(f);
        points = 0;
        for (const auto &s : f.chart()->seriesData())
            points += qint64(s.x.size());
    }
    state.counters["points"] = double(points);
    qint64 drawn = 0;
    for (size_t i = 0; i < f.chart()->seriesData().size(); ++i)
        drawn += qint64(f.chart()->drawing().drawnPoints(i, QSizeF(f.chart()->size())).size());
    state.counters["line_points"] = double(drawn);
}

// The window shown with every run of the file drawn on that axis, painted.
void showAllRuns(ChartWindow &f, TrackStore &store, ChartAxisX axis)
{
    const std::vector<qint32> runs = allRuns(store);
    f.axisBox()->setCurrentIndex(int(axis));
    f.show();
    f.drawGraph([&](ChartQuantity q, ChartAxisX a) { return buildChartSeries(store, runs, q, a); });
    paintNow(f);
}

void ZoomRepaint(benchmark::State &state, bool large, ChartAxisX axis)
{
    TrackStore store(fileFor(large));
    ChartWindow f;
    showAllRuns(f, store, axis);
    ChartView *v = f.chart();
    const QRectF whole = v->wholeRange();
    // A third of the time and the upper half of the speeds, then back.
    const QRectF zoomed(whole.left() + whole.width() / 3, whole.center().y(), whole.width() / 3,
                        whole.height() / 2);
    bool in = false;
    for (auto _ : state) {
        in = !in;
        v->showRange(in ? zoomed : whole, false);
        paintNow(f);
    }
}

// The window dragged between its opening size and a large one: every frame
// thins all the points again for the new width and paints them; its time is
// held against the first frame's.
void ResizeRepaint(benchmark::State &state, bool large, ChartAxisX axis)
{
    TrackStore store(fileFor(large));
    ChartWindow f;
    showAllRuns(f, store, axis);
    const QSize small = f.size(), big(1500, 950);
    bool grown = false;
    for (auto _ : state) {
        grown = !grown;
        f.resize(grown ? big : small);
        paintNow(f);
    }
    state.counters["width"] = f.chart()->width();
}

// The parts of the first frame: reading the points, and thinning them for a
// chart 866 pixels wide.
void ReadSeries(benchmark::State &state, bool large)
{
    TrackStore store(fileFor(large));
    const std::vector<qint32> runs = allRuns(store);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildChartSeries(store, runs, ChartQuantity::Speed, ChartAxisX::Time));
}

void ThinSeries(benchmark::State &state, bool large)
{
    TrackStore store(fileFor(large));
    const auto series = buildChartSeries(store, allRuns(store), ChartQuantity::Speed, ChartAxisX::Time);
    const SeriesBounds b = boundsOf(series);
    for (auto _ : state)
        for (const ChartSeries &s : series)
            benchmark::DoNotOptimize(thinForDisplay(s.x, s.y, b.minX, b.maxX, 866));
}

// The whole command, as a user runs it: start, read, draw, write the PNG.
void CliChartPng(benchmark::State &state, bool large)
{
    const QString db = fileFor(large);
    QStringList args = {QStringLiteral("--db"), db, QStringLiteral("chart")};
    TrackStore store(db, TrackStore::Mode::ReadOnly);
    const std::vector<qint32> runs = allRuns(store);
    for (qint32 run : runs)
        args << QString::number(run);
    const QString out = QDir(benchdata::cacheDir()).filePath(QStringLiteral("chart-bench.png"));
    args << QStringLiteral("--x") << QStringLiteral("distance") << QStringLiteral("-o") << out;
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral(MORVIKA_CLI_PATH), args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError(p.readAllStandardError().constData());
            break;
        }
    }
    state.counters["bytes"] = double(QFileInfo(out).size());
}

} // namespace

BENCHMARK_CAPTURE(ReadSeries, small, false)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(ReadSeries, large, true)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(ThinSeries, small, false)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(ThinSeries, large, true)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(DrawToFirstFrame, small, false, ChartAxisX::Time)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(DrawToFirstFrame, large, true, ChartAxisX::Time)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(DrawToFirstFrame, small_distance, false, ChartAxisX::Distance)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(DrawToFirstFrame, large_distance, true, ChartAxisX::Distance)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(ZoomRepaint, small, false, ChartAxisX::Time)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(ZoomRepaint, large, true, ChartAxisX::Time)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(ZoomRepaint, large_distance, true, ChartAxisX::Distance)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(ResizeRepaint, large, true, ChartAxisX::Time)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(ResizeRepaint, large_distance, true, ChartAxisX::Distance)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(CliChartPng, small, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(CliChartPng, large, true)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return benchdata::runWithRatios(argc, argv);
}
