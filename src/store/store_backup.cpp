// The checked copy behy.cds.bak kept before the first write of a day.
#include "store/track_store.h"

#include "store/point_codec.h"
#include "store/sqlite_statement.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace storesql;

void TrackStore::setToday(std::function<QDate()> today)
{
    m_today = std::move(today);
    m_backupDay = QDate();
}

void TrackStore::backupIfDue()
{
    const QDate today = m_today ? m_today() : QDate::currentDate();
    if (m_backupDay == today)
        return;
    // The backup's own modification date says which day it holds: it
    // survives a restart without a record in the file itself, which a
    // reader of an older format would not know, and a backup the user has
    // deleted is made again at the next write.
    const QFileInfo backup(backupPath());
    if (backup.exists() && backup.lastModified().date() == today) {
        m_backupDay = today;
        return;
    }
    {
        Stmt s(m_db, "SELECT EXISTS (SELECT 1 FROM track_points)", m_path);
        if (!s.step() || s.i64(0) == 0)
            return; // nothing to lose yet
    }
    writeBackup();
    m_backupDay = today;
}

void TrackStore::writeBackup()
{
    // Written under another name and renamed into place: a crash leaves
    // the previous backup whole, never half a new one.
    const QString backup = backupPath();
    const QByteArray tmpName = QFile::encodeName(backup + QStringLiteral(".tmp"));
    const QByteArray backupName = QFile::encodeName(backup);
    ::unlink(tmpName.constData()); // a leftover of a crash

    QString reason;
    sqlite3 *dst = nullptr;
    int rc = sqlite3_open_v2(tmpName.constData(), &dst,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *b = sqlite3_backup_init(dst, "main", m_db, "main");
        if (!b) {
            rc = sqlite3_errcode(dst);
        } else {
            sqlite3_backup_step(b, -1);
            rc = sqlite3_backup_finish(b);
        }
    }
    if (rc != SQLITE_OK)
        reason = reasonText(rc, dst);
    sqlite3_close(dst);
    if (reason.isEmpty() && ::rename(tmpName.constData(), backupName.constData()) != 0)
        reason = qt_error_string(errno);
    if (!reason.isEmpty()) {
        ::unlink(tmpName.constData());
        throwStore(m_path, QStringLiteral("zálohu %1 nelze vytvořit: %2").arg(displayName(backup), reason));
    }
    // The rename itself lasts only once the folder is on disk.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(backup).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
