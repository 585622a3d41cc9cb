// One long track against many short ones: `morvika-cli import` of a GPX of
// one track of 640,000 points and of a GPX of 32 tracks of 20,000 points,
// each into an empty file, timed as a child with its peak memory. The long
// track should take about the time of the short ones (the same points) and
// no more memory than the points the store measures at once. The GPX files
// are our own export, made once and kept in the benchmark folder.
//   build/bin/bench_long_track --benchmark_color=false
#include "formats/track_format.h"
#include "store/track_store.h"
#include "support/bench_data.h"
#include "support/ratio_main.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace
{

constexpr int kTotalPoints = 640000;

// `tracks` runs of kTotalPoints / tracks points, one second apart as a watch
// records them, exported as one GPX file.
QString tracksGpx(int tracks)
{
    const int perTrack = kTotalPoints / tracks;
    const QString base =
        QDir(benchdata::cacheDir()).filePath(QStringLiteral("tracks-%1x%2").arg(tracks).arg(perTrack));
    const QString gpx = base + QStringLiteral(".gpx");
    if (QFileInfo::exists(gpx))
        return gpx;
    const QString db = base + QStringLiteral(".cds");
    QFile::remove(db);
    {
        TrackStore store(db);
        qint32 id = 1;
        QList<qint32> runs;
        for (qint32 run = 1; run <= tracks; ++run) {
            std::vector<TrackPoint> points = benchdata::runPoints(id, run, perTrack, QDate(2024, 5, 1));
            // runPoints keeps to one day; a track of days runs past midnight.
            const QDateTime start(QDate(2024, 5, 1).addDays(run * 8), QTime(6, 0));
            for (int i = 0; i < perTrack; ++i) {
                const QDateTime at = start.addSecs(i);
                points[size_t(i)].date = at.date();
                points[size_t(i)].time = at.time();
                points[size_t(i)].utcOffsetS = 7200;
            }
            store.appendPoints(points);
            id += perTrack;
            runs.append(run);
        }
        exportRunsToFile(store, runs, *trackFormatNamed(QStringLiteral("gpx")),
                         gpx + QStringLiteral(".part"));
    }
    QFile::remove(db);
    QFile::remove(db + QStringLiteral(".bak")); // its daily copy
    if (!QFile::rename(gpx + QStringLiteral(".part"), gpx))
        throw std::runtime_error("cannot finish the benchmark file");
    return gpx;
}

void importTracks(benchmark::State &state)
{
    const QString gpx = tracksGpx(int(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        const QString db = benchdata::emptyFile(QStringLiteral("import-tracks.cds"));
        const auto r = benchdata::runChild(
            {QStringLiteral(MORVIKA_CLI_PATH), QStringLiteral("--db"), db, QStringLiteral("import"), gpx});
        if (r.exitCode != 0) {
            state.SkipWithError("morvika-cli import failed");
            break;
        }
        state.SetIterationTime(r.seconds);
        state.counters["cpu_s"] = r.cpuSeconds;
        peak = std::max(peak, double(r.maxRssKiB));
    }
    state.counters["file_MB"] = double(QFileInfo(gpx).size()) / 1e6;
    state.counters["peak_rss_MiB"] = peak / 1024.0;
}

} // namespace

BENCHMARK(importTracks)
    ->Name("Import/tracks")
    ->Arg(32)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char **argv)
{
    return benchdata::runPlain(argc, argv);
}
