#include "store/sqlite_statement.h"

namespace storesql
{

QString reasonText(int rc, sqlite3 *db)
{
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("soubor není databáze programu Morvika");
    case SQLITE_CORRUPT:
        return QStringLiteral("soubor je poškozený");
    case SQLITE_READONLY:
        return QStringLiteral("do souboru nelze zapisovat (je jen pro čtení)");
    case SQLITE_FULL:
        return QStringLiteral("na disku není dost místa");
    case SQLITE_CANTOPEN:
        return QStringLiteral("soubor nelze otevřít");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("soubor používá jiný program");
    case SQLITE_IOERR:
        return QStringLiteral("chyba čtení nebo zápisu na disk");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("k souboru chybí přístupová práva");
    default:
        return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
}

[[noreturn]] void throwStore(const QString &path, const QString &reason)
{
    throw StoreError(QStringLiteral("Soubor s daty %1 nelze použít: %2.").arg(displayName(path), reason));
}

void Stmt::check(int rc) const
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throwStore(m_path, reasonText(rc, m_db));
}

} // namespace storesql
