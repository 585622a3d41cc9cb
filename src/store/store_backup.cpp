// The checked copy behy.cds.bak kept before the first write of a day.
#include "store/track_store.h"

#include "store/backup_file.h"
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
    // deleted is made again at the next write. Only a backup of ours
    // counts: an empty file or a folder made today holds nothing.
    const BackupFound backup = inspectBackup(backupPath(), m_path, kApplicationId);
    if (backup.kind == BackupFound::Kind::Ours && backup.day == today) {
        m_backupDay = today;
        return;
    }
    {
        Stmt s(m_db, "SELECT EXISTS (SELECT 1 FROM track_points)", m_path);
        if (!s.step() || s.i64(0) == 0)
            return; // nothing to lose yet
    }
    // What is not ours may be the user's: it is neither kept as a backup
    // nor overwritten, and the change waits until the name is free.
    if (backup.kind == BackupFound::Kind::Other) {
        StoreFault f = unusable(m_path, backup.refusal);
        f.other = displayName(backupPath());
        raiseFault(f);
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
        StoreFault f = unusable(m_path, StoreFault::Cause::BackupFailed);
        f.other = displayName(backup);
        f.system = reason;
        raiseFault(f);
    }
    // The rename itself lasts only once the folder is on disk.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(backup).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
