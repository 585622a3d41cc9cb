// What today's watches record beside the points: cadence, power and
// temperature, laps, and the memory of files imported before. Each lives in
// a table of its own, so a file or a run without them costs nothing, and the
// point table and its meaning stay as they were.
#include "store/sqlite_statement.h"
#include "store/track_store.h"

#include <QDateTime>
#include <algorithm>
#include <limits>
#include <stdexcept>

using namespace storesql;

namespace
{

void bindValue(Stmt &s, int i, double v)
{
    if (std::isnan(v))
        s.bindNull(i);
    else
        s.bind(i, v);
}

double readValue(const Stmt &s, int c)
{
    return s.isNull(c) ? kNoValue : s.dbl(c);
}

QByteArray runList(const std::vector<qint32> &runs)
{
    QByteArray out;
    for (qint32 r : runs)
        out += (out.isEmpty() ? "" : " ") + QByteArray::number(r);
    return out;
}

} // namespace

void TrackStore::createWatchTables()
{
    // Keyed by the point's ID: an edit that moves points between runs
    // moves their extras with them at no cost.
    exec("CREATE TABLE point_extras ("
         " ID INTEGER PRIMARY KEY,"
         " kadence REAL,"
         " vykon REAL,"
         " teplota REAL)");
    // start_ms: the instant the lap began (ms on the points' instant scale);
    // trigger: why it ended (0 unknown, 1 manual, 2 distance, 3 time,
    // 4 position, 5 end of the recording, 6 heart rate).
    exec("CREATE TABLE laps ("
         " lap INTEGER PRIMARY KEY,"
         " ID_beh INTEGER NOT NULL,"
         " start_ms INTEGER NOT NULL,"
         " duration_ms INTEGER NOT NULL,"
         " distance_m REAL,"
         " trigger INTEGER NOT NULL DEFAULT 0)");
    exec("CREATE INDEX laps_beh ON laps (ID_beh, start_ms)");
    // The laps an edit moved to another run, and the run they were in.
    exec("CREATE TABLE edit_laps ("
         " edit INTEGER NOT NULL,"
         " lap INTEGER NOT NULL,"
         " ID_beh INTEGER NOT NULL,"
         " PRIMARY KEY (edit, lap)) WITHOUT ROWID");
    // hash: SHA-256 of the file's bytes; runs: the runs it gave or matched,
    // separated by spaces.
    exec("CREATE TABLE imported_files ("
         " hash BLOB PRIMARY KEY,"
         " size INTEGER NOT NULL,"
         " imported_ms INTEGER NOT NULL,"
         " runs TEXT NOT NULL DEFAULT '') WITHOUT ROWID");
}

void TrackStore::putPointExtras(std::span<const PointExtras> extras)
{
    if (extras.empty())
        return;
    beforeWrite();
    Transaction tx(m_db, m_path);
    {
        Stmt put(m_db, "INSERT OR REPLACE INTO point_extras (ID, kadence, vykon, teplota) VALUES (?,?,?,?)",
                 m_path);
        qint64 lowest = std::numeric_limits<qint64>::max(), highest = std::numeric_limits<qint64>::min();
        for (const PointExtras &e : extras) {
            if (e.empty())
                continue;
            lowest = std::min<qint64>(lowest, e.id);
            highest = std::max<qint64>(highest, e.id);
            put.bind(1, qint64(e.id));
            bindValue(put, 2, e.cadence);
            bindValue(put, 3, e.power);
            bindValue(put, 4, e.temperature);
            put.run();
        }
        // One look along the stretch instead of one per point: extras of a
        // point that does not exist would stay behind for good.
        Stmt orphans(m_db,
                     "SELECT 1 FROM point_extras e WHERE e.ID BETWEEN ? AND ? AND NOT EXISTS (SELECT 1 FROM"
                     " track_points p WHERE p.ID = e.ID) LIMIT 1",
                     m_path);
        orphans.bind(1, lowest).bind(2, highest);
        if (lowest <= highest && orphans.step())
            throw std::invalid_argument("putPointExtras: no point with that ID");
    }
    tx.commit();
    noteOwnCommit();
}

std::vector<PointExtras> TrackStore::pointExtras(qint32 run) const
{
    std::vector<PointExtras> out;
    forEachPointWithExtras(run, [&](const TrackPoint &, const PointExtras *e) {
        if (e)
            out.push_back(*e);
    });
    return out;
}

bool TrackStore::hasPointExtras(qint32 run) const
{
    if (!m_db || m_version < 7)
        return false;
    const RunRange range = runRange(run);
    if (range.last < range.first)
        return false;
    // Along the extras in the run's stretch of numbers: a run without any
    // finds an empty stretch at once, whatever its length.
    Stmt s(m_db,
           "SELECT 1 FROM point_extras e JOIN track_points p ON p.ID = e.ID"
           " WHERE e.ID BETWEEN ?2 AND ?3 AND p.ID_beh = ?1 LIMIT 1",
           m_path);
    s.bind(1, qint64(run)).bind(2, range.first).bind(3, range.last);
    return s.step();
}

void TrackStore::forEachPointWithExtras(
    qint32 run, const std::function<void(const TrackPoint &, const PointExtras *)> &fn) const
{
    if (!m_db)
        return;
    if (m_version < 7) {
        forEachPoint(run, [&](const TrackPoint &p) { fn(p, nullptr); });
        return;
    }
    const RunRange range = runRange(run);
    // The extras of the run's stretch of numbers, walked beside its points:
    // both rise in ID, and extras of other runs' points in between are
    // passed by.
    Stmt extras(m_db,
                "SELECT ID, kadence, vykon, teplota FROM point_extras WHERE ID BETWEEN ? AND ? ORDER BY ID",
                m_path);
    extras.bind(1, range.first).bind(2, range.last);
    bool more = extras.step();
    PointExtras e;
    forEachPoint(run, [&](const TrackPoint &p) {
        while (more && extras.i64(0) < p.id)
            more = extras.step();
        if (more && extras.i64(0) == p.id) {
            e.id = p.id;
            e.cadence = readValue(extras, 1);
            e.power = readValue(extras, 2);
            e.temperature = readValue(extras, 3);
            fn(p, &e);
        } else {
            fn(p, nullptr);
        }
    });
}

void TrackStore::putLaps(qint32 run, std::span<const Lap> laps)
{
    if (laps.empty())
        return;
    beforeWrite();
    Transaction tx(m_db, m_path);
    {
        Stmt put(m_db,
                 "INSERT INTO laps (ID_beh, start_ms, duration_ms, distance_m, trigger) VALUES (?,?,?,?,?)",
                 m_path);
        for (const Lap &l : laps) {
            put.bind(1, qint64(run)).bind(2, l.startMs).bind(3, l.durationMs);
            bindValue(put, 4, l.distanceM);
            put.bind(5, qint64(int(l.trigger)));
            put.run();
        }
    }
    tx.commit();
    noteOwnCommit();
}

std::vector<Lap> TrackStore::laps(qint32 run) const
{
    std::vector<Lap> out;
    if (!m_db || m_version < 7)
        return out;
    Stmt s(
        m_db,
        "SELECT start_ms, duration_ms, distance_m, trigger FROM laps WHERE ID_beh = ? ORDER BY start_ms, lap",
        m_path);
    s.bind(1, qint64(run));
    while (s.step()) {
        Lap l;
        l.startMs = s.i64(0);
        l.durationMs = s.i64(1);
        l.distanceM = readValue(s, 2);
        l.trigger = lapTriggerFromStored(s.i64(3));
        out.push_back(l);
    }
    return out;
}

void TrackStore::moveLaps(qint64 edit, qint32 from, qint32 to, std::optional<qint64> fromInstantMs)
{
    // A lap goes with the part of the run it starts in.
    Stmt note(m_db,
              "INSERT OR IGNORE INTO edit_laps SELECT ?1, lap, ID_beh FROM laps WHERE ID_beh = ?2 AND "
              "start_ms >= ?3",
              m_path);
    note.bind(1, edit)
        .bind(2, qint64(from))
        .bind(3, fromInstantMs.value_or(std::numeric_limits<qint64>::min()));
    note.run();
    Stmt move(m_db, "UPDATE laps SET ID_beh = ?1 WHERE ID_beh = ?2 AND start_ms >= ?3", m_path);
    move.bind(1, qint64(to))
        .bind(2, qint64(from))
        .bind(3, fromInstantMs.value_or(std::numeric_limits<qint64>::min()));
    move.run();
}

void TrackStore::copyExtras(qint64 oldId, qint64 newId)
{
    Stmt copy(m_db,
              "INSERT OR REPLACE INTO point_extras SELECT ?2, kadence, vykon, teplota FROM point_extras "
              "WHERE ID = ?1",
              m_path);
    copy.bind(1, oldId).bind(2, newId);
    copy.run();
}

bool TrackStore::knowsFile(const QByteArray &hash) const
{
    if (!m_db || m_version < 7)
        return false;
    Stmt s(m_db, "SELECT 1 FROM imported_files WHERE hash = ?", m_path);
    s.bindBlob(1, hash);
    return s.step();
}

std::set<QByteArray> TrackStore::knownFiles() const
{
    std::set<QByteArray> out;
    if (!m_db || m_version < 7)
        return out;
    Stmt s(m_db, "SELECT hash FROM imported_files", m_path);
    while (s.step())
        out.insert(s.bytes(0).toByteArray());
    return out;
}

void TrackStore::rememberFile(const QByteArray &hash, qint64 size, const std::vector<qint32> &runs)
{
    beforeWrite();
    Transaction tx(m_db, m_path);
    {
        Stmt s(m_db, "INSERT OR REPLACE INTO imported_files (hash, size, imported_ms, runs) VALUES (?,?,?,?)",
               m_path);
        s.bindBlob(1, hash).bind(2, size).bind(3, m_now ? m_now() : QDateTime::currentMSecsSinceEpoch());
        s.bind(4, runList(runs));
        s.run();
    }
    tx.commit();
    noteOwnCommit();
}
