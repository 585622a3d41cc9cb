#include "store/sqlite_statement.h"

#include "store/check_record.h"

#include "store/store_texts.h"

namespace storesql
{

namespace
{

QString sqliteMessage(int rc, sqlite3 *db)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

} // namespace

QString reasonText(int rc, sqlite3 *db)
{
    return storetext::sqliteReason(rc, sqliteMessage(rc, db));
}

StoreFault unusable(const QString &path, StoreFault::Cause cause)
{
    StoreFault f;
    f.kind = StoreFault::Kind::Unusable;
    f.cause = cause;
    f.path = displayName(path);
    return f;
}

StoreFault sqliteFault(const QString &path, int rc, sqlite3 *db)
{
    // Damage met on the way: the file is no longer vouched for by its last
    // full check, and the next write checks it whole.
    if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
        checkrecord::forget(path);
    StoreFault f = unusable(path, StoreFault::Cause::Sqlite);
    f.number = rc;
    f.system = sqliteMessage(rc, db);
    return f;
}

void raiseFault(const StoreFault &fault)
{
    throw StoreError(fault, storetext::faultText(fault));
}

void Stmt::check(int rc) const
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        raiseFault(sqliteFault(m_path, rc, m_db));
}

} // namespace storesql
