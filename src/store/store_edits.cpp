// Changes to what is stored, each kept as an edit that can be undone: the
// runs rows a change touches are copied, as they were, into the edit's own
// tables in the same transaction, with what it does to their points: the
// rows it changes, as they were, and where it moves points to. Points it
// takes out stay in track_points under a run that has no runs row, so that
// neither the edit nor its undo has to copy a long run. An undo puts all of
// it back; nothing is destroyed until the history is emptied.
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

void TrackStore::createEditMoves()
{
    // Where an edit moved points: those numbered first_ID to last_ID that
    // were in run ID_beh are now in run now_in (minus the edit's number:
    // taken out of every run and kept by the edit). The undo moves them
    // back, the newest step first.
    exec("CREATE TABLE edit_moves ("
         " edit INTEGER NOT NULL,"
         " step INTEGER NOT NULL,"
         " ID_beh INTEGER NOT NULL,"
         " now_in INTEGER NOT NULL,"
         " first_ID INTEGER NOT NULL,"
         " last_ID INTEGER NOT NULL,"
         " PRIMARY KEY (edit, step)) WITHOUT ROWID");
}

qint64 TrackStore::beginEdit(const QString &kind, const std::vector<qint32> &runs, KeptPoints kept,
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
        r.bind(1, edit).bind(2, qint64(run)).bind(3, qint64(int(kept)));
        r.run();
        if (kept != KeptPoints::All)
            continue;
        const RunRange range = runRange(run);
        Stmt p(m_db,
               QByteArray("INSERT INTO edit_points SELECT ?4, ID, ID_beh, datum, cas, z_sirka, z_delka,"
                          " n_vyska, rychlost, tep, komentar, utc_offset FROM track_points ") +
                   range.where(),
               m_path);
        p.bind(1, qint64(run)).bind(2, range.first).bind(3, range.last).bind(4, edit);
        p.run();
    }
    return edit;
}

void TrackStore::keepPointRow(qint64 edit, qint32 id)
{
    Stmt p(m_db,
           "INSERT OR IGNORE INTO edit_points SELECT ?1, ID, ID_beh, datum, cas, z_sirka, z_delka, n_vyska,"
           " rychlost, tep, komentar, utc_offset FROM track_points WHERE ID = ?2",
           m_path);
    p.bind(1, edit).bind(2, qint64(id));
    p.run();
}

void TrackStore::noteMove(qint64 edit, qint32 from, qint32 to, qint64 firstId, qint64 lastId)
{
    Stmt m(m_db,
           "INSERT INTO edit_moves SELECT ?1, ifnull(max(step), 0) + 1, ?2, ?3, ?4, ?5 FROM edit_moves"
           " WHERE edit = ?1",
           m_path);
    m.bind(1, edit).bind(2, qint64(from)).bind(3, qint64(to)).bind(4, firstId).bind(5, lastId);
    m.run();
}

std::vector<TrackStore::IdStretch> TrackStore::stretchesOf(const std::vector<TrackPoint> &points,
                                                           const std::vector<char> &picked)
{
    // The points an edit moves nearly always lie in a few stretches of the
    // run (a trimmed start and end, the second half of a split): one
    // statement each, along the table, instead of one per point.
    std::vector<IdStretch> out;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!picked[i])
            continue;
        if (i > 0 && picked[i - 1])
            out.back().last = points[i].id;
        else
            out.push_back({points[i].id, points[i].id});
    }
    return out;
}

void TrackStore::moveStretches(qint64 edit, const std::vector<IdStretch> &stretches, qint32 from, qint32 to)
{
    if (stretches.empty())
        return;
    Stmt move(m_db, "UPDATE track_points SET ID_beh = ?1 WHERE ID BETWEEN ?2 AND ?3 AND +ID_beh = ?4",
              m_path);
    for (const IdStretch &s : stretches) {
        move.bind(1, qint64(to)).bind(2, s.first).bind(3, s.last).bind(4, qint64(from));
        move.run();
    }
    noteMove(edit, from, to, stretches.front().first, stretches.back().last);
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
    // What a best may cross follows the sport, so the figures are the new
    // sport's; the edit keeps the old ones for its undo. They are measured
    // before the write begins, where a long run is read fastest.
    std::vector<std::optional<QByteArray>> figures;
    for (qint32 run : changing)
        figures.push_back(m_figuresMaker ? std::optional(m_figuresMaker(points(run), sport)) : std::nullopt);
    beforeWrite();
    Transaction tx(m_db, m_path);
    const qint64 edit = beginEdit(QStringLiteral("sport"), changing, KeptPoints::None, sportKey(sport));
    for (size_t i = 0; i < changing.size(); ++i) {
        Stmt s(m_db, "UPDATE runs SET sport = ?, figures = ? WHERE ID_beh = ?", m_path);
        s.bind(1, qint64(int(sport)));
        if (figures[i])
            s.bindBlob(2, *figures[i]);
        else
            s.bindNull(2);
        s.bind(3, qint64(changing[i]));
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
    // The points stay where they are: without its runs row a run is
    // neither listed nor read, and its undo has only that row to put back.
    const qint64 edit = beginEdit(QStringLiteral("delete"), doomed, KeptPoints::InPlace);
    for (qint32 run : doomed) {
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
    // touched it. A run it kept whole loses the points it has now; the
    // rows it changed come back over whatever holds their numbers (kept
    // after any move of theirs); the points it moved go back, the newest
    // move first; and the runs rows are the ones from before.
    {
        // The extras of renumbered points go with their new numbers; those
        // of the old numbers were kept for this.
        Stmt e(m_db,
               "DELETE FROM point_extras WHERE ID IN (SELECT ID FROM track_points WHERE ID_beh IN (SELECT"
               " ID_beh FROM edit_runs WHERE edit = ?1 AND points = 1)) AND ID NOT IN (SELECT ID FROM"
               " edit_points WHERE edit = ?1)",
               m_path);
        e.bind(1, edit);
        e.run();
        Stmt laps(m_db,
                  "UPDATE laps SET ID_beh = (SELECT ID_beh FROM edit_laps WHERE edit = ?1 AND lap = laps.lap)"
                  " WHERE lap IN (SELECT lap FROM edit_laps WHERE edit = ?1)",
                  m_path);
        laps.bind(1, edit);
        laps.run();
    }
    {
        Stmt p(m_db,
               "DELETE FROM track_points WHERE ID_beh IN (SELECT ID_beh FROM edit_runs WHERE edit = ? AND "
               "points = 1)",
               m_path);
        p.bind(1, edit);
        p.run();
    }
    {
        Stmt p(
            m_db,
            "INSERT OR REPLACE INTO track_points (ID, ID_beh, datum, cas, z_sirka, z_delka, n_vyska,"
            " rychlost, tep, komentar, utc_offset) SELECT ID, ID_beh, datum, cas, z_sirka, z_delka, n_vyska,"
            " rychlost, tep, komentar, utc_offset FROM edit_points WHERE edit = ? ORDER BY ID",
            m_path);
        p.bind(1, edit);
        p.run();
    }
    if (m_version >= 5) {
        Stmt moves(
            m_db,
            "SELECT ID_beh, now_in, first_ID, last_ID FROM edit_moves WHERE edit = ? ORDER BY step DESC",
            m_path);
        moves.bind(1, edit);
        Stmt back(m_db, "UPDATE track_points SET ID_beh = ?1 WHERE ID_beh = ?2 AND ID BETWEEN ?3 AND ?4",
                  m_path);
        while (moves.step()) {
            back.bind(1, moves.i64(0)).bind(2, moves.i64(1)).bind(3, moves.i64(2)).bind(4, moves.i64(3));
            back.run();
        }
    }
    {
        Stmt gone(m_db, "DELETE FROM runs WHERE ID_beh IN (SELECT ID_beh FROM edit_runs WHERE edit = ?)",
                  m_path);
        gone.bind(1, edit);
        gone.run();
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
    // What the edit took out and still keeps is destroyed now: the points
    // it set aside, and those of the runs it deleted (unless undone, when
    // their runs rows are back).
    {
        // Their extras first, while their rows still name them; and the
        // extras of numbers a merge gave up, unless an undo brought the
        // numbers back.
        if (m_version >= 7) {
            Stmt extras(m_db,
                        "DELETE FROM point_extras WHERE ID IN (SELECT ID FROM track_points WHERE ID_beh = ?1)"
                        " OR (ID IN (SELECT ID FROM edit_points WHERE edit = ?2) AND ID NOT IN (SELECT ID"
                        " FROM track_points))",
                        m_path);
            extras.bind(1, -edit).bind(2, edit);
            extras.run();
        }
        Stmt aside(m_db, "DELETE FROM track_points WHERE ID_beh = ?", m_path);
        aside.bind(1, -edit);
        aside.run();
        Stmt deleted(m_db,
                     "SELECT ID_beh FROM edit_runs WHERE edit = ? AND points = 3 AND ID_beh NOT IN"
                     " (SELECT ID_beh FROM runs)",
                     m_path);
        deleted.bind(1, edit);
        std::vector<qint64> runs;
        while (deleted.step())
            runs.push_back(deleted.i64(0));
        Stmt gone(m_db, "DELETE FROM track_points WHERE ID_beh = ?", m_path);
        for (qint64 run : runs) {
            if (m_version >= 7) {
                Stmt extras(
                    m_db,
                    "DELETE FROM point_extras WHERE ID IN (SELECT ID FROM track_points WHERE ID_beh = ?)",
                    m_path);
                extras.bind(1, run);
                extras.run();
                Stmt laps(m_db, "DELETE FROM laps WHERE ID_beh = ?", m_path);
                laps.bind(1, run);
                laps.run();
            }
            gone.bind(1, run);
            gone.run();
        }
    }
    std::vector<const char *> tables = {"DELETE FROM edit_points WHERE edit = ?",
                                        "DELETE FROM edit_runs WHERE edit = ?",
                                        "DELETE FROM edits WHERE edit = ?"};
    if (m_version >= 5)
        tables.push_back("DELETE FROM edit_moves WHERE edit = ?");
    if (m_version >= 7)
        tables.push_back("DELETE FROM edit_laps WHERE edit = ?");
    for (const char *sql : tables) {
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
