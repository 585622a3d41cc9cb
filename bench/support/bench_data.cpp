/*
 * Makes the input files and points the benchmarks work on and runs other programs under
 * measurement. Points are computed from the arguments alone, with no random source, so a rebuilt
 * file holds the same runs. Long histories are built once in the cache folder and found again by
 * name, while working copies and empty files are made afresh on each call. A child process is
 * timed from just before its start until it has been waited for.
 */
#include "support/bench_data.h"

#include "runs/training.h"
#include "store/track_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace benchdata
{

QString cacheDir()
{
    QString d = qEnvironmentVariable("MORVIKA_BENCH_DIR", QStringLiteral("/tmp/morvika-bench"));
    QDir().mkpath(d);
    return d;
}

std::vector<TrackPoint> runPoints(qint32 firstId, qint32 run, int count, QDate date)
{
    std::vector<TrackPoint> pts;
    pts.reserve(count);
    double lat = 49.19 + (run % 17) * 0.003, lon = 16.60 + (run % 13) * 0.004, alt = 250 + run % 50;
    double heading = (run % 360) * 0.0174533;
    QTime t(6 + run % 12, (run * 7) % 60);
    for (int i = 0; i < count; ++i) {
        TrackPoint p;
        p.id = firstId + i;
        p.run = run;
        p.date = date;
        p.time = t.addSecs(i * 3);
        heading += std::sin(i * 0.05 + run) * 0.08;
        const double speed = 11.0 + 3.0 * std::sin(i * 0.013 + run);
        // Points are three seconds apart: at 11 km/h one step is 11 * 3 / 3600, about 0.0092 km.
        const double km = speed * 3.0 / 3600.0;
        lat += km / 111.2 * std::cos(heading);
        lon += km / (111.2 * std::cos(lat * 0.0174533)) * std::sin(heading);
        alt += std::sin(i * 0.02 + run) * 0.4;
        // Only the stored values are rounded; lat, lon and alt run on unrounded, so rounding
        // errors do not add up along the route.
        p.lat = std::nearbyint(lat * 1e7) / 1e7;
        p.lon = std::nearbyint(lon * 1e7) / 1e7;
        p.alt = std::nearbyint(alt * 10) / 10;
        p.speed = speed;
        p.hr = 120 + (i / 7 + run) % 60;
        pts.push_back(p);
    }
    return pts;
}

QString historyFile(int runs, int points, bool figures)
{
    // The format version and, if kept, the figures version are part of the name, so a change of
    // either builds a new file instead of reusing an old one.
    const QString path =
        QDir(cacheDir())
            .filePath(
                QStringLiteral("history%4-v%1-%2x%3.cds")
                    .arg(TrackStore::kFormatVersion)
                    .arg(runs)
                    .arg(points)
                    .arg(figures ? QStringLiteral("-figures%1").arg(training::figuresVersion()) : QString()));
    if (QFileInfo::exists(path))
        return path;
    // Built under another name and renamed when complete, so an interrupted build is not taken for
    // a finished file.
    const QString tmp = path + QStringLiteral(".part");
    QFile::remove(tmp);
    {
        TrackStore store(tmp);
        if (figures)
            training::keepFigures(store);
        // Whole division: 1,000,000 points in 303 runs give 3,300 each, 999,900 in all.
        const int perRun = points / runs;
        std::vector<TrackPoint> batch;
        qint32 id = 1;
        QDate date(2015, 3, 1);
        for (int r = 1; r <= runs; ++r) {
            auto pts = runPoints(id, r, perRun, date.addDays(r));
            id += perRun;
            batch.insert(batch.end(), pts.begin(), pts.end());
            // With 500 points a run, 100 runs go into one append; the last run flushes whatever is
            // left.
            if (batch.size() >= 50000 || r == runs) {
                store.appendPoints(batch);
                batch.clear();
            }
        }
    }
    if (!QFile::rename(tmp, path))
        throw std::runtime_error("cannot finish the benchmark file");
    return path;
}

QString copyOf(const QString &source, const QString &name)
{
    const QString path = QDir(cacheDir()).filePath(name);
    // QFile::copy does not overwrite an existing file.
    QFile::remove(path);
    if (!QFile::copy(source, path))
        throw std::runtime_error("cannot copy the benchmark file");
    // Flush the copy now, or the first timed commit pays for writing it.
    int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return path;
}

QString emptyFile(const QString &name)
{
    const QString path = QDir(cacheDir()).filePath(name);
    QFile::remove(path);
    {
        TrackStore s(path);
    }
    return path;
}

ChildRun runChild(const QStringList &argv, bool discardOutput)
{
    std::vector<QByteArray> storage;
    std::vector<char *> args;
    for (const QString &a : argv)
        storage.push_back(QFile::encodeName(a));
    // These pointers lead into storage, which must stay unchanged until the child is started.
    for (auto &s : storage)
        args.push_back(s.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (discardOutput)
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    ChildRun r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // Searches PATH, so a bare "cp" works too.
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0)
        throw std::runtime_error("cannot start child");
    int status = 0;
    struct rusage ru {
    };
    // Gives the usage of this child, not a sum or peak over earlier ones.
    wait4(pid, &status, 0, &ru);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.maxRssKiB = ru.ru_maxrss;
    r.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    // A child ended by a signal gives -1, which no normal exit does.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&fa);
    return r;
}

} // namespace benchdata
