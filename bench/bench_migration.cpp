// The move of a long history (1,000,000 points in 2,000 runs) from format 1
// to the current one at its first write, beside the daily backup of the same
// file: the migration's copy of the old file is a plain byte copy, and the
// change gives every point its offset from UTC and every run its summary
// again, a pass over the points.
//   build/bin/bench_migration --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true --benchmark_color=false
#include "store/track_store.h"
#include "support/bench_data.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace
{

constexpr int kRuns = 2000;
constexpr int kPoints = 1000000;

void rawExec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_close(db);
}

// The history as format 1 wrote it: format 2 added the zone_sets table and
// the runs' figures column, format 3 the points' offsets and a field of the
// summary.
QString formatOneFile()
{
    const QString path =
        QDir(benchdata::cacheDir())
            .filePath(QStringLiteral("history-as-format1-from-v%1.cds").arg(TrackStore::kFormatVersion));
    if (!QFile::exists(path)) {
        const QString tmp =
            benchdata::copyOf(benchdata::historyFile(kRuns, kPoints), QStringLiteral("f1.tmp"));
        rawExec(tmp, "DROP TABLE IF EXISTS zone_sets; ALTER TABLE runs DROP COLUMN figures; ALTER TABLE "
                     "track_points DROP COLUMN utc_offset; UPDATE runs SET summary = substr(summary, 1, 88); "
                     "PRAGMA user_version = 1; VACUUM");
        QFile::rename(tmp, path);
    }
    return path;
}

ZoneSet oneSet()
{
    ZoneSet z;
    z.validFrom = QDate(2024, 1, 1);
    z.method = ZoneMethod::Custom;
    z.bounds = {100, 110, 120, 130, 140, 150};
    return z;
}

// A fresh copy of `source` whose daily backup is due (`backupDue`) or was
// made today, with no migration copy yet.
QString prepare(const QString &source, bool backupDue)
{
    const QString path = benchdata::copyOf(source, QStringLiteral("migrate.cds"));
    QFile::remove(path + QStringLiteral(".v1.bak"));
    QFile::remove(path + QStringLiteral(".bak"));
    // Only a backup of ours made today counts as made: a copy of the file.
    if (!backupDue)
        QFile::copy(source, path + QStringLiteral(".bak"));
    return path;
}

// From the first write's start to its end: the copy behy.cds.v1.bak and the
// transaction that adds the zone table, the figures column and the offsets
// (the check before the first write and the daily backup are left out: they
// are measured on their own).
void Migrate(benchmark::State &state)
{
    const QString source = formatOneFile();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = prepare(source, false);
        state.ResumeTiming();
        TrackStore s(path);
        s.acceptCheck({true, {}});
        s.putZoneSet(oneSet());
        if (s.formatVersion() != TrackStore::kFormatVersion)
            state.SkipWithError("not migrated");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(source).size());
}

// The daily backup of the same history, already in the current format, made
// by the same first write.
void DailyBackup(benchmark::State &state)
{
    // A copy of its own in the current format, made once from the one of
    // format 1.
    const QString source =
        QDir(benchdata::cacheDir())
            .filePath(QStringLiteral("history-migrated-to-v%1.cds").arg(TrackStore::kFormatVersion));
    if (!QFile::exists(source)) {
        const QString tmp = benchdata::copyOf(formatOneFile(), QStringLiteral("f2.tmp"));
        {
            TrackStore s(tmp);
            s.acceptCheck({true, {}});
            s.putZoneSet(oneSet());
        }
        QFile::remove(tmp + QStringLiteral(".v1.bak"));
        QFile::remove(tmp + QStringLiteral(".bak"));
        QFile::rename(tmp, source);
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = prepare(source, true);
        state.ResumeTiming();
        TrackStore s(path);
        s.acceptCheck({true, {}});
        s.putZoneSet(oneSet());
        if (!QFileInfo::exists(path + QStringLiteral(".bak")))
            state.SkipWithError("no backup");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(source).size());
}

} // namespace

BENCHMARK(Migrate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(DailyBackup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
