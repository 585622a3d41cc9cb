#pragma once
// Large track point files for the benchmarks, made through the store's own
// code and kept between runs in a cache folder.
#include "store/track_point.h"

#include <QString>
#include <vector>

namespace benchdata
{

// The folder the benchmark files live in ($MORVIKA_BENCH_DIR or
// /tmp/morvika-bench).
QString cacheDir();

// Realistic points of one run: a few seconds apart, a smooth path near Brno.
std::vector<TrackPoint> runPoints(qint32 firstId, qint32 run, int count, QDate date);

// A file of `points` track points in `runs` runs (created once, then reused);
// with `figures`, written as the program writes it, with every run's
// figures for the training overview kept beside its summary.
QString historyFile(int runs, int points, bool figures = false);

// A fresh copy of a file, so a benchmark can write without spoiling the cache.
QString copyOf(const QString &source, const QString &name);

// An empty track point file at a fresh path.
QString emptyFile(const QString &name);

// Peak resident memory (KiB) and wall time (s) of a child process.
struct ChildRun {
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the child
    long maxRssKiB = 0;
    int exitCode = -1;
};
ChildRun runChild(const QStringList &argv, bool discardOutput = true);

} // namespace benchdata
