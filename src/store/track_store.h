#pragma once
// The track point file behy.cds: an SQLite database holding every track point
// and one summary row per run. Every change is committed when it happens.
#include "store/track_point.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
class QLockFile;

class TrackStore
{
  public:
    static constexpr int kApplicationId = 0x4D72766B; // "Mrvk"
    static constexpr int kFormatVersion = 1;

    // Opens the file, or creates it empty when it does not exist (or is empty).
    // Throws StoreError, naming the file and the reason, for a file that is not
    // ours, is damaged, has a newer format or is in use by another program.
    // A file that is refused is never written.
    explicit TrackStore(const QString &path);
    ~TrackStore();
    TrackStore(const TrackStore &) = delete;
    TrackStore &operator=(const TrackStore &) = delete;

    const QString &path() const { return m_path; }
    bool createdNew() const { return m_createdNew; }

    // Every run in rising run number.
    std::vector<RunSummary> runs() const;
    std::optional<RunSummary> run(qint32 run) const;
    qint64 runCount() const;
    qint64 pointCount() const;

    // Where the numbering of a new download starts: the highest run number
    // and the highest point number in the table (0 and 0 when empty).
    struct NumberingBase {
        qint32 lastId = 0;
        qint32 lastRun = 0;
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

    // Sets the comment of a run (stored on its first point). Returns false
    // when the run has no points.
    bool setComment(qint32 run, const QString &text);

  private:
    void openExisting();
    void createSchema();
    void lockFile();
    [[noreturn]] void fail(const QString &what) const;
    void exec(const char *sql) const;

    QString m_path;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    bool m_createdNew = false;
};
