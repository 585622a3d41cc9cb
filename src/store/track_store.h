#pragma once
// The track point file behy.cds: an SQLite database holding every track point
// and one summary row per run. Every change is committed when it happens.
// Before the first write of a day a copy of the file is kept beside it as
// <file>.bak (one generation), made with SQLite's online backup API.
#include "store/track_point.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

struct sqlite3;
class QLockFile;

// The words for a run number that has no points in the file at `path`;
// every reader of one run says it the same way.
QString noSuchRunText(qint64 run, const QString &path);

class TrackStore
{
  public:
    static constexpr int kApplicationId = 0x4D72766B; // "Mrvk"
    static constexpr int kFormatVersion = 1;

    enum class Mode {
        // Takes the exclusive lock file beside the file (a second writer is
        // refused), creates a missing file, and may write.
        ReadWrite,
        // Opens the file read-only and takes no lock file, so it works in a
        // read-only folder or mount and while a writer has the file open;
        // SQLite's own locking keeps what it reads consistent. A missing or
        // empty file reads as an empty table and is not created. Every write
        // is refused with StoreError.
        ReadOnly,
    };

    // Opens the file named `name` (made absolute by absolutePath()), or, in
    // ReadWrite mode, creates it empty when it does not exist (or is empty).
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

    // The absolute path of the file.
    const QString &path() const { return m_path; }
    // The daily copy kept beside the file: path() + ".bak".
    QString backupPath() const;
    Mode mode() const { return m_mode; }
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
    // transaction; without a maker their figures are dropped. The store
    // does not read them: the maker's layer checks what it gets back.
    using FiguresMaker = std::function<QByteArray(std::span<const TrackPoint> points)>;
    void setFiguresMaker(FiguresMaker make);
    struct RunWithFigures {
        RunSummary summary;
        QByteArray figures; // empty when none are stored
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

    // The points of one run in rising ID.
    std::vector<TrackPoint> points(qint32 run) const;
    void forEachPoint(qint32 run, const std::function<void(const TrackPoint &)> &fn) const;
    // The date and time (as stampMs) and the speed of a run's points in
    // rising ID: all the speed chart reads, without the rest of each row.
    void forEachSpeed(qint32 run, const std::function<void(qint64 stampMs, double speed)> &fn) const;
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

    // Sets the comment of a run (stored on its first point). Returns false
    // when the run has no points.
    bool setComment(qint32 run, const QString &text);

    // Writing into a damaged file can spread the damage (a damaged list of
    // free pages hands out pages still in use), so the first write after an
    // open waits for PRAGMA quick_check to pass. The first write runs the
    // check itself unless a result was handed in with acceptCheck(); after a
    // failed check every write throws StoreError naming the file and the
    // backup, until the file is opened again.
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
    // Runs PRAGMA quick_check on a read-only connection of its own. Changes
    // nothing in this object, so it may run in a worker thread while this
    // store is used (and written) elsewhere.
    CheckResult quickCheck(CheckStop *stop = nullptr) const;
    // Takes a result of quickCheck() as the check before the first write.
    void acceptCheck(const CheckResult &result);
    CheckState checkState() const { return m_check; }
    // After a failed check: the message every write is refused with, naming
    // the file, the problem and the backup and how to restore it; else empty.
    QString checkFailureText() const;
    // The full PRAGMA integrity_check on a read-only connection of its own:
    // its lines, a single "ok" for a sound file.
    QStringList integrityCheck() const;

    // The day that decides when the daily backup is due (local date of the
    // system clock unless set, for tests).
    void setToday(std::function<QDate()> today);

  private:
    void openExisting();
    void createSchema();
    void lockFile();
    void beforeWrite();
    void backupIfDue();
    void writeBackup();
    [[noreturn]] void fail(const QString &what) const;
    void exec(const char *sql) const;
    bool hasFiguresColumn() const;

    QString m_path;
    Mode m_mode = Mode::ReadWrite;
    sqlite3 *m_db = nullptr; // null for a missing file opened read-only
    std::unique_ptr<QLockFile> m_lock;
    bool m_createdNew = false;
    CheckState m_check = CheckState::Unchecked;
    QString m_checkProblem;
    std::function<QDate()> m_today;
    QDate m_backupDay; // the day whose backup exists
    FiguresMaker m_figuresMaker;
};
