// The move of a file of an older format to the current one at its first
// write: a byte-for-byte copy <file>.v<old>.bak first, then the change in
// one transaction.
#include "store/track_store.h"

#include "store/sqlite_statement.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace storesql;

namespace
{

// Copies the file at `path` to `target` through a temporary name, synced
// before the rename; returns the reason when it could not. The caller holds
// a read transaction on `db`.
QString copyFile(sqlite3 *db, const QString &path, const QString &target)
{
    // Reading a page takes SQLite's shared lock (and rolls back a journal
    // left by a crash) before a byte of the file is copied.
    Stmt s(db, "SELECT count(*) FROM sqlite_schema", path);
    s.step();
    QString reason;
    const QString tmp = target + QStringLiteral(".tmp");
    QFile::remove(tmp); // a leftover of a crash
    QFile in(path);
    QFile out(tmp);
    if (!in.open(QIODevice::ReadOnly))
        reason = in.errorString();
    else if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        reason = out.errorString();
    while (reason.isEmpty()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                reason = in.errorString();
            break;
        }
        if (out.write(chunk) != chunk.size())
            reason = out.errorString();
    }
    if (reason.isEmpty() && (!out.flush() || ::fsync(out.handle()) != 0))
        reason = out.errorString().isEmpty() ? qt_error_string(errno) : out.errorString();
    out.close();
    if (reason.isEmpty() &&
        ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
        reason = qt_error_string(errno);
    if (!reason.isEmpty())
        QFile::remove(tmp);
    return reason;
}

} // namespace

QString TrackStore::migrationBackupPath(int version) const
{
    return m_path + QStringLiteral(".v%1.bak").arg(version);
}

void TrackStore::migrate()
{
    const int from = m_version;
    // The copy comes first and is made only once: a migration that did not
    // reach its commit leaves the file in its old format, and the next try
    // keeps the copy of that same file.
    const QString copy = migrationBackupPath(from);
    if (!QFileInfo::exists(copy))
        copyForMigration(copy);

    Transaction tx(m_db, m_path);
    if (from < 2) {
        createZoneSets();
        // Left NULL: the overview measures such runs from their points.
        exec("ALTER TABLE runs ADD COLUMN figures BLOB");
    }
    exec(QByteArray("PRAGMA user_version = " + QByteArray::number(kFormatVersion)).constData());
    if (m_beforeMigrationCommit)
        m_beforeMigrationCommit();
    tx.commit();
    m_version = kFormatVersion;
}

void TrackStore::copyForMigration(const QString &target)
{
    // A read transaction holds SQLite's shared lock for the copy, so no
    // other connection commits into the file while its bytes are read, and
    // a hot journal left by a crash has been rolled back before.
    exec("BEGIN");
    QString reason;
    try {
        reason = copyFile(m_db, m_path, target);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    exec("COMMIT");
    if (!reason.isEmpty()) {
        StoreFault f = unusable(m_path, StoreFault::Cause::MigrationCopy);
        f.other = displayName(target);
        f.system = reason;
        raiseFault(f);
    }
    const int dir =
        ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
