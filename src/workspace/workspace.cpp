/*
 * Puts one store behind a fixed sequence for writes: checkBeforeWriting(), the store's own
 * operation, then a signal for whatever changed. The integrity verdict may come from a background
 * worker or from a check on the spot, and ends up as the store's check state either way. Figures
 * measured while reading wait in m_measured until a write that announces a change saves those
 * still true. Reads go straight to the store and skip the check.
 */
#include "workspace/workspace.h"

#include "device/block_import.h"
#include "device/device_session.h"
#include "formats/track_format.h"
#include "runs/run_comment.h"
#include "runs/zones.h"
#include "store/background_check.h"
#include "store/store_texts.h"

#include <algorithm>

// If the store throws while opening, no Workspace exists and its destructor does not run, so
// NewFile::RemoveIfUnused has no effect on that path.
Workspace::Workspace(const QString &name, Access access, NewFile newFile)
    : m_store(std::make_unique<TrackStore>(name, access == Access::Write ? TrackStore::Mode::ReadWrite
                                                                         : TrackStore::Mode::ReadOnly)),
      m_access(access), m_newFile(newFile)
{
    // Every program that writes points keeps their figures with the run, so
    // that the overview of a long history reads no points.
    if (access == Access::Write)
        training::keepFigures(*m_store);
}

Workspace::~Workspace()
{
    // A stopped check says nothing; its destructor does not wait for the
    // rest of a long file.
    m_check.reset();
    if (m_newFile == NewFile::RemoveIfUnused && m_store)
        m_store->discardIfUnused();
}

bool Workspace::startCheck(QObject *context, std::function<void()> ready)
{
    // On false, `ready` is dropped and will not be called, so the caller must not wait for it.
    // This also happens when a check is already held.
    if (m_check || !needsCheck())
        return false;
    m_check = std::make_unique<BackgroundCheck>(m_store->path());
    m_check->start(context, std::move(ready));
    return true;
}

bool Workspace::needsCheck() const
{
    return m_access == Access::Write && m_store->checkState() == TrackStore::CheckState::Unchecked &&
           !m_store->createdNew();
}

// True only when this call handed a verdict to the store. A worker without a result, or a store
// already checked by other means, gives false.
bool Workspace::takeWorkerVerdict(bool startIfNeeded)
{
    if (!m_check && startIfNeeded && needsCheck())
        m_check = std::make_unique<BackgroundCheck>(m_store->path());
    if (!m_check)
        return false;
    const std::optional<TrackStore::CheckResult> result = m_check->take();
    // Dropped whatever the result, so one worker's verdict is taken at most once.
    m_check.reset();
    // A write that came first has run the check itself and told its outcome;
    // the same file gives the same answer.
    if (!result || m_store->checkState() != TrackStore::CheckState::Unchecked)
        return false;
    m_store->acceptCheck(*result);
    return true;
}

// The text is returned only by the call that took the verdict. A failure that an earlier write
// already reported gives nothing here.
std::optional<QString> Workspace::takeCheck()
{
    // Asked before the worker was started: the check runs now.
    if (takeWorkerVerdict(true) && m_store->checkState() == TrackStore::CheckState::Failed)
        return m_store->checkFailureText();
    return std::nullopt;
}

void Workspace::checkBeforeWriting()
{
    // The worker's verdict is the check: a failure is told by the write that
    // is refused, once. Without a worker the check runs here, on this
    // connection.
    if (m_access == Access::Write)
        m_store->refuseUnsafeWrite();
    // Passing false keeps this from creating a worker just to wait for it. If there was none, or
    // it brought no result, the state is still Unchecked and the next step checks directly.
    takeWorkerVerdict(false);
    if (m_access == Access::Write && m_store->checkState() == TrackStore::CheckState::Unchecked)
        m_store->acceptCheck(m_store->checkForWriting());
    if (m_store->checkState() == TrackStore::CheckState::Failed)
        throw StoreError(m_store->checkFailureText());
}

bool Workspace::writePreparationDue() const
{
    return m_access == Access::Write && m_store->writePreparationDue();
}

void Workspace::prepareForWriting()
{
    checkBeforeWriting();
    if (m_access == Access::Write)
        m_store->prepareForWriting();
}

// Only a single line "ok" counts as sound; "ok" followed by another line does not. A sound result
// leaves the store's check state as it was, while a failure is handed in, so that later writes are
// refused with the same text.
Workspace::FullCheck Workspace::fullCheck()
{
    FullCheck c;
    c.lines = m_store->integrityCheck();
    if (c.lines == QStringList{QStringLiteral("ok")})
        return c;
    m_store->acceptCheck(TrackStore::checkResultOf(c.lines));
    c.failureText = m_store->checkFailureText();
    return c;
}

void Workspace::announce(const std::vector<qint32> &runs, bool figuresChanged)
{
    if (runs.empty())
        return;
    // Done before the signal, because a slot may call runFigures(), which replaces m_measured.
    // With figuresChanged false the list of changed runs is empty and every measured figure is
    // kept.
    keepMeasuredFigures(figuresChanged ? runs : std::vector<qint32>());
    emit runsChanged(QList<qint32>(runs.begin(), runs.end()));
}

// With figures measured for runs 1, 2 and 3 and a write that changed run 2, those of 1 and 3 are
// stored and the list is emptied. Being noexcept, it ends the program if an exception leaves it.
void Workspace::keepMeasuredFigures(const std::vector<qint32> &changed) noexcept
{
    if (m_measured.empty())
        return;
    // Only the figures of runs that the write left as they were are still
    // true; a changed run got new ones with its points.
    std::erase_if(m_measured, [&](const auto &f) {
        return std::find(changed.begin(), changed.end(), f.first) != changed.end();
    });
    m_store->keepFigures(m_measured);
    m_measured.clear();
}

formats::FileImportResult Workspace::importFile(const QByteArray &rawName, const QString &name,
                                                const formats::ImportOptions &options)
{
    checkBeforeWriting();
    formats::FileImportResult r = formats::importFile(*m_store, rawName, name, options);
    // An import that stored no run passes an empty list, and announce() then does nothing.
    announce(r.storedRuns);
    return r;
}

std::vector<qint32> Workspace::storePoints(const std::vector<TrackPoint> &points)
{
    checkBeforeWriting();
    std::vector<qint32> runs = m_store->appendPoints(points);
    announce(runs);
    return runs;
}

BlockImportResult Workspace::storeDownloadedBlock(QByteArrayView block)
{
    checkBeforeWriting();
    BlockImportResult r = importDownloadedRecords(*m_store, block);
    announce(r.changedRuns);
    return r;
}

void Workspace::attachDevice(DeviceSession &session)
{
    // The sink captures this workspace, so the session must not deliver a block after the
    // workspace is destroyed. Each block passes the check and is announced on its own.
    session.setBlockSink([this](QByteArrayView block) { return storeDownloadedBlock(block); });
}

bool Workspace::setComment(qint32 run, const QString &text)
{
    checkBeforeWriting();
    if (!runcomment::storeComment(*m_store, run, text))
        return false;
    // A comment does not touch the points, so figures already measured for this run remain true
    // and are kept.
    announce({run}, false);
    return true;
}

std::optional<qint64> Workspace::setSport(const std::vector<qint32> &runs, Sport sport)
{
    checkBeforeWriting();
    const std::optional<qint64> edit = m_store->setSport(runs, sport);
    // The store measured the runs again for their new sport: figures of
    // the old one measured here before must not replace them.
    if (edit)
        announce(m_store->edits().front().runs, true);
    return edit;
}

qint64 Workspace::deleteRuns(const std::vector<qint32> &runs)
{
    checkBeforeWriting();
    const qint64 edit = m_store->deleteRuns(runs);
    // The edits come newest first, which undo() relies on too, so front() is the one just made.
    // The runs announced are those it recorded, not the argument.
    announce(m_store->edits().front().runs, true);
    return edit;
}

std::optional<qint64> Workspace::trimRun(qint32 run, std::optional<qint64> fromMs, std::optional<qint64> toMs)
{
    checkBeforeWriting();
    const std::optional<qint64> edit = m_store->trimRun(run, fromMs, toMs);
    if (edit)
        announce({run});
    return edit;
}

TrackStore::Split Workspace::splitRun(qint32 run, qint64 atMs)
{
    checkBeforeWriting();
    const TrackStore::Split split = m_store->splitRun(run, atMs);
    // Both numbers are announced, since the old run lost points to the second one.
    announce({run, split.secondRun});
    return split;
}

qint64 Workspace::mergeRuns(const std::vector<qint32> &runs)
{
    checkBeforeWriting();
    const qint64 edit = m_store->mergeRuns(runs);
    announce(m_store->edits().front().runs);
    return edit;
}

std::vector<spikes::Spike> Workspace::spikes(qint32 run) const
{
    const std::optional<RunSummary> summary = m_store->run(run);
    if (!summary)
        throw noSuchRunError(run, path());
    // Name lookup before :: passes over the member function of the same name, so this calls the
    // namespace's find(). The limit depends on the run's sport, which is why the summary is read
    // first.
    return spikes::find(m_store->points(run), summary->sport);
}

std::optional<qint64> Workspace::removeSpikes(qint32 run)
{
    checkBeforeWriting();
    std::vector<qint32> ids;
    for (const spikes::Spike &s : spikes(run))
        ids.push_back(s.id);
    // The ids come from the same search that spikes() shows to the user, and an unknown run has
    // already thrown there. When no edit results, nothing is announced.
    const std::optional<qint64> edit = m_store->removePoints(run, ids, QStringLiteral("spikes"));
    if (edit)
        announce({run});
    return edit;
}

TrackStore::Edit Workspace::undo(std::optional<qint64> edit)
{
    checkBeforeWriting();
    const std::vector<TrackStore::Edit> all = m_store->edits();
    if (all.empty())
        throw AppError(QString::fromUtf8(storetext::kNoEdits));
    // With edits 7, 6 and 5, naming none picks 7, and naming 9 ends in the error below.
    const qint64 id = edit.value_or(all.front().id);
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const TrackStore::Edit &e) { return e.id == id; });
    if (it == all.end())
        throw AppError(noSuchEditText(id));
    // Copied from the list read before the undo, so the caller can still describe the edit
    // afterwards.
    const TrackStore::Edit undone = *it;
    announce(m_store->undo(id), true);
    return undone;
}

int Workspace::purgeEdits(qint64 madeBeforeUtcMs)
{
    checkBeforeWriting();
    // Nothing is announced, and figures waiting in m_measured stay there for a later write.
    return m_store->purgeEdits(madeBeforeUtcMs);
}

void Workspace::putZoneSet(const ZoneSet &set, const QDate &replaces)
{
    checkBeforeWriting();
    m_store->putZoneSet(set, replaces);
    // No run's points changed, so no figure is excluded.
    keepMeasuredFigures({});
    emit zoneSetsChanged();
}

bool Workspace::removeZoneSet(const QDate &day)
{
    checkBeforeWriting();
    if (!m_store->removeZoneSet(day))
        return false;
    keepMeasuredFigures({});
    emit zoneSetsChanged();
    return true;
}

std::vector<training::RunFigures> Workspace::runFigures()
{
    std::vector<std::pair<qint32, QByteArray>> measured;
    std::vector<training::RunFigures> figures = training::allRunFigures(*m_store, &measured);
    // Replaces the earlier list as a whole. With read access the measured figures are not held, as
    // no write could store them.
    if (m_access == Access::Write)
        m_measured = std::move(measured);
    return figures;
}

Route Workspace::route(qint32 run, RouteColouring colouring) const
{
    const std::vector<TrackPoint> points = m_store->points(run);
    if (points.empty())
        throw noSuchRunError(run, m_store->path());
    Route r;
    r.run = run;
    r.latLngs.reserve(points.size() * 2);
    for (const TrackPoint &p : points) {
        r.latLngs.push_back(p.lat);
        r.latLngs.push_back(p.lon);
    }
    const std::vector<ZoneSet> sets = m_store->zoneSets();
    // The day of the first point decides for the whole run: one from 23:50 to 00:20 uses the set
    // of the day it began. The pointer leads into `sets`, which must live until the colours are
    // made; without a set the colours get a null pointer.
    const ZoneSet *zoneSet = zones::setOn(sets, points.front().date);
    r.colours = routeColours(points, colouring, zoneSet ? &zoneSet->bounds : nullptr);
    r.facts = routeFacts(points);
    return r;
}

std::vector<ChartSeries> Workspace::chartSeries(const std::vector<qint32> &runs, ChartQuantity quantity,
                                                ChartAxisX axis) const
{
    return buildChartSeries(*m_store, runs, quantity, axis);
}

void Workspace::exportRuns(const QList<qint32> &runs, const TrackFormat &format, const QString &path) const
{
    exportRunsToFile(*m_store, runs, format, path);
}
