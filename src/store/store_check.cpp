// The checks of the file: the check before the first write, the full check
// of morvika-cli check, and the words a failed one is told in.
#include "store/track_store.h"

#include "store/point_codec.h"
#include "store/sqlite_statement.h"
#include "store/store_texts.h"

#include <QFile>
#include <QStringList>

using namespace storesql;

namespace
{

constexpr int kReportedProblemLines = 3;

// A read-only connection of its own, for checks that may run in another
// thread than the store's.
struct CheckConnection {
    explicit CheckConnection(const QString &path)
    {
        rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_busy_timeout(db, kBusyWaitMs);
    }
    ~CheckConnection() { sqlite3_close(db); }
    CheckConnection(const CheckConnection &) = delete;
    CheckConnection &operator=(const CheckConnection &) = delete;

    // The rows of a check pragma, or the reason it could not run.
    QStringList rows(const char *sql)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            out << reasonText(rc, db);
        return out;
    }

    sqlite3 *db = nullptr;
    int rc = SQLITE_OK;
};

} // namespace

void TrackStore::CheckStop::stop()
{
    const std::lock_guard<std::mutex> g(m_lock);
    m_stopped = true;
    if (m_db)
        sqlite3_interrupt(m_db); // safe from another thread while the check runs
}

bool TrackStore::CheckStop::stopped() const
{
    const std::lock_guard<std::mutex> g(m_lock);
    return m_stopped;
}

bool TrackStore::CheckStop::begin(sqlite3 *db)
{
    const std::lock_guard<std::mutex> g(m_lock);
    m_db = db;
    return !m_stopped;
}

void TrackStore::CheckStop::end()
{
    const std::lock_guard<std::mutex> g(m_lock);
    m_db = nullptr;
}

TrackStore::CheckResult TrackStore::checkForWriting(CheckStop *stop) const
{
    CheckResult r;
    if (!m_db) {
        r.ok = true; // no file: nothing that could be damaged
        return r;
    }
    CheckConnection c(m_path);
    if (stop && !stop->begin(c.db))
        return r;
    // Not quick_check: it leaves out whether every index holds exactly the
    // rows of its table, and a change made through an index that lacks a
    // row misses that row.
    const QStringList rows = c.rows("PRAGMA integrity_check");
    if (stop)
        stop->end(); // before the connection closes
    return checkResultOf(rows);
}

TrackStore::CheckResult TrackStore::checkResultOf(const QStringList &rows)
{
    CheckResult r;
    r.ok = rows == QStringList{QStringLiteral("ok")};
    if (!r.ok) {
        QStringList shown;
        // A report starts with a line naming the database ("*** in database
        // main ***"), which tells the user nothing.
        for (const QString &row : rows)
            for (const QString &line : row.split(u'\n', Qt::SkipEmptyParts))
                if (!line.startsWith(QStringLiteral("***")) && shown.size() < kReportedProblemLines)
                    shown << line.trimmed();
        r.problem = shown.join(QStringLiteral("; "));
    }
    return r;
}

void TrackStore::acceptCheck(const CheckResult &result)
{
    m_check = result.ok ? CheckState::Passed : CheckState::Failed;
    m_checkProblem = result.ok ? QString() : result.problem;
}

QStringList TrackStore::integrityCheck() const
{
    if (!m_db)
        return {QStringLiteral("ok")};
    CheckConnection c(m_path);
    return c.rows("PRAGMA integrity_check");
}

QString TrackStore::checkFailureText() const
{
    if (m_check != CheckState::Failed)
        return {};
    return storetext::faultText(checkFailure());
}

StoreFault TrackStore::checkFailure() const
{
    StoreFault f;
    f.kind = StoreFault::Kind::Damaged;
    f.path = displayName(m_path);
    f.system = m_checkProblem;
    const QStringList backups = existingBackups();
    f.number = backups.size();
    QStringList names;
    for (const QString &b : backups)
        names << displayName(b);
    f.other = backups.isEmpty() ? displayName(backupPath()) : names.join(QStringLiteral(", "));
    f.flag = !backups.isEmpty();
    return f;
}
