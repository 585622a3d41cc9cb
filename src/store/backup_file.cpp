#include "store/backup_file.h"

#include <QDateTime>
#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

namespace
{

// Whether the file opens read-only as an SQLite database with our
// application id. Through SQLite, as the data file is read: a descriptor of
// our own closed here would drop this process's locks on that file, were
// the backup the same file after all.
bool isOurs(const QString &path, int applicationId)
{
    sqlite3 *db = nullptr;
    bool ours = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            ours = sqlite3_column_int(st, 0) == applicationId;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ours;
}

} // namespace

BackupFound inspectBackup(const QString &backupPath, const QString &dataPath, int applicationId)
{
    BackupFound found;
    struct stat st {
    };
    if (::lstat(QFile::encodeName(backupPath).constData(), &st) != 0)
        return found; // missing, or unreachable: writing it says why
    found.kind = BackupFound::Kind::Other;
    if (S_ISDIR(st.st_mode)) {
        found.refusal = StoreFault::Cause::BackupIsFolder;
        return found;
    }
    if (S_ISLNK(st.st_mode)) {
        found.refusal = StoreFault::Cause::BackupIsLink;
        return found;
    }
    if (!S_ISREG(st.st_mode)) {
        found.refusal = StoreFault::Cause::BackupIsNotFile;
        return found;
    }
    struct stat data {
    };
    if (::stat(QFile::encodeName(dataPath).constData(), &data) == 0 && data.st_dev == st.st_dev &&
        data.st_ino == st.st_ino) {
        found.refusal = StoreFault::Cause::BackupIsDataFile;
        return found;
    }
    if (st.st_size == 0 || !isOurs(backupPath, applicationId)) {
        found.refusal = StoreFault::Cause::BackupNotOurs;
        return found;
    }
    found.kind = BackupFound::Kind::Ours;
    found.day = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec).date();
    return found;
}
