#pragma once
// The store's own thin layer over the SQLite C API: prepared statements and
// transactions that turn every failure into a StoreError naming the file.
// Only the files of src/store include it.
#include "base/app_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <sqlite3.h>

namespace storesql
{

// How long a statement waits for another program's lock before it fails.
constexpr int kBusyWaitMs = 5000;

inline QString displayName(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The user's words for an SQLite result code.
QString reasonText(int rc, sqlite3 *db);
// The fault of a file at `path` that cannot be used, for `cause`.
StoreFault unusable(const QString &path, StoreFault::Cause cause);
// The fault of an SQLite failure `rc` on the file at `path`.
StoreFault sqliteFault(const QString &path, int rc, sqlite3 *db);
// Throws StoreError of `fault`, worded by the store's texts.
[[noreturn]] void raiseFault(const StoreFault &fault);

// A prepared statement that finalizes itself and turns SQLite failures into
// StoreError with the file's name.
class Stmt
{
  public:
    Stmt(sqlite3 *db, const char *sql, const QString &path) : m_db(db), m_path(path)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK)
            check(sqlite3_errcode(db));
    }
    Stmt(sqlite3 *db, const QByteArray &sql, const QString &path) : Stmt(db, sql.constData(), path) {}
    ~Stmt() { sqlite3_finalize(m_st); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    Stmt &bind(int i, qint64 v)
    {
        check(sqlite3_bind_int64(m_st, i, v));
        return *this;
    }
    Stmt &bind(int i, double v)
    {
        check(sqlite3_bind_double(m_st, i, v));
        return *this;
    }
    Stmt &bindBlob(int i, const QByteArray &data)
    {
        check(sqlite3_bind_blob(m_st, i, data.constData(), int(data.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Stmt &bindNull(int i)
    {
        check(sqlite3_bind_null(m_st, i));
        return *this;
    }
    Stmt &bind(int i, const QByteArray &utf8)
    {
        check(sqlite3_bind_text(m_st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Text that need not outlive the call (SQLite copies it).
    Stmt &bindText(int i, QByteArrayView utf8)
    {
        check(sqlite3_bind_text(m_st, i, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is available.
    bool step()
    {
        int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        check(rc);
        return false;
    }
    void run()
    {
        step();
        sqlite3_reset(m_st);
    }
    void reset()
    {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }
    qint64 i64(int c) const { return sqlite3_column_int64(m_st, c); }
    double dbl(int c) const { return sqlite3_column_double(m_st, c); }
    bool isNull(int c) const { return sqlite3_column_type(m_st, c) == SQLITE_NULL; }
    QString text(int c) const
    {
        auto p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, c));
        const int n = sqlite3_column_bytes(m_st, c);
        return (p && n > 0) ? QString::fromUtf8(p, n) : QString();
    }
    // Valid until the next step; no copy.
    QByteArrayView bytes(int c) const
    {
        auto p = reinterpret_cast<const char *>(sqlite3_column_blob(m_st, c));
        return p ? QByteArrayView(p, sqlite3_column_bytes(m_st, c)) : QByteArrayView();
    }

    void check(int rc) const;

  private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    QString m_path;
};

// One write transaction. BEGIN IMMEDIATE takes the write lock at once, so a
// busy file fails before anything is prepared; a transaction that is left
// without commit() (an exception on the way) is rolled back, so a failed write
// leaves the file as it was.
class Transaction
{
  public:
    // Inside a batch (TrackStore::Batch) the transaction is a savepoint of
    // it, so that the batch stays all or nothing.
    Transaction(sqlite3 *db, const QString &path)
        : m_db(db), m_path(path), m_nested(!sqlite3_get_autocommit(db))
    {
        exec(m_nested ? "SAVEPOINT inner_write" : "BEGIN IMMEDIATE");
    }
    ~Transaction()
    {
        // A failure here has no one to tell.
        if (!m_committed)
            sqlite3_exec(m_db, m_nested ? "ROLLBACK TO inner_write; RELEASE inner_write" : "ROLLBACK",
                         nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        exec(m_nested ? "RELEASE inner_write" : "COMMIT");
        m_committed = true;
    }

  private:
    void exec(const char *sql)
    {
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            raiseFault(sqliteFault(m_path, rc, m_db));
    }

    sqlite3 *m_db;
    QString m_path;
    bool m_nested = false;
    bool m_committed = false;
};

} // namespace storesql
