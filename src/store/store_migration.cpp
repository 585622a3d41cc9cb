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
    if (from < 2)
        createZoneSets();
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
    {
        Stmt s(m_db, "SELECT count(*) FROM sqlite_schema", m_path);
        s.step();
        const QString tmp = target + QStringLiteral(".tmp");
        QFile::remove(tmp); // a leftover of a crash
        QFile in(m_path);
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
    }
    exec("COMMIT");
    if (!reason.isEmpty())
        throwStore(m_path, QStringLiteral("před převodem na nový formát nelze uložit kopii %1: %2")
                               .arg(displayName(target), reason));
    const int dir =
        ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
