// The daily backups: before the first write of a day a copy of the file,
// checked before it takes the name behy.cds.bak; the copies of the six days
// written before that move on to behy.cds.bak.1 … behy.cds.bak.6.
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

namespace
{

// The full check of the copy at `path`, on a connection of its own, with
// the checks that say it is a copy of ours at all.
QStringList checkCopy(const QString &path, int applicationId)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt *st = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &st, nullptr);
    if (rc == SQLITE_OK && (sqlite3_step(st) != SQLITE_ROW || sqlite3_column_int(st, 0) != applicationId))
        rows << QStringLiteral("application_id");
    sqlite3_finalize(st);
    st = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        rows << reasonText(rc, db);
    sqlite3_close(db);
    return rows;
}

void syncFolder(const QString &file)
{
    // A rename lasts only once the folder is on disk.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

QString TrackStore::backupPath(int generation) const
{
    return generation == 0 ? m_path + QStringLiteral(".bak")
                           : m_path + QStringLiteral(".bak.%1").arg(generation);
}

QStringList TrackStore::existingBackups() const
{
    QStringList out;
    for (int g = 0; g < kBackupGenerations; ++g)
        if (QFileInfo(backupPath(g)).isFile())
            out << backupPath(g);
    return out;
}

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
    const BackupFound newest = inspectBackup(backupPath(), m_path, kApplicationId);
    if (newest.kind == BackupFound::Kind::Ours && newest.day == today) {
        m_backupDay = today;
        return;
    }
    {
        Stmt s(m_db, "SELECT EXISTS (SELECT 1 FROM track_points)", m_path);
        if (!s.step() || s.i64(0) == 0)
            return; // nothing to lose yet
    }
    // What is not ours may be the user's: it is neither kept as a backup,
    // moved nor overwritten, and the change waits until the name is free.
    for (int g = 0; g < kBackupGenerations; ++g) {
        const BackupFound found = g == 0 ? newest : inspectBackup(backupPath(g), m_path, kApplicationId);
        if (found.kind == BackupFound::Kind::Other) {
            StoreFault f = unusable(m_path, found.refusal);
            f.other = displayName(backupPath(g));
            raiseFault(f);
        }
    }
    writeBackup();
    m_backupDay = today;
}

void TrackStore::writeBackup()
{
    // Written under another name, checked, and only then renamed into
    // place: a crash, a full disk or a damaged file leaves the backups as
    // they were, never half a new one or a copy of the damage.
    const QString backup = backupPath();
    const QString tmp = backup + QStringLiteral(".tmp");
    const QByteArray tmpName = QFile::encodeName(tmp);
    auto removeTmp = [&] {
        ::unlink(tmpName.constData());
        ::unlink(QFile::encodeName(tmp + QStringLiteral("-journal")).constData());
    };
    removeTmp(); // a leftover of a crash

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

    if (reason.isEmpty()) {
        // The copy holds the file's pages as they are: its full check is
        // the file's. Should the copy fail where the file passes, the copy
        // is at fault (a disk that lost a write), not the file.
        const CheckResult copy = checkResultOf(checkCopy(tmp, kApplicationId));
        if (!copy.ok) {
            const CheckResult file = checkForWriting();
            if (!file.ok) {
                removeTmp();
                acceptCheck(file);
                raiseFault(checkFailure());
            }
            reason = copy.problem;
        }
    }
    if (reason.isEmpty()) {
        acceptCheck(CheckResult{true, {}});
        try {
            rotateBackups();
        } catch (...) {
            removeTmp();
            throw;
        }
        if (::rename(tmpName.constData(), QFile::encodeName(backup).constData()) != 0)
            reason = qt_error_string(errno);
    }
    if (!reason.isEmpty()) {
        removeTmp();
        StoreFault f = unusable(m_path, StoreFault::Cause::BackupFailed);
        f.other = displayName(backup);
        f.system = reason;
        raiseFault(f);
    }
    syncFolder(backup);
}

void TrackStore::rotateBackups()
{
    // Oldest first, so that each name is free when the newer copy moves on;
    // the copy of the seventh day back goes. The newest is linked rather
    // than moved where the file system can, so that behy.cds.bak exists at
    // every moment until the new copy replaces it.
    auto fault = [&](int generation) {
        StoreFault f = unusable(m_path, StoreFault::Cause::BackupFailed);
        f.other = displayName(backupPath(generation));
        f.system = qt_error_string(errno);
        raiseFault(f);
    };
    for (int g = kBackupGenerations - 2; g >= 0; --g) {
        const QByteArray from = QFile::encodeName(backupPath(g));
        const QByteArray to = QFile::encodeName(backupPath(g + 1));
        if (::access(from.constData(), F_OK) != 0)
            continue;
        if (g == 0) {
            ::unlink(to.constData()); // moved on above; a leftover only after a crash
            if (::link(from.constData(), to.constData()) == 0)
                continue;
        }
        if (::rename(from.constData(), to.constData()) != 0)
            fault(g + 1);
    }
    syncFolder(backupPath());
}
