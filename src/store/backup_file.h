#pragma once
// What lies under the name of the daily backup. Only a regular file that
// opens as our own format is a backup; anything else under that name (an
// empty file, a folder, a symlink, the data file itself through a hard link,
// another program's file) is never taken for one, and never overwritten.
#include "base/app_error.h"

#include <QDate>
#include <QString>

struct BackupFound {
    enum class Kind {
        Missing, // nothing under the name: a backup may be written
        Ours,    // a backup of ours, of the day `day` (its modification date)
        Other,   // something else: refused for `refusal`
    };
    Kind kind = Kind::Missing;
    QDate day;
    StoreFault::Cause refusal = StoreFault::Cause::None; // one of the Backup… causes
};

// Looks at `backupPath` without changing it; `dataPath` is the data file,
// which a backup must not be.
BackupFound inspectBackup(const QString &backupPath, const QString &dataPath, int applicationId);
