#pragma once
// The operations a user can start, shared by the window and morvika-cli: the
// file opened for reading or for writing (with its check, its daily backup
// and the figures kept with each run wired once), imports of any kind,
// downloads, comments, zone sets, the route page, the chart's series and the
// export. The front ends only gather input, call here and show the result;
// the window writes to the file through nothing else.
//
// Every write announces what it changed (runsChanged, zoneSetsChanged), so
// that whatever shows the runs follows the file instead of being refreshed
// by hand after each write.
#include "chart/chart_series.h"
#include "device/block_import.h"
#include "formats/file_import.h"
#include "map/route_colours.h"
#include "map/route_facts.h"
#include "runs/spikes.h"
#include "runs/training.h"
#include "store/track_store.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BackgroundCheck;
class DeviceSession;
class TrackFormat;

// The route of one run as the map shows it.
struct Route {
    qint32 run = 0;
    // Latitude, longitude, latitude, … of the run's points, in point order.
    std::vector<double> latLngs;
    RouteColours colours;
    // The run, its date and each point's time, distance, speed and heart
    // rate, for the page's title, kilometre marks and clicks.
    RouteFacts facts;
};

class Workspace : public QObject
{
    Q_OBJECT
  public:
    enum class Access {
        // Opens the file read-only, takes no lock and never creates it; every
        // write is refused.
        Read,
        // Takes the writer's lock and creates a missing file.
        Write,
    };
    // What becomes of a file that this workspace created: the window keeps
    // the empty file it starts with; a command that stored nothing leaves no
    // new file behind.
    enum class NewFile { Keep, RemoveIfUnused };

    // Throws AppError for an empty name and StoreError for a file that cannot
    // be used (not ours, damaged, newer, in use by another writer, missing
    // when only read).
    Workspace(const QString &name, Access access, NewFile newFile = NewFile::Keep);
    ~Workspace() override;
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    // Everything below reads through this; writes go through the operations.
    const TrackStore &store() const { return *m_store; }
    const QString &path() const { return m_store->path(); }
    Access access() const { return m_access; }

    // --- The check before writing --------------------------------------

    // Starts the check of an existing file in a worker thread, so that a
    // window need not wait for a long file at its start; `ready` runs on the
    // thread of `context` when the verdict is in. False when the file needs
    // none (one just created).
    bool startCheck(QObject *context, std::function<void()> ready);
    // Takes the verdict of the check started above, waiting for it (or
    // running it now if it was not started): the text to tell the user once
    // when the file failed it, else nothing.
    std::optional<QString> takeCheck();
    // The file may be written: its check has passed, or has not run yet.
    bool writable() const { return m_store->checkState() != TrackStore::CheckState::Failed; }
    // Makes sure the file passed its check before the first write (taking
    // the worker's verdict or checking here); throws StoreError, with the
    // words that name the file, the problem and the backup, when it did not.
    // Every write below starts here; a front end calls it itself only to
    // refuse before it asks the user or a device anything.
    void checkBeforeWriting();
    // The same and all else the day's first write runs first (the day's
    // backup, the move to this format): on a long history seconds of reading
    // and copying, which a window runs in a worker thread while the write
    // waits. Nothing else may use this workspace while it runs.
    bool writePreparationDue() const;
    void prepareForWriting();
    // The full integrity check, on a connection of its own: its lines (a
    // single "ok" for a sound file), and for a damaged file the words every
    // write is refused with, so that the user meets one message for one fault.
    struct FullCheck {
        QStringList lines;
        QString failureText;
    };
    FullCheck fullCheck();

    // --- Writes ----------------------------------------------------------

    // Reads and stores one file of any kind recognised by its content, all
    // of it or nothing (see formats::importFile).
    formats::FileImportResult importFile(const QByteArray &rawName, const QString &name,
                                         const formats::ImportOptions &options = {});
    // Stores points numbered after every point in the file (a reader of
    // another kind of track); returns the runs that received them.
    std::vector<qint32> storePoints(const std::vector<TrackPoint> &points);
    // Stores a block of device records as a download does.
    BlockImportResult storeDownloadedBlock(QByteArrayView block);
    // Makes the device session store the blocks it downloads here.
    void attachDevice(DeviceSession &session);
    // Sets a run's comment (cut and normalised by the caller); false when the
    // run has no points.
    bool setComment(qint32 run, const QString &text);
    // Edits, each undoable (TrackStore's): the edit made, if any.
    std::optional<qint64> setSport(const std::vector<qint32> &runs, Sport sport);
    qint64 deleteRuns(const std::vector<qint32> &runs);
    std::optional<qint64> trimRun(qint32 run, std::optional<qint64> fromMs, std::optional<qint64> toMs);
    TrackStore::Split splitRun(qint32 run, qint64 atMs);
    qint64 mergeRuns(const std::vector<qint32> &runs);
    // The run's GPS spikes under its sport's limit, and their removal as one
    // edit (none when the run has none).
    std::vector<spikes::Spike> spikes(qint32 run) const;
    std::optional<qint64> removeSpikes(qint32 run);
    // Undoes the edit, or the newest one when none is named; throws
    // AppError when there is none or a later edit touched its runs.
    TrackStore::Edit undo(std::optional<qint64> edit = std::nullopt);
    int purgeEdits(qint64 madeBeforeUtcMs);
    // Stores a zone set, replacing the set of the same day and removing the
    // one valid from `replaces`.
    void putZoneSet(const ZoneSet &set, const QDate &replaces = QDate());
    // Removes the set valid from `day`; false when there is none.
    bool removeZoneSet(const QDate &day);

    // --- Reads -----------------------------------------------------------

    // The overview's figures of every run. Figures that the file lacks are
    // measured here and kept with the next write, never by looking.
    std::vector<training::RunFigures> runFigures();
    // The route of a run with its colours starting as `colouring`; the zone
    // set of the run's day colours the heart rate. Throws the no-such-run
    // error for a run without points.
    Route route(qint32 run, RouteColouring colouring = RouteColouring::None) const;
    // One series per run, in the order given, coloured by position.
    std::vector<ChartSeries> chartSeries(const std::vector<qint32> &runs, ChartQuantity quantity,
                                         ChartAxisX axis) const;
    // Writes the runs, in the order given, to the file at `path` (never over
    // the data file or its backups), all of it or nothing.
    void exportRuns(const QList<qint32> &runs, const TrackFormat &format, const QString &path) const;

  signals:
    // Points were stored into these runs, or their comments changed.
    void runsChanged(const QList<qint32> &runs);
    // The zone sets changed, and with them the zones of every run.
    void zoneSetsChanged();

  private:
    // `figuresChanged`: the runs got new figures with the write (new
    // points, another sport).
    void announce(const std::vector<qint32> &runs, bool figuresChanged = true);
    bool needsCheck() const;
    // Hands the worker's verdict in as the file's check (starting the check
    // first when asked and nobody did); false when there was none to take.
    bool takeWorkerVerdict(bool startIfNeeded);
    // Keeps the figures measured by a reader, now that the file is written
    // anyway.
    void keepMeasuredFigures(const std::vector<qint32> &changed) noexcept;

    std::unique_ptr<TrackStore> m_store;
    Access m_access;
    NewFile m_newFile;
    std::unique_ptr<BackgroundCheck> m_check;
    std::vector<std::pair<qint32, QByteArray>> m_measured;
};
