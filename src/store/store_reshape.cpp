// The edits that reshape runs: trim, split, merge and the removal of single
// points. Each keeps the points of the runs it touches as they were (the
// edit engine in store_edits.cpp) and measures what it leaves again, in the
// transaction of the change.
#include "store/point_codec.h"
#include "store/sqlite_statement.h"
#include "store/store_texts.h"
#include "store/track_store.h"

#include <algorithm>
#include <future>
#include <set>
#include <sqlite3.h>

using namespace storesql;

namespace
{

AppError textError(const char *text)
{
    return AppError(QString::fromUtf8(text));
}

} // namespace

std::vector<TrackPoint> TrackStore::existingRunPoints(qint32 run, RunSummary *summary) const
{
    const std::optional<RunSummary> r = this->run(run);
    if (!r)
        throw noSuchRunError(run, m_path);
    if (summary)
        *summary = *r;
    std::vector<TrackPoint> points;
    points.reserve(size_t(r->pointCount));
    forEachPoint(run, [&](const TrackPoint &p) { points.push_back(p); });
    return points;
}

void TrackStore::remeasureRun(qint64 edit, qint32 run, const QString &comment, Sport sport,
                              std::vector<TrackPoint> points, std::optional<QByteArray> figures)
{
    RunSummary r;
    r.run = run;
    r.comment = comment;
    r.sport = sport;
    std::optional<geo::Route> route;
    for (TrackPoint &p : points) {
        p.run = run;
        addToSummary(r, p, route);
    }
    const QByteArray utf8 = comment.toUtf8();
    // The comment lives on the run's first point; a point that was first
    // before the edit (of a run merged into this one) no longer holds it.
    Stmt set(m_db, "UPDATE track_points SET komentar = ? WHERE ID = ?", m_path);
    for (TrackPoint &p : points) {
        const QString wanted = p.id == r.firstId ? comment : QString();
        if (p.comment == wanted)
            continue;
        if (edit)
            keepPointRow(edit, p.id);
        set.bind(1, wanted.toUtf8()).bind(2, qint64(p.id));
        set.run();
        p.comment = wanted;
    }
    // Measured from the points as the edit leaves them, read once: a long
    // run read again for its figures would double the edit's time.
    Stmt up(m_db,
            "INSERT OR REPLACE INTO runs (ID_beh, komentar, summary, figures, sport) VALUES (?,?,?,?,?)",
            m_path);
    up.bind(1, qint64(run)).bind(2, utf8).bindBlob(3, packSummary(r)).bind(5, qint64(int(sport)));
    if (figures)
        up.bindBlob(4, *figures);
    else if (m_figuresMaker)
        up.bindBlob(4, m_figuresMaker(points, sport));
    else
        up.bindNull(4);
    up.run();
}

std::optional<qint64> TrackStore::trimRun(qint32 run, std::optional<qint64> fromMs,
                                          std::optional<qint64> toMs)
{
    RunSummary r;
    const std::vector<TrackPoint> points = existingRunPoints(run, &r);
    const qint64 from = fromMs.value_or(0);
    const qint64 to = toMs.value_or(r.durationMs());
    if (fromMs && toMs && to < from)
        throw AppError(QString::fromUtf8(storetext::kTrimReversed)
                           .arg(run)
                           .arg(storetext::elapsedText(from), storetext::elapsedText(to)));
    std::vector<qint32> dropped;
    for (const TrackPoint &p : points) {
        const qint64 elapsed = p.instantMs() - r.minStampMs;
        if (elapsed < from || elapsed > to)
            dropped.push_back(p.id);
    }
    if (dropped.size() == points.size())
        throw AppError(QString::fromUtf8(storetext::kTrimEmpty)
                           .arg(run)
                           .arg(storetext::elapsedText(from), storetext::elapsedText(to)));
    if (dropped.empty())
        return std::nullopt; // every point stays: nothing is written
    return removePointsOf(r, points, dropped, QStringLiteral("trim"),
                          storetext::elapsedText(from) + QLatin1Char(' ') + storetext::elapsedText(to));
}

std::optional<qint64> TrackStore::removePoints(qint32 run, const std::vector<qint32> &ids,
                                               const QString &kind)
{
    RunSummary r;
    const std::vector<TrackPoint> points = existingRunPoints(run, &r);
    std::set<qint32> own;
    for (const TrackPoint &p : points)
        own.insert(p.id);
    std::set<qint32> doomed;
    for (qint32 id : ids) {
        if (!own.count(id))
            throw AppError(QString::fromUtf8(storetext::kPointNotInRun).arg(id).arg(run));
        doomed.insert(id);
    }
    if (doomed.empty())
        return std::nullopt;
    if (doomed.size() == own.size())
        throw AppError(QString::fromUtf8(storetext::kRemoveEveryPoint).arg(run));
    return removePointsOf(r, points, std::vector<qint32>(doomed.begin(), doomed.end()), kind,
                          QString::number(doomed.size()));
}

qint64 TrackStore::removePointsOf(const RunSummary &r, const std::vector<TrackPoint> &points,
                                  const std::vector<qint32> &ids, const QString &kind, const QString &detail)
{
    const std::set<qint32> gone(ids.begin(), ids.end());
    std::vector<TrackPoint> kept;
    kept.reserve(points.size() - gone.size());
    for (const TrackPoint &p : points)
        if (!gone.count(p.id))
            kept.push_back(p);
    // Measured while the file changes; handed on before `kept` is.
    auto figures = std::async(std::launch::async, [this, &kept, sport = r.sport] {
        return m_figuresMaker ? std::optional(m_figuresMaker(kept, sport)) : std::nullopt;
    });
    beforeWrite();
    Transaction tx(m_db, m_path);
    const qint64 edit = beginEdit(kind, {r.run}, KeptPoints::Changed, detail);
    // Set aside under the edit's own number, out of every run, until the
    // edit is undone (they go back) or forgotten (they go).
    moveStretches(
        edit, points, [&](const TrackPoint &p) { return gone.count(p.id) > 0; }, r.run, qint32(-edit));
    std::optional<QByteArray> measured = figures.get();
    remeasureRun(edit, r.run, r.comment, r.sport, std::move(kept), std::move(measured));
    tx.commit();
    noteOwnCommit();
    return edit;
}

TrackStore::Split TrackStore::splitRun(qint32 run, qint64 atMs)
{
    RunSummary r;
    const std::vector<TrackPoint> points = existingRunPoints(run, &r);
    std::vector<TrackPoint> first, second;
    for (const TrackPoint &p : points)
        (p.instantMs() - r.minStampMs >= atMs ? second : first).push_back(p);
    if (atMs <= 0 || second.size() == points.size())
        throw AppError(
            QString::fromUtf8(storetext::kSplitAtStart).arg(run).arg(storetext::elapsedText(atMs)));
    if (second.empty())
        throw AppError(QString::fromUtf8(storetext::kSplitAfterEnd)
                           .arg(run)
                           .arg(storetext::elapsedText(atMs), storetext::elapsedText(r.durationMs())));
    beforeWrite();
    Transaction tx(m_db, m_path);
    // The next number never used, kept as used even when the split is
    // undone: a download must not reuse it.
    const qint32 secondRun = qint32(numberingBase().lastRun + 1);
    const qint64 edit = beginEdit(QStringLiteral("split"), {run, secondRun}, KeptPoints::Changed,
                                  storetext::elapsedText(atMs));
    // The figures of both parts are measured while the file changes: a
    // long run's are most of the edit's time otherwise.
    auto measure = [this, sport = r.sport](const std::vector<TrackPoint> &part) {
        return m_figuresMaker ? std::optional(m_figuresMaker(part, sport)) : std::nullopt;
    };
    auto firstFigures = std::async(std::launch::async, measure, std::cref(first));
    auto secondFigures = std::async(std::launch::async, measure, std::cref(second));
    {
        Stmt used(m_db, "UPDATE numbering SET highest = max(highest, ?) WHERE what = 'run'", m_path);
        used.bind(1, qint64(secondRun));
        used.run();
        const qint64 splitMs = r.minStampMs + atMs;
        moveStretches(
            edit, points, [&](const TrackPoint &p) { return p.instantMs() >= splitMs; }, run, secondRun);
    }
    // Both measured before either part is handed on and changed.
    std::optional<QByteArray> firstMeasured = firstFigures.get(), secondMeasured = secondFigures.get();
    remeasureRun(edit, run, r.comment, r.sport, std::move(first), std::move(firstMeasured));
    remeasureRun(edit, secondRun, QString(), r.sport, std::move(second), std::move(secondMeasured));
    tx.commit();
    noteOwnCommit();
    return Split{edit, secondRun};
}

qint64 TrackStore::mergeRuns(const std::vector<qint32> &runs)
{
    std::vector<RunSummary> parts;
    for (qint32 run : runs) {
        const std::optional<RunSummary> r = this->run(run);
        if (!r)
            throw noSuchRunError(run, m_path);
        if (std::none_of(parts.begin(), parts.end(), [&](const RunSummary &p) { return p.run == run; }))
            parts.push_back(*r);
    }
    if (parts.size() < 2)
        throw textError(storetext::kMergeTooFew);
    std::stable_sort(parts.begin(), parts.end(), [](const RunSummary &a, const RunSummary &b) {
        return a.minStampMs != b.minStampMs ? a.minStampMs < b.minStampMs : a.run < b.run;
    });
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i].minStampMs <= parts[i - 1].maxStampMs)
            throw AppError(
                QString::fromUtf8(storetext::kMergeOverlap).arg(parts[i - 1].run).arg(parts[i].run));
    const RunSummary &target = parts.front();
    // The points in time order: each run's in its own order, the runs one
    // after another. Their numbers stay when they rise in that order, as
    // the points of a run must; otherwise they get new ones, above every
    // number used.
    std::vector<TrackPoint> order;
    qint64 total = 0;
    for (const RunSummary &p : parts)
        total += p.pointCount;
    order.reserve(size_t(total));
    std::vector<qint64> maxIds;
    for (const RunSummary &p : parts) {
        forEachPoint(p.run, [&](const TrackPoint &pt) { order.push_back(pt); });
        maxIds.push_back(order.empty() ? 0 : order.back().id);
    }
    const bool rising =
        std::adjacent_find(order.begin(), order.end(), [](const TrackPoint &a, const TrackPoint &b) {
            return a.id >= b.id;
        }) == order.end();
    QString comment = target.comment;
    for (const RunSummary &p : parts)
        if (comment.isEmpty())
            comment = p.comment;

    std::vector<qint32> touched;
    for (const RunSummary &p : parts)
        touched.push_back(p.run);
    beforeWrite();
    Transaction tx(m_db, m_path);
    // Renumbered points are kept whole: the rows the undo gives back hold
    // numbers that the merged run no longer uses.
    const qint64 edit =
        beginEdit(QStringLiteral("merge"), touched, rising ? KeptPoints::Changed : KeptPoints::All,
                  QString::number(target.run));
    {
        Stmt move(m_db, "UPDATE track_points SET ID_beh = ? WHERE ID_beh = ?", m_path);
        for (size_t i = 1; i < parts.size(); ++i) {
            move.bind(1, qint64(target.run)).bind(2, qint64(parts[i].run));
            move.run();
            // In time order the numbers rise, so each run's own lie apart
            // from the others'.
            if (rising)
                noteMove(edit, parts[i].run, target.run, parts[i].firstId, maxIds[i]);
        }
        if (!rising) {
            qint64 next = numberingBase().lastId;
            Stmt renumber(m_db, "UPDATE track_points SET ID = ? WHERE ID = ?", m_path);
            for (TrackPoint &p : order) {
                renumber.bind(1, ++next).bind(2, qint64(p.id));
                renumber.run();
                p.id = qint32(next);
            }
            Stmt used(m_db, "UPDATE numbering SET highest = max(highest, ?) WHERE what = 'point'", m_path);
            used.bind(1, next);
            used.run();
        }
        Stmt gone(m_db, "DELETE FROM runs WHERE ID_beh = ?", m_path);
        for (size_t i = 1; i < parts.size(); ++i) {
            gone.bind(1, qint64(parts[i].run));
            gone.run();
        }
    }
    remeasureRun(rising ? edit : 0, target.run, comment, target.sport, std::move(order));
    tx.commit();
    noteOwnCommit();
    return edit;
}
