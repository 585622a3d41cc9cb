#pragma once
// The track point file behy.cds: an SQLite database holding every track point
// and one summary row per run. Every change is committed when it happens.
// Before the first write of a day a checked copy of the file is kept beside
// it as <file>.bak, the copies of the six days written before that as
// <file>.bak.1 (the newer) to <file>.bak.6.
#include "base/app_error.h"
#include "store/check_record.h"
#include "store/geo.h"
#include "store/track_point.h"
#include "store/watch_data.h"
#include "store/zone_set.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <vector>

struct sqlite3;
class FileLock;

// The words for a run number that has no points in the file at `path`;
// every reader of one run says it the same way.
QString noSuchRunText(qint64 run, const QString &path);
// The failure of asking for a run the file does not hold, of one kind in
// every command.
AppError noSuchRunError(qint64 run, const QString &path);
QString noSuchEditText(qint64 edit);
QString editBlockedText(qint64 edit, qint64 later);

class TrackStore
{
  public:
    static constexpr int kApplicationId = 0x4D72766B; // "Mrvk"
    // 2: heart-rate zone sets (table zone_sets) and the figures kept with
    // each run summary (runs.figures).
    // 3: each point's offset from UTC (track_points.utc_offset), and run
    // summaries and figures measured in instants.
    // 4: each run's sport (runs.sport), the history of edits that can be
    // undone (edits, edit_runs, edit_points) and the highest numbers ever
    // used (numbering).
    // 5: edits that keep only what they change: the points they take out
    // stay in track_points under a run of no runs row (the deleted run's own
    // number, or minus the edit's), and edit_moves says where they moved.
    // 6: the runner's sex on each zone set (zone_sets.sex), for the load.
    // 7: what today's watches record beside the points: cadence, power and
    // temperature (point_extras, one row for a point that has any), the
    // watch's laps (laps, and edit_laps for the edits that move them) and
    // the files imported before, by their content (imported_files).
    // A file of an older format is read as it is (its points' offsets from
    // the zone's rules) and brought up to this one at its first write, after
    // a byte-for-byte copy <file>.v<old>.bak.
    static constexpr int kFormatVersion = 7;
    static constexpr int kOldestFormatVersion = 1;

    enum class Mode {
        // Takes the writer's lock of the file, whatever name reached it (a
        // second writer through any name is refused), creates a missing
        // file, and may write.
        ReadWrite,
        // Opens the file read-only and takes no lock file, so it works in a
        // read-only folder or mount and while a writer has the file open;
        // SQLite's own locking keeps what it reads consistent. The one
        // exception is a journal left by a write that broke off (a crash):
        // SQLite cannot roll it back read-only, so the reader takes the
        // writer's lock for the moment of the rollback when it may write to
        // the folder, and otherwise refuses with StoreError saying that the
        // file needs a writer first. A missing file
        // is refused with StoreError ("Soubor s daty … neexistuje.") and
        // never created; so is an empty one. Every write is refused with
        // StoreError.
        ReadOnly,
    };

    // Opens the file named `name` (made absolute by absolutePath()), or, in
    // ReadWrite mode, creates it empty when it does not exist (or is empty).
    // A file created here is removed again when the store is destroyed by an
    // exception before anything was stored in it.
    // Throws AppError for an empty name, and StoreError, naming the file and
    // the reason, for a file that is not ours, is damaged, has a newer format
    // or is in use by another writer. A file that is refused is never written.
    explicit TrackStore(const QString &name, Mode mode = Mode::ReadWrite);
    ~TrackStore();
    TrackStore(const TrackStore &) = delete;
    TrackStore &operator=(const TrackStore &) = delete;

    // The absolute path of the plain file a name given by the user stands
    // for: a relative name is taken in the working folder, and every
    // character is part of the name, so ":memory:", "file:x?mode=memory" and
    // ":other.db" are files there, never a memory database, a URI or a Qt
    // resource. Throws AppError of kind Usage for an empty name, which names
    // no file: the caller was called the wrong way.
    static QString absolutePath(const QString &name);

    // When this store created the file and nothing was stored in it since,
    // closes and removes it, so that a command that failed leaves nothing
    // behind; the store cannot be used afterwards. Otherwise does nothing.
    void discardIfUnused();

    // The absolute path of the file.
    const QString &path() const { return m_path; }
    // The daily copies kept beside the file, one per day on which it was
    // written: generation 0 is path() + ".bak" (the newest), generation k
    // path() + ".bak.<k>", up to kBackupGenerations - 1 (the oldest).
    static constexpr int kBackupGenerations = 7;
    QString backupPath(int generation = 0) const;
    // The daily copies that exist, newest first.
    QStringList existingBackups() const;
    Mode mode() const { return m_mode; }
    // The format of the file as it is now: an older one until the first
    // write migrates it.
    int formatVersion() const { return m_version; }
    // The copy kept before the file is migrated from `version`:
    // path() + ".v<version>.bak", or, when that name holds something else
    // than this very copy, the first free of path() + ".v<version>.<n>.bak"
    // (n from 1).
    QString migrationBackupPath(int version, int n = 0) const;
    static constexpr int kMigrationCopyNames = 100;
    bool createdNew() const { return m_createdNew; }

    // Every run in rising run number.
    std::vector<RunSummary> runs() const;
    std::optional<RunSummary> run(qint32 run) const;
    qint64 runCount() const;
    qint64 pointCount() const;

    // What a layer above computes from all the points of a run (its moving
    // time, its climb, its bests), kept in the run's summary row so that an
    // overview of every run reads no points. appendPoints() asks the maker
    // for the runs it touches and stores the answer in the same
    // transaction; without a maker their figures are dropped. Inside a
    // Batch the maker is asked once per run at commit(), from the run as
    // the batch leaves it, so that a long run handed over in many pieces
    // is measured once and not again at every piece. The maker gets the
    // run's sport as the file holds it (running for a run it does not hold
    // yet): what a body of the sport can cover sets what it measures. The
    // store does not read them: the maker's layer checks what it gets back.
    using FiguresMaker = std::function<QByteArray(std::span<const TrackPoint> points, Sport sport)>;
    void setFiguresMaker(FiguresMaker make);
    // Keeps figures computed later for runs that have none (stored by a
    // program that did not keep them, or before the file had them), so the
    // next overview need not read their points again. Only a cache: it
    // writes nothing to a file of an older format (that would migrate it)
    // and false when it cannot write; nothing else is changed either way.
    bool keepFigures(const std::vector<std::pair<qint32, QByteArray>> &figures) noexcept;
    struct RunWithFigures {
        RunSummary summary;
        QByteArray figures; // empty when none are stored
        bool operator==(const RunWithFigures &) const = default;
    };
    // Every run in rising run number, with its figures.
    std::vector<RunWithFigures> runsWithFigures() const;
    // The same without a copy: the figures are valid during the call only.
    void
    forEachRunWithFigures(const std::function<void(const RunSummary &, QByteArrayView figures)> &fn) const;

    // Where the numbering of a new download starts: the highest run number
    // and the highest point number in the table (0 and 0 when empty). Wider
    // than a stored number, so that a file edited by hand past the largest
    // number shows as such instead of wrapping round.
    struct NumberingBase {
        qint64 lastId = 0;
        qint64 lastRun = 0;
    };
    NumberingBase numberingBase() const;

    // Stores the points in one transaction, together with the summaries of
    // the runs they touch. Each point's ID must be above every ID already
    // stored. Returns the changed run numbers in rising order.
    std::vector<qint32> appendPoints(const std::vector<TrackPoint> &points);

    // Several writes as one, all or nothing: appendPoints and setComment
    // called while a batch is open become part of it, and nothing of them
    // reaches the file until commit(). A batch destroyed without commit() (an
    // exception on the way) leaves the file as it was. The check and the
    // daily backup run when the batch opens. One batch at a time.
    class Batch
    {
      public:
        explicit Batch(TrackStore &store);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        // Measures the figures of the runs the batch touched, then commits.
        void commit();
        // A point inside the batch to come back to: undoToMark() forgets
        // every write since the last mark(), and the batch goes on.
        void mark();
        void undoToMark();

      private:
        TrackStore &m_store;
        bool m_done = false;
        bool m_marked = false;
    };

    // One point by its number.
    std::optional<TrackPoint> point(qint32 id) const;
    // The points of one run in rising ID.
    std::vector<TrackPoint> points(qint32 run) const;
    void forEachPoint(qint32 run, const std::function<void(const TrackPoint &)> &fn) const;
    // The date and time (as stampMs) and the speed of a run's points in
    // rising ID: all the speed chart reads, without the rest of each row.
    void forEachSpeed(qint32 run, const std::function<void(qint64 stampMs, double speed)> &fn) const;
    // The measured values of a run's points in rising ID, without the
    // numbers and the comment: what the charts of every quantity read.
    struct Sample {
        qint64 stampMs = 0;
        double lat = 0, lon = 0, alt = 0, speed = 0;
        qint32 hr = 0;
    };
    void forEachSample(qint32 run, const std::function<void(const Sample &)> &fn) const;
    // The highest speed of a run (0 when none is above 0) and its heart
    // rates from 1 to 255 (0 is one the device did not record), counted by
    // SQLite without handing out the points.
    struct RunPeaks {
        double maxSpeed = 0;
        qint64 hrSum = 0;
        qint64 hrCount = 0;
        qint32 hrMax = 0;
    };
    RunPeaks runPeaks(qint32 run) const;

    // The heart-rate zone sets in rising valid-from date (none in a file of
    // the format before them).
    std::vector<ZoneSet> zoneSets() const;
    // Stores the set, replacing the one with the same valid-from date, and
    // in the same transaction removes the set valid from `replaces` (a set
    // whose date was changed). The caller has checked the set
    // (zones::problem); the file refuses bounds that do not rise.
    void putZoneSet(const ZoneSet &set, const QDate &replaces = QDate());
    // Removes the set valid from `day`; false when there is none.
    bool removeZoneSet(const QDate &day);

    // Cadence, power and temperature of points stored before (in this
    // batch or transaction, or earlier), one entry for each point that has
    // any; entries without a value are left out, and a point's row is
    // replaced whole. Throws std::invalid_argument for an ID with no point.
    void putPointExtras(std::span<const PointExtras> extras);
    // The run's points that have any of them, in rising ID (none in a file
    // of a format before them).
    std::vector<PointExtras> pointExtras(qint32 run) const;
    // The points of a run in rising ID, each with its extras or nullptr:
    // what an export or a table of every value reads. A run without extras
    // costs one lookup more than forEachPoint.
    void forEachPointWithExtras(qint32 run,
                                const std::function<void(const TrackPoint &, const PointExtras *)> &fn) const;
    // Whether any point of the run has extras.
    bool hasPointExtras(qint32 run) const;
    // Adds the watch's laps of a run (stored in the same batch, or before).
    void putLaps(qint32 run, std::span<const Lap> laps);
    // The run's laps in rising start (none when the file gave none).
    std::vector<Lap> laps(qint32 run) const;

    // The files imported before, by a hash of their content, so that a file
    // copied or renamed is still known and a run the user deleted does not
    // come back from its file. Empty in a file of a format before them.
    bool knowsFile(const QByteArray &hash) const;
    std::set<QByteArray> knownFiles() const;
    // Remembers a file as imported (inside the import's batch, so that a
    // file whose runs were not stored is not remembered). `runs`: the runs
    // it gave or matched.
    void rememberFile(const QByteArray &hash, qint64 size, const std::vector<qint32> &runs);

    // Changes a user makes to what is stored, each an edit that undo() takes
    // back exactly: the same run and point numbers, every field, comments,
    // sport, summaries and figures. An edit keeps the rows it touched until
    // purgeEdits() forgets it. Runs that do not exist throw the error of
    // noSuchRunError(), and nothing is changed.
    struct Edit {
        qint64 id = 0;
        qint64 madeUtcMs = 0;
        QString kind;             // sport, delete, trim, split, merge, spikes
        std::vector<qint32> runs; // the runs it touched, in the order given
        QString detail;           // sport: the new sport's key
    };
    // Newest first; none in a file of a format before edits.
    std::vector<Edit> edits() const;
    // The newest later edit that touched one of the edit's runs, which must
    // be undone first; none when the edit can be undone now.
    std::optional<Edit> blockingEdit(qint64 edit) const;
    // The sport of a run being stored now, as its file names it: part of
    // storing the run, not an edit.
    void setSportOfNewRun(qint32 run, Sport sport);
    // The edit made, or none when every run had the sport already. The
    // changed runs' figures are measured again for the new sport in the
    // same transaction (dropped without a maker).
    std::optional<qint64> setSport(const std::vector<qint32> &runs, Sport sport);
    qint64 deleteRuns(const std::vector<qint32> &runs);
    // The reshaping edits measure the summary and the figures of every run
    // they leave again, from the points as they are left. Elapsed times are
    // in ms from the run's earliest point.
    // Keeps the points from `fromMs` to `toMs` (inclusive; an end not given
    // is the run's own); none when every point stays. Throws AppError when
    // no point would stay or the stretch ends before it starts.
    std::optional<qint64> trimRun(qint32 run, std::optional<qint64> fromMs, std::optional<qint64> toMs);
    // The points from `atMs` on become a new run under the next number never
    // used; the first part keeps the number, the comment and the sport.
    // Throws AppError when `atMs` is at or before the first point or after
    // the last.
    struct Split {
        qint64 edit = 0;
        qint32 secondRun = 0;
    };
    Split splitRun(qint32 run, qint64 atMs);
    // The runs become the one that starts first, their points in time order
    // (renumbered above every number used when their numbers are not in that
    // order); its comment and sport stay, the others' comments are added to
    // it. Throws AppError for fewer than two runs or runs whose times overlap.
    qint64 mergeRuns(const std::vector<qint32> &runs);
    // What mergeRuns would refuse, thrown the same way, without a write;
    // else the run the others would merge into.
    qint32 checkMerge(const std::vector<qint32> &runs) const;
    // Removes the points of the run by their numbers, as one edit of `kind`
    // (spikes); none when there are none to remove. Throws AppError when
    // they are every point of the run or not all of it.
    std::optional<qint64> removePoints(qint32 run, const std::vector<qint32> &ids, const QString &kind);
    // Throws AppError naming the edit when there is no such edit or a later
    // one touched its runs; returns the runs given back.
    std::vector<qint32> undo(qint64 edit);
    // Forgets the edits made before the instant; how many.
    int purgeEdits(qint64 madeBeforeUtcMs);
    // The clock of edits (the system's unless set, for tests).
    void setClock(std::function<qint64()> now) { m_now = std::move(now); }

    // For tests of a crash during the migration: called after the copy of
    // the old file is made and before the change is committed.
    void setBeforeMigrationCommit(std::function<void()> hook) { m_beforeMigrationCommit = std::move(hook); }

    // Sets the comment of a run (stored on its first point). Returns false
    // when the run has no points.
    bool setComment(qint32 run, const QString &text);

    // Writing into a damaged file can spread the damage (a damaged list of
    // free pages hands out pages still in use, an index that lacks rows makes
    // a change miss them), so the first write after an open waits for
    // checkForWriting() to pass. The first write runs the check itself
    // unless a result was handed in with acceptCheck(), and the day's backup
    // is made only of a file that passed it. After a failed check every write throws StoreError naming the
    // file and the backups, until the file is opened again.
    enum class CheckState { Unchecked, Passed, Failed };
    struct CheckResult {
        bool ok = false;
        QString problem; // the check's report when not ok (first lines)
    };
    // Ends a check running in another thread early (a window closed before
    // its check ended need not read the rest of a long file). A check
    // stopped, or started after stop(), says nothing of the file: its
    // result must not be handed in.
    class CheckStop
    {
      public:
        void stop();
        bool stopped() const;

      private:
        friend class TrackStore;
        bool begin(sqlite3 *db); // false when stopped already
        void end();
        mutable std::mutex m_lock;
        sqlite3 *m_db = nullptr;
        bool m_stopped = false;
    };
    // The check a file must pass before its first write after an open, on a
    // read-only connection of its own; the one place that decides which
    // check that is. A file whose record of its last full check
    // (store/check_record.h) still names it as it is now (same device,
    // inode, size and modification time: only this program wrote it since)
    // gets the light check of what a write relies on: the header, the
    // application id and format, the tables every write reads, and the
    // small tables checked whole (runs, zone_sets). Every other file (no
    // record, a change made by another program, a new file under the name, a
    // restored or copied one) gets fullCheck(). SQLite's own page checks
    // (cell_size_check on the writer's connection) run on every page a write
    // reads. Changes nothing in this object, so it may run in a worker
    // thread while this store is used (and written) elsewhere.
    CheckResult checkForWriting(CheckStop *stop = nullptr) const;
    // The full PRAGMA integrity_check, which also compares every index with
    // its table; a pass on a file that did not change while it ran is
    // recorded, with the day, so the next writes need only the light check.
    CheckResult fullCheck(CheckStop *stop = nullptr) const;
    // Throws StoreError when the file must not be written whatever its
    // content: opened for reading, reachable by more than one name (a hard
    // link: SQLite names its journal after the name it was opened by, so a
    // crash would leave a journal the other names never see), or a file or
    // folder this user may not write (the journal goes beside the file).
    // Every write starts here, before anything (a backup) is created.
    void refuseUnsafeWrite() const;
    // The verdict on the rows a check pragma returned, with the first lines
    // of its report as the problem, whichever check ran.
    static CheckResult checkResultOf(const QStringList &rows);
    // What the first write of a day runs before it changes anything (the
    // check, the day's backup, the move to this format), run now without a
    // write, so that a program with a window can run it in a worker thread
    // while the write it protects waits. Due when any of it may be left.
    bool writePreparationDue() const;
    void prepareForWriting();
    // Takes a result of checkForWriting() as the check before the first write.
    void acceptCheck(const CheckResult &result);
    CheckState checkState() const { return m_check; }
    // After a failed check: the message every write is refused with, naming
    // the file, the problem and the backup and how to restore it; else empty.
    QString checkFailureText() const;
    // The full PRAGMA integrity_check on a read-only connection of its own:
    // its lines, a single "ok" for a sound file (recorded as fullCheck does).
    QStringList integrityCheck() const;

    // The day that decides when the daily backup is due (local date of the
    // system clock unless set, for tests).
    void setToday(std::function<QDate()> today);

  private:
    void openExisting();
    // Rolls back a journal left by a write that broke off, under the
    // writer's lock, when this user may write to the folder; true when
    // another program held that lock.
    bool rollBackForReadingIfNeeded();
    void createSchema();
    void createZoneSets();
    void addZoneSetSex();
    void createEditTables();
    void createEditMoves();
    // What an edit keeps of the points of a run it touches
    // (edit_runs.points).
    enum class KeptPoints {
        None = 0,    // the points stay as they are (a change of sport)
        All = 1,     // a copy of every point (the edits of format 4)
        Changed = 2, // the rows it changes (keepPointRow) and where it moved
                     // points to (moveStretches); the rest stays in place
        InPlace = 3, // the points stay where they are, hidden with their
                     // runs row (a deleted run)
    };
    // Keeps the runs rows as they are now, and their points as `kept` says.
    qint64 beginEdit(const QString &kind, const std::vector<qint32> &runs, KeptPoints kept,
                     const QString &detail = {});
    // Keeps the row of point `id` as it is now, unless the edit kept it
    // already: the first copy is the one from before the edit.
    void keepPointRow(qint64 edit, qint32 id);
    // Points numbered first to last (of one run, with others' between).
    struct IdStretch {
        qint64 first = 0;
        qint64 last = 0;
    };
    // The stretches of `points` (a run's, in rising ID) that `picked` marks.
    static std::vector<IdStretch> stretchesOf(const std::vector<TrackPoint> &points,
                                              const std::vector<char> &picked);
    // Moves the points of the stretches from run `from` to run `to` (-edit:
    // kept by the edit, out of every run), and notes it for the undo.
    void moveStretches(qint64 edit, const std::vector<IdStretch> &stretches, qint32 from, qint32 to);
    void noteMove(qint64 edit, qint32 from, qint32 to, qint64 firstId, qint64 lastId);
    void forgetEdit(qint64 edit);
    // Adds the next point (in rising ID) to a run's summary; `route` goes on
    // with the summary's route, made at its first use.
    static void addToSummary(RunSummary &r, const TrackPoint &p, std::optional<geo::Route> &route);
    // The summary and the figures of a run an edit leaves holding `points`
    // (all of them, in rising ID), measured on threads of their own while
    // the edit changes the file; `points` must outlive the Measuring.
    struct Measuring {
        std::future<RunSummary> summary;
        std::future<std::optional<QByteArray>> figures;
    };
    Measuring measure(qint32 run, const QString &comment, Sport sport,
                      std::span<const TrackPoint> points) const;
    // Writes the runs row from what was measured and puts the comment on
    // the run's first point; `edit` keeps the rows that changes (0: the edit
    // kept them all).
    void storeMeasured(qint64 edit, Measuring &m, std::span<const TrackPoint> points);
    // The runs of a merge, the one that starts first first, or the reason
    // it is refused.
    std::vector<RunSummary> mergeParts(const std::vector<qint32> &runs) const;
    // The run's points, or the no-such-run error.
    std::vector<TrackPoint> existingRunPoints(qint32 run, RunSummary *summary) const;
    // Removes the points of the run `r` describes as one edit.
    qint64 removePointsOf(const RunSummary &r, std::vector<TrackPoint> points, const std::vector<char> &goes,
                          const QString &kind, const QString &detail);
    // The SELECT of runs rows as readRun() reads them.
    QByteArray runQuery(const char *rest, const char *more = "") const;
    void beforeWrite();
    void backupIfDue();
    // After a commit of ours: the record of the last full check follows the
    // file's new size and time, when it named the file just before.
    // `stored`: the commit holds something the user stored (not only a
    // cache), so a file made by this store is kept.
    void noteOwnCommit(bool stored = true);
    CheckResult lightCheck(CheckStop *stop) const;
    QStringList recordedIntegrityCheck(CheckStop *stop) const;
    QDate today() const;
    bool copyWithKernel(const QString &target, QString *reason);
    void migrate();
    void copyForMigration(const QString &target);
    void writeBackup();
    void rotateBackups();
    [[noreturn]] void fail(StoreFault::Cause cause) const;
    StoreFault checkFailure() const;
    void exec(const char *sql) const;
    void removeOwnFile();
    void addUtcOffsets();
    void createWatchTables();
    // Lap rows an edit moves from run `from` to run `to`, noted for its undo.
    void moveLaps(qint64 edit, qint32 from, qint32 to, std::optional<qint64> fromInstantMs = std::nullopt);
    // The extras of points whose rows an edit gives new numbers: copied to
    // the new number, the old row kept for the undo.
    void copyExtras(qint64 oldId, qint64 newId);

    // The offsets' column, or NULL in a file from before them.
    const char *offsetColumn() const;
    // SELECT of every column of the points (as readPoint reads them), then
    // `where`.
    QByteArray pointQuery(const char *where) const;
    // Where a statement finds one run's points, in rising ID: ?1 the run,
    // ?2 and ?3 the lowest and highest of its IDs, which runRange gives.
    static constexpr const char *kRunRows = "WHERE ID BETWEEN ?2 AND ?3 AND +ID_beh = ?1";
    static constexpr const char *kRunRowsByIndex = "WHERE ID_beh = ?1 AND ID BETWEEN ?2 AND ?3";
    struct RunRange {
        qint64 first = 0;
        qint64 last = -1;
        bool stretch = false; // read along the table (kRunRows), else kRunRowsByIndex
        const char *where() const { return stretch ? kRunRows : kRunRowsByIndex; }
    };
    RunRange runRange(qint32 run) const;
    // The figures of the runs a batch touched, measured from what it leaves
    // in the file, in the batch's transaction.
    void storeDueFigures();

    QString m_path;
    Mode m_mode = Mode::ReadWrite;
    // The lock is declared first so that it is destroyed last, after the
    // database is closed: its descriptor must outlive SQLite's locks.
    std::unique_ptr<FileLock> m_lock;
    sqlite3 *m_db = nullptr;
    bool m_createdNew = false;
    bool m_madeFile = false;        // the file did not exist before this store
    bool m_storedSinceOpen = false; // a change was committed
    int m_uncaughtAtOpen = 0;
    CheckState m_check = CheckState::Unchecked;
    QString m_checkProblem;
    std::function<QDate()> m_today;
    // The file as stat() saw it before the write now running, outside any
    // transaction; empty when not known.
    std::optional<FileIdentity> m_beforeWrite;
    QDate m_backupDay; // the day whose backup exists
    int m_version = kFormatVersion;
    std::function<qint64()> m_now;
    std::function<void()> m_beforeMigrationCommit;
    FiguresMaker m_figuresMaker;
    bool m_inBatch = false;
    // Runs an open batch appended to: their figures are measured at its
    // commit. A run the batch undid again has no points then and is left.
    std::set<qint32> m_figuresDue;
};
