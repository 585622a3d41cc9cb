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
        if (rc == SQLITE_DONE) // the statement before ran to its end
            rc = SQLITE_OK;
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

QDate TrackStore::today() const
{
    return m_today ? m_today() : QDate::currentDate();
}

TrackStore::CheckResult TrackStore::checkForWriting(CheckStop *stop) const
{
    if (!m_db) {
        CheckResult r;
        r.ok = true; // no file: nothing that could be damaged
        return r;
    }
    const std::optional<FileIdentity> now = checkrecord::identityOf(m_path);
    const std::optional<checkrecord::Record> record = checkrecord::read(m_path);
    if (now && record && record->file == *now)
        return lightCheck(stop);
    return fullCheck(stop);
}

TrackStore::CheckResult TrackStore::fullCheck(CheckStop *stop) const
{
    if (!m_db) {
        CheckResult r;
        r.ok = true;
        return r;
    }
    return checkResultOf(recordedIntegrityCheck(stop));
}

QStringList TrackStore::recordedIntegrityCheck(CheckStop *stop) const
{
    // The file as it was before the check and after it: a pass is recorded
    // only for a file that did not change while it was read.
    const std::optional<FileIdentity> before = checkrecord::identityOf(m_path);
    CheckConnection c(m_path);
    if (stop && !stop->begin(c.db))
        return {};
    // Not quick_check: it leaves out whether every index holds exactly the
    // rows of its table, and a change made through an index that lacks a
    // row misses that row.
    const QStringList rows = c.rows("PRAGMA integrity_check");
    if (stop)
        stop->end(); // before the connection closes
    const bool ok = rows == QStringList{QStringLiteral("ok")};
    if (!ok) {
        checkrecord::forget(m_path);
    } else if (!(stop && stop->stopped())) {
        const std::optional<FileIdentity> after = checkrecord::identityOf(m_path);
        if (before && after && *before == *after)
            checkrecord::write(m_path, checkrecord::Record{*before, today()});
    }
    return rows;
}

TrackStore::CheckResult TrackStore::lightCheck(CheckStop *stop) const
{
    CheckConnection c(m_path);
    if (stop && !stop->begin(c.db))
        return {};
    QStringList problems;
    auto one = [&](const char *sql) -> qint64 {
        const QStringList rows = c.rows(sql);
        bool ok = false;
        const qint64 v = rows.size() == 1 ? rows.front().toLongLong(&ok) : 0;
        if (!ok)
            problems << (rows.isEmpty() ? QString::fromUtf8(sql) : rows.join(QStringLiteral("; ")));
        return v;
    };
    // What the open checked, again on what the file holds now: a file
    // changed under the same size and time (a disk's or a tool's doing)
    // still has to be ours and of a format this program writes.
    if (one("PRAGMA application_id") != kApplicationId)
        problems << QStringLiteral("application_id");
    const qint64 version = one("PRAGMA user_version");
    if (version < kOldestFormatVersion || version > kFormatVersion)
        problems << QStringLiteral("user_version %1").arg(version);
    const qint64 pages = one("PRAGMA page_count");
    const qint64 pageSize = one("PRAGMA page_size");
    const std::optional<FileIdentity> id = checkrecord::identityOf(m_path);
    if (!id || pages * pageSize > id->size)
        problems << QStringLiteral("page_count %1").arg(pages);
    const qint64 tables = one("SELECT count(*) FROM sqlite_schema WHERE name IN "
                              "('track_points','runs','track_points_beh','zone_sets')");
    if (tables < 3)
        problems << QStringLiteral("sqlite_schema");
    // The small tables every write reads or rewrites, whole: the runs'
    // summaries and the zone sets. The points' table and its index are
    // checked page by page by SQLite as the write reads them.
    if (problems.isEmpty()) {
        QStringList rows = c.rows("PRAGMA integrity_check(runs)");
        if (version >= 2 && rows == QStringList{QStringLiteral("ok")})
            rows = c.rows("PRAGMA integrity_check(zone_sets)");
        if (rows != QStringList{QStringLiteral("ok")})
            problems << rows;
    }
    if (stop)
        stop->end();
    if (stop && stop->stopped())
        return {};
    if (problems.isEmpty())
        return checkResultOf({QStringLiteral("ok")});
    checkrecord::forget(m_path);
    return checkResultOf(problems);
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
    return recordedIntegrityCheck(nullptr);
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
