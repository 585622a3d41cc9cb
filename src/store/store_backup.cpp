// The daily backups: before the first write of a day a copy of the file,
// checked before it takes the name behy.cds.bak; the copies of the six days
// written before that move on to behy.cds.bak.1 … behy.cds.bak.6.
#include "store/track_store.h"

#include "store/backup_file.h"
#include "store/file_lock.h"
#include "store/point_codec.h"
#include "store/sqlite_statement.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// What says that the copy at `path` is a whole copy of ours: it opens as
// our own file and holds every page its header counts. The pages are the
// file's own bytes, and the file passed its check before the copy.
QString copyProblem(const QString &path, int applicationId, qint64 expectedSize)
{
    sqlite3 *db = nullptr;
    QString problem;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    auto value = [&](const char *sql) -> qint64 {
        sqlite3_stmt *st = nullptr;
        qint64 v = -1;
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW) {
                v = sqlite3_column_int64(st, 0);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
        return v;
    };
    const qint64 appId = value("PRAGMA application_id");
    const qint64 pages = value("PRAGMA page_count");
    const qint64 pageSize = value("PRAGMA page_size");
    if (rc != SQLITE_OK)
        problem = reasonText(rc, db);
    else if (appId != applicationId)
        problem = QStringLiteral("application_id");
    else if (QFileInfo(path).size() != expectedSize || pages * pageSize > expectedSize)
        problem = QStringLiteral("page_count %1").arg(pages);
    sqlite3_close(db);
    return problem;
}

// Copies `size` bytes from `in` to the empty `out` by the kernel: a reflink
// where the file system shares blocks (no data moves at all), else
// copy_file_range (inside the kernel, without user space), else read and
// write for file systems that offer neither. false with errno on failure.
bool kernelCopy(int in, int out, qint64 size)
{
#ifdef FICLONE
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
#endif
    loff_t inOff = 0;
    bool fallback = false;
    while (inOff < size) {
        // In steps, so that a copy of a long file can be stopped between them.
        const size_t step = size_t(std::min<qint64>(size - inOff, qint64(64) << 20));
        const ssize_t n = ::copy_file_range(in, &inOff, out, nullptr, step, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL) &&
            inOff == 0) {
            fallback = true;
            break;
        }
        if (n < 0)
            return false;
        if (n == 0)
            break; // the file got shorter: the size check says so
    }
    if (!fallback)
        return true;
    std::vector<char> buf(size_t(1) << 20);
    qint64 off = 0;
    while (off < size) {
        const ssize_t n =
            ::pread(in, buf.data(), size_t(std::min<qint64>(qint64(buf.size()), size - off)), off);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return false;
            done += w;
        }
        off += n;
    }
    return true;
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

bool TrackStore::writePreparationDue() const
{
    return m_check != CheckState::Passed || m_backupDay != today() || m_version < kFormatVersion;
}

void TrackStore::prepareForWriting()
{
    // Inside a batch all of it ran when the batch began.
    if (sqlite3_get_autocommit(m_db))
        beforeWrite();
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

bool TrackStore::copyWithKernel(const QString &target, QString *reason)
{
    // Under SQLite's shared lock, held by a read transaction of our own
    // connection: no other program commits while the bytes are copied, so
    // the copy is one state of the file. Our own writes are all committed
    // (no transaction is open), so the file holds every page.
    // The lock's own descriptor of the file: one SQLite does not know and
    // that stays open, so reading through it leaves SQLite's locks alone.
    const int in = m_lock ? m_lock->descriptor() : -1;
    if (in < 0)
        return false;
    exec("BEGIN");
    auto end = [&] { sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); };
    qint64 size = -1;
    try {
        Stmt s(m_db, "SELECT count(*) FROM sqlite_schema", m_path);
        s.step();
        struct stat st {
        };
        if (::fstat(in, &st) == 0)
            size = qint64(st.st_size);
    } catch (...) {
        end();
        throw;
    }
    if (size < 0) {
        end();
        *reason = qt_error_string(errno);
        return true;
    }
    const QByteArray name = QFile::encodeName(target);
    const int out = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0 && kernelCopy(in, out, size);
    // On disk before it takes the backup's name: a crash after the rename
    // must not leave a backup of blocks that were never written.
    ok = ok && ::fsync(out) == 0;
    const int err = errno;
    if (out >= 0)
        ::close(out);
    end();
    if (!ok) {
        *reason = qt_error_string(err);
        return true;
    }
    *reason = copyProblem(target, kApplicationId, size);
    return true;
}

void TrackStore::writeBackup()
{
    // Written under another name, checked, and only then renamed into
    // place: a crash, a full disk or a damaged copy leaves the backups as
    // they were, never half a new one. The file itself passed its check
    // before this (beforeWrite).
    const QString backup = backupPath();
    const QString tmp = backup + QStringLiteral(".tmp");
    const QByteArray tmpName = QFile::encodeName(tmp);
    auto removeTmp = [&] {
        ::unlink(tmpName.constData());
        ::unlink(QFile::encodeName(tmp + QStringLiteral("-journal")).constData());
    };
    removeTmp(); // a leftover of a crash

    // A file whose record of its last full check names it as it was before
    // this write (only our own writes since) is known sound: its copy needs
    // only to be whole. Any other file (one whose check was handed in
    // without a record, say) is checked in full on its copy, whose pages
    // are the file's.
    const std::optional<checkrecord::Record> record = checkrecord::read(m_path);
    const bool vouched = m_beforeWrite && record && record->file == *m_beforeWrite;
    QString reason;
    if (!copyWithKernel(tmp, &reason)) {
        // Not through the unix VFS: SQLite's own copy, page by page.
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
        if (reason.isEmpty())
            reason = copyProblem(tmp, kApplicationId, QFileInfo(tmp).size());
    }
    if (reason.isEmpty() && !vouched) {
        // Should the copy fail where the file passes, the copy is at fault
        // (a disk that lost a write), not the file.
        const CheckResult copy = checkResultOf(checkCopy(tmp, kApplicationId));
        if (!copy.ok) {
            const CheckResult file = fullCheck();
            if (!file.ok) {
                removeTmp();
                acceptCheck(file);
                raiseFault(checkFailure());
            }
            reason = copy.problem;
        } else if (m_beforeWrite && checkrecord::identityOf(m_path) == m_beforeWrite) {
            checkrecord::write(m_path, checkrecord::Record{*m_beforeWrite, today()});
        }
    }
    if (reason.isEmpty()) {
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
