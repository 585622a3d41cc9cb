// Changes to what is stored, each kept as an edit that can be undone: the
// rows a change touches are copied, as they were, into the edit's own
// tables in the same transaction, and an undo puts them back. Nothing is
// destroyed until the history is emptied.
#include "store/point_codec.h"
#include "store/sqlite_statement.h"
#include "store/track_store.h"

#include <QDateTime>
#include <algorithm>
#include <sqlite3.h>

using namespace storesql;

namespace
{

QByteArray runList(const std::vector<qint32> &runs)
{
    QByteArray out;
    for (qint32 r : runs)
        out += (out.isEmpty() ? "" : " ") + QByteArray::number(r);
    return out;
}

std::vector<qint32> parseRunList(QByteArrayView text)
{
    std::vector<qint32> out;
    for (const QByteArray &part : text.toByteArray().split(' '))
        if (!part.isEmpty())
            out.push_back(part.toInt());
    return out;
}

bool touchesAny(const std::vector<qint32> &a, const std::vector<qint32> &b)
{
    return std::any_of(a.begin(), a.end(),
                       [&](qint32 r) { return std::find(b.begin(), b.end(), r) != b.end(); });
}

} // namespace

void TrackStore::createEditTables()
{
    exec("ALTER TABLE runs ADD COLUMN sport INTEGER NOT NULL DEFAULT 0");
    // The highest run and point numbers ever used: a deleted run's number
    // is not given to a new one, even after its edit is forgotten.
    exec("CREATE TABLE numbering (what TEXT PRIMARY KEY, highest INTEGER NOT NULL)");
    exec("INSERT INTO numbering VALUES ('run', (SELECT ifnull(max(ID_beh), 0) FROM track_points)),"
         " ('point', (SELECT ifnull(max(ID), 0) FROM track_points))");
    // edits: one row per edit, in the order made; runs: the run numbers it
    // touched, before or after, separated by spaces; detail: what the
    // layers above need to describe it.
    exec("CREATE TABLE edits ("
         " edit INTEGER PRIMARY KEY,"
         " made_ms INTEGER NOT NULL,"
         " kind TEXT NOT NULL,"
         " runs TEXT NOT NULL,"
         " detail TEXT NOT NULL DEFAULT '')");
    // The rows of every run an edit touched, as they were before it; a run
    // the edit made (the second part of a split) has existed = 0. points = 1
    // when the run's points were kept too (an edit that changes only the
    // runs row, a sport, keeps none: the points stay where they are).
    exec("CREATE TABLE edit_runs ("
         " edit INTEGER NOT NULL,"
         " ID_beh INTEGER NOT NULL,"
         " existed INTEGER NOT NULL,"
         " komentar TEXT,"
         " summary BLOB,"
         " figures BLOB,"
         " sport INTEGER,"
         " points INTEGER NOT NULL,"
         " PRIMARY KEY (edit, ID_beh)) WITHOUT ROWID");
    exec("CREATE TABLE edit_points ("
         " edit INTEGER NOT NULL,"
         " ID INTEGER NOT NULL,"
         " ID_beh INTEGER NOT NULL,"
         " datum TEXT NOT NULL,"
         " cas TEXT NOT NULL,"
         " z_sirka REAL NOT NULL,"
         " z_delka REAL NOT NULL,"
         " n_vyska REAL NOT NULL,"
         " rychlost REAL NOT NULL,"
         " tep INTEGER NOT NULL,"
         " komentar TEXT NOT NULL,"
         " utc_offset INTEGER NOT NULL,"
         " PRIMARY KEY (edit, ID)) WITHOUT ROWID");
}

std::vector<TrackStore::Edit> TrackStore::edits() const
{
    std::vector<Edit> out;
    if (!m_db || m_version < 4)
        return out;
    Stmt s(m_db, "SELECT edit, made_ms, kind, runs, detail FROM edits ORDER BY edit DESC", m_path);
    while (s.step()) {
        Edit e;
        e.id = s.i64(0);
        e.madeUtcMs = s.i64(1);
        e.kind = s.text(2);
        e.runs = parseRunList(s.bytes(3));
        e.detail = s.text(4);
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<TrackStore::Edit> TrackStore::blockingEdit(qint64 edit) const
{
    const std::vector<Edit> all = edits();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Edit &e) { return e.id == edit; });
    if (it == all.end())
        return std::nullopt;
    // Newest first: the newest later edit that touched one of its runs.
    std::optional<Edit> blocking;
    for (const Edit &later : all)
        if (later.id > edit && touchesAny(later.runs, it->runs))
            blocking = later;
    return blocking;
}

qint64 TrackStore::beginEdit(const QString &kind, const std::vector<qint32> &runs, bool keepPoints,
                             const QString &detail)
{
    // The numbers in use now are the highest ever used, unless an earlier
    // edit removed higher ones.
    exec("UPDATE numbering SET highest = max(highest, (SELECT ifnull(max(ID_beh), 0) FROM track_points))"
         " WHERE what = 'run'");
    exec("UPDATE numbering SET highest = max(highest, (SELECT ifnull(max(ID), 0) FROM track_points))"
         " WHERE what = 'point'");
    Stmt s(m_db, "INSERT INTO edits (made_ms, kind, runs, detail) VALUES (?, ?, ?, ?)", m_path);
    s.bind(1, m_now ? m_now() : QDateTime::currentMSecsSinceEpoch())
        .bind(2, kind.toUtf8())
        .bind(3, runList(runs))
        .bind(4, detail.toUtf8());
    s.run();
    const qint64 edit = sqlite3_last_insert_rowid(m_db);
    for (qint32 run : runs) {
        Stmt r(
            m_db,
            "INSERT INTO edit_runs SELECT ?1, ?2, count(r.ID_beh), r.komentar, r.summary, r.figures, r.sport,"
            " ?3 FROM (SELECT 1) LEFT JOIN runs r ON r.ID_beh = ?2",
            m_path);
        r.bind(1, edit).bind(2, qint64(run)).bind(3, qint64(keepPoints));
        r.run();
        if (!keepPoints)
            continue;
        Stmt p(
            m_db,
            "INSERT INTO edit_points SELECT ?1, ID, ID_beh, datum, cas, z_sirka, z_delka, n_vyska, rychlost,"
            " tep, komentar, utc_offset FROM track_points WHERE ID_beh = ?2",
            m_path);
        p.bind(1, edit).bind(2, qint64(run));
        p.run();
    }
    return edit;
}

void TrackStore::setSportOfNewRun(qint32 run, Sport sport)
{
    beforeWrite();
    Transaction tx(m_db, m_path);
    Stmt s(m_db, "UPDATE runs SET sport = ? WHERE ID_beh = ?", m_path);
    s.bind(1, qint64(int(sport))).bind(2, qint64(run));
    s.run();
    tx.commit();
    noteOwnCommit();
}

std::optional<qint64> TrackStore::setSport(const std::vector<qint32> &runs, Sport sport)
{
    std::vector<qint32> changing;
    for (qint32 run : runs) {
        const std::optional<RunSummary> r = this->run(run);
        if (!r)
            throw noSuchRunError(run, m_path);
        if (r->sport != sport && std::find(changing.begin(), changing.end(), run) == changing.end())
            changing.push_back(run);
    }
    if (changing.empty())
        return std::nullopt; // nothing changes, nothing is written
    beforeWrite();
    Transaction tx(m_db, m_path);
    const qint64 edit = beginEdit(QStringLiteral("sport"), changing, false, sportKey(sport));
    for (qint32 run : changing) {
        Stmt s(m_db, "UPDATE runs SET sport = ?, figures = ? WHERE ID_beh = ?", m_path);
        s.bind(1, qint64(int(sport)));
        // What a best may cross follows the sport, so the figures are the
        // new sport's; the edit keeps the old ones for its undo.
        if (m_figuresMaker)
            s.bindBlob(2, m_figuresMaker(points(run), sport));
        else
            s.bindNull(2);
        s.bind(3, qint64(run));
        s.run();
    }
    tx.commit();
    noteOwnCommit();
    return edit;
}

qint64 TrackStore::deleteRuns(const std::vector<qint32> &runs)
{
    std::vector<qint32> doomed;
    for (qint32 run : runs) {
        if (!this->run(run))
            throw noSuchRunError(run, m_path);
        if (std::find(doomed.begin(), doomed.end(), run) == doomed.end())
            doomed.push_back(run);
    }
    std::sort(doomed.begin(), doomed.end());
    beforeWrite();
    Transaction tx(m_db, m_path);
    const qint64 edit = beginEdit(QStringLiteral("delete"), doomed, true);
    for (qint32 run : doomed) {
        Stmt p(m_db, "DELETE FROM track_points WHERE ID_beh = ?", m_path);
        p.bind(1, qint64(run));
        p.run();
        Stmt r(m_db, "DELETE FROM runs WHERE ID_beh = ?", m_path);
        r.bind(1, qint64(run));
        r.run();
    }
    tx.commit();
    noteOwnCommit();
    return edit;
}

std::vector<qint32> TrackStore::undo(qint64 edit)
{
    if (m_version < 4)
        throw AppError(noSuchEditText(edit));
    std::optional<Edit> target;
    for (const Edit &e : edits())
        if (e.id == edit)
            target = e;
    if (!target)
        throw AppError(noSuchEditText(edit));
    if (const std::optional<Edit> later = blockingEdit(edit))
        throw AppError(editBlockedText(edit, later->id));
    beforeWrite();
    Transaction tx(m_db, m_path);
    // Every run the edit touched is as the edit left it, as no later edit
    // touched it: its rows now go, and the ones from before come back,
    // with their numbers.
    {
        Stmt p(m_db,
               "DELETE FROM track_points WHERE ID_beh IN (SELECT ID_beh FROM edit_runs WHERE edit = ? AND "
               "points)",
               m_path);
        p.bind(1, edit);
        p.run();
        Stmt r(m_db, "DELETE FROM runs WHERE ID_beh IN (SELECT ID_beh FROM edit_runs WHERE edit = ?)",
               m_path);
        r.bind(1, edit);
        r.run();
    }
    {
        Stmt p(
            m_db,
            "INSERT INTO track_points (ID, ID_beh, datum, cas, z_sirka, z_delka, n_vyska, rychlost, tep,"
            " komentar, utc_offset) SELECT ID, ID_beh, datum, cas, z_sirka, z_delka, n_vyska, rychlost, tep,"
            " komentar, utc_offset FROM edit_points WHERE edit = ? ORDER BY ID",
            m_path);
        p.bind(1, edit);
        p.run();
        Stmt r(
            m_db,
            "INSERT INTO runs (ID_beh, komentar, summary, figures, sport) SELECT ID_beh, komentar, summary,"
            " figures, sport FROM edit_runs WHERE edit = ? AND existed",
            m_path);
        r.bind(1, edit);
        r.run();
    }
    forgetEdit(edit);
    tx.commit();
    noteOwnCommit();
    return target->runs;
}

void TrackStore::forgetEdit(qint64 edit)
{
    for (const char *sql : {"DELETE FROM edit_points WHERE edit = ?", "DELETE FROM edit_runs WHERE edit = ?",
                            "DELETE FROM edits WHERE edit = ?"}) {
        Stmt s(m_db, sql, m_path);
        s.bind(1, edit);
        s.run();
    }
}

int TrackStore::purgeEdits(qint64 madeBeforeUtcMs)
{
    std::vector<qint64> old;
    for (const Edit &e : edits())
        if (e.madeUtcMs < madeBeforeUtcMs)
            old.push_back(e.id);
    if (old.empty())
        return 0;
    beforeWrite();
    Transaction tx(m_db, m_path);
    for (qint64 edit : old)
        forgetEdit(edit);
    tx.commit();
    noteOwnCommit();
    return int(old.size());
}
