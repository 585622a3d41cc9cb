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
    return points(run);
}

TrackStore::Measuring TrackStore::measure(qint32 run, const QString &comment, Sport sport,
                                          std::span<const TrackPoint> points) const
{
    // Measured from the points as the edit leaves them, read once, on two
    // threads while the edit changes the file: the summary's route and the
    // figures of a long run are most of an edit's time otherwise. Both only
    // read `points`, which outlives them.
    Measuring m;
    m.summary = std::async(std::launch::async, [run, comment, sport, points] {
        RunSummary r;
        r.run = run;
        r.comment = comment;
        r.sport = sport;
        std::optional<geo::Route> route;
        for (const TrackPoint &p : points)
            addToSummary(r, p, route);
        return r;
    });
    m.figures = std::async(std::launch::async, [maker = m_figuresMaker, sport, points] {
        return maker ? std::optional(maker(points, sport)) : std::nullopt;
    });
    return m;
}

void TrackStore::storeMeasured(qint64 edit, Measuring &m, std::span<const TrackPoint> points)
{
    const RunSummary r = m.summary.get();
    // The comment lives on the run's first point; a point that was first
    // before the edit (of a run merged into this one) no longer holds it.
    Stmt set(m_db, "UPDATE track_points SET komentar = ? WHERE ID = ?", m_path);
    for (const TrackPoint &p : points) {
        const QString wanted = p.id == r.firstId ? r.comment : QString();
        if (p.comment == wanted)
            continue;
        if (edit)
            keepPointRow(edit, p.id);
        set.bind(1, wanted.toUtf8()).bind(2, qint64(p.id));
        set.run();
    }
    const std::optional<QByteArray> figures = m.figures.get();
    Stmt up(m_db,
            "INSERT OR REPLACE INTO runs (ID_beh, komentar, summary, figures, sport) VALUES (?,?,?,?,?)",
            m_path);
    up.bind(1, qint64(r.run))
        .bind(2, r.comment.toUtf8())
        .bindBlob(3, packSummary(r))
        .bind(5, qint64(int(r.sport)));
    if (figures)
        up.bindBlob(4, *figures);
    else
        up.bindNull(4);
    up.run();
}

std::optional<qint64> TrackStore::trimRun(qint32 run, std::optional<qint64> fromMs,
                                          std::optional<qint64> toMs)
{
    RunSummary r;
    std::vector<TrackPoint> points = existingRunPoints(run, &r);
    const qint64 from = fromMs.value_or(0);
    const qint64 to = toMs.value_or(r.durationMs());
    if (fromMs && toMs && to < from)
        throw AppError(QString::fromUtf8(storetext::kTrimReversed)
                           .arg(run)
                           .arg(storetext::elapsedText(from), storetext::elapsedText(to)));
    std::vector<char> goes(points.size());
    size_t going = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const qint64 elapsed = points[i].instantMs() - r.minStampMs;
        goes[i] = elapsed < from || elapsed > to;
        going += goes[i];
    }
    if (going == points.size())
        throw AppError(QString::fromUtf8(storetext::kTrimEmpty)
                           .arg(run)
                           .arg(storetext::elapsedText(from), storetext::elapsedText(to)));
    if (going == 0)
        return std::nullopt; // every point stays: nothing is written
    return removePointsOf(r, std::move(points), goes, QStringLiteral("trim"),
                          storetext::elapsedText(from) + QLatin1Char(' ') + storetext::elapsedText(to));
}

std::optional<qint64> TrackStore::removePoints(qint32 run, const std::vector<qint32> &ids,
                                               const QString &kind)
{
    RunSummary r;
    std::vector<TrackPoint> points = existingRunPoints(run, &r);
    const std::set<qint32> doomed(ids.begin(), ids.end());
    std::vector<char> goes(points.size());
    size_t going = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        goes[i] = doomed.count(points[i].id) > 0;
        going += goes[i];
    }
    if (going < doomed.size()) {
        std::set<qint32> own;
        for (const TrackPoint &p : points)
            own.insert(p.id);
        for (qint32 id : doomed)
            if (!own.count(id))
                throw AppError(QString::fromUtf8(storetext::kPointNotInRun).arg(id).arg(run));
    }
    if (doomed.empty())
        return std::nullopt;
    if (going == points.size())
        throw AppError(QString::fromUtf8(storetext::kRemoveEveryPoint).arg(run));
    return removePointsOf(r, std::move(points), goes, kind, QString::number(going));
}

qint64 TrackStore::removePointsOf(const RunSummary &r, std::vector<TrackPoint> points,
                                  const std::vector<char> &goes, const QString &kind, const QString &detail)
{
    const std::vector<IdStretch> stretches = stretchesOf(points, goes);
    // The points that stay, moved down in place: a long run is not copied.
    size_t kept = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (!goes[i])
            points[kept++] = std::move(points[i]);
    points.resize(kept);
    Measuring measuring = measure(r.run, r.comment, r.sport, points);
    beforeWrite();
    Transaction tx(m_db, m_path);
    const qint64 edit = beginEdit(kind, {r.run}, KeptPoints::Changed, detail);
    // Set aside under the edit's own number, out of every run, until the
    // edit is undone (they go back) or forgotten (they go).
    moveStretches(edit, stretches, r.run, qint32(-edit));
    storeMeasured(edit, measuring, points);
    tx.commit();
    noteOwnCommit();
    return edit;
}

TrackStore::Split TrackStore::splitRun(qint32 run, qint64 atMs)
{
    RunSummary r;
    std::vector<TrackPoint> points = existingRunPoints(run, &r);
    const qint64 splitMs = r.minStampMs + atMs;
    std::vector<char> second(points.size());
    size_t inSecond = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        second[i] = points[i].instantMs() >= splitMs;
        inSecond += second[i];
    }
    if (atMs <= 0 || inSecond == points.size())
        throw AppError(
            QString::fromUtf8(storetext::kSplitAtStart).arg(run).arg(storetext::elapsedText(atMs)));
    if (inSecond == 0)
        throw AppError(QString::fromUtf8(storetext::kSplitAfterEnd)
                           .arg(run)
                           .arg(storetext::elapsedText(atMs), storetext::elapsedText(r.durationMs())));
    const std::vector<IdStretch> stretches = stretchesOf(points, second);
    // Points in time order leave the second part as the run's tail, and
    // the parts are measured where they lie; only a run whose clock went
    // back somewhere is sorted out into two copies.
    std::vector<TrackPoint> firstCopy, secondCopy;
    std::span<const TrackPoint> firstPart(points), secondPart;
    const size_t tail = points.size() - inSecond;
    if (std::all_of(second.begin() + qsizetype(tail), second.end(), [](char c) { return c != 0; })) {
        firstPart = firstPart.first(tail);
        secondPart = std::span<const TrackPoint>(points).subspan(tail);
    } else {
        firstCopy.reserve(tail);
        secondCopy.reserve(inSecond);
        for (size_t i = 0; i < points.size(); ++i)
            (second[i] ? secondCopy : firstCopy).push_back(points[i]);
        firstPart = firstCopy;
        secondPart = secondCopy;
    }
    beforeWrite();
    Transaction tx(m_db, m_path);
    // The next number never used, kept as used even when the split is
    // undone: a download must not reuse it.
    const qint32 secondRun = qint32(numberingBase().lastRun + 1);
    Measuring first = measure(run, r.comment, r.sport, firstPart);
    Measuring next = measure(secondRun, QString(), r.sport, secondPart);
    const qint64 edit = beginEdit(QStringLiteral("split"), {run, secondRun}, KeptPoints::Changed,
                                  storetext::elapsedText(atMs));
    {
        Stmt used(m_db, "UPDATE numbering SET highest = max(highest, ?) WHERE what = 'run'", m_path);
        used.bind(1, qint64(secondRun));
        used.run();
    }
    moveStretches(edit, stretches, run, secondRun);
    moveLaps(edit, run, secondRun, splitMs);
    storeMeasured(edit, first, firstPart);
    storeMeasured(edit, next, secondPart);
    tx.commit();
    noteOwnCommit();
    return Split{edit, secondRun};
}

std::vector<RunSummary> TrackStore::mergeParts(const std::vector<qint32> &runs) const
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
    return parts;
}

qint32 TrackStore::checkMerge(const std::vector<qint32> &runs) const
{
    return mergeParts(runs).front().run;
}

qint64 TrackStore::mergeRuns(const std::vector<qint32> &runs)
{
    const std::vector<RunSummary> parts = mergeParts(runs);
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
    // Renumbered points change as the edit goes on: they are measured after.
    std::optional<Measuring> early;
    if (rising)
        early = measure(target.run, comment, target.sport, order);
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
            moveLaps(edit, parts[i].run, target.run);
        }
        if (!rising) {
            qint64 next = numberingBase().lastId;
            Stmt renumber(m_db, "UPDATE track_points SET ID = ? WHERE ID = ?", m_path);
            for (TrackPoint &p : order) {
                renumber.bind(1, ++next).bind(2, qint64(p.id));
                renumber.run();
                copyExtras(p.id, next);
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
    Measuring measuring = early ? std::move(*early) : measure(target.run, comment, target.sport, order);
    storeMeasured(rising ? edit : 0, measuring, order);
    tx.commit();
    noteOwnCommit();
    return edit;
}
