#include "store/output_guard.h"

#include "store/file_lock.h"

#include "base/app_error.h"
#include "store/store_texts.h"
#include "store/track_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

namespace
{

struct Identity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
};

Identity identity(const QString &path)
{
    Identity id;
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.exists = true;
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    return id;
}

// What the output is to the data file: itself, one of its backups, or
// nothing of it.
enum class Hit { None, DataFile, Backup };

Hit byName(const QString &output, const QString &data)
{
    if (output == data)
        return Hit::DataFile;
    static const QRegularExpression backupSuffix(QStringLiteral("^\\.(v[0-9]+\\.)?bak$"));
    if (output.startsWith(data) && backupSuffix.match(output.mid(data.size())).hasMatch())
        return Hit::Backup;
    return Hit::None;
}

} // namespace

void refuseOutputOverDataFile(const QString &output, const QString &dataPath)
{
    const QString data = TrackStore::absolutePath(dataPath);
    const QString out = TrackStore::absolutePath(output);
    Hit hit = byName(FileLock::canonicalPath(out), FileLock::canonicalPath(data));
    if (hit == Hit::None)
        hit = byName(out, data);

    const Identity outId = identity(out);
    if (hit == Hit::None && outId.exists) {
        // A hard link has a name of its own; only the inode gives it away.
        const QFileInfo dataInfo(data);
        QStringList guarded{data, data + QStringLiteral(".bak")};
        const QStringList formatBackups = QDir(dataInfo.absolutePath())
                                              .entryList({dataInfo.fileName() + QStringLiteral(".v*.bak")},
                                                         QDir::Files | QDir::System | QDir::Hidden);
        for (const QString &name : formatBackups)
            guarded << dataInfo.absoluteDir().filePath(name);
        for (const QString &g : guarded) {
            const Identity id = identity(g);
            if (id.exists && id.dev == outId.dev && id.ino == outId.ino) {
                hit = g == data ? Hit::DataFile : Hit::Backup;
                break;
            }
        }
    }
    const QString outName = QDir::toNativeSeparators(out);
    const QString dataName = QDir::toNativeSeparators(data);
    if (hit == Hit::DataFile)
        throw AppError(QString::fromUtf8(storetext::kOutputIsDataFile).arg(outName, dataName));
    if (hit == Hit::Backup)
        throw AppError(QString::fromUtf8(storetext::kOutputIsBackup).arg(outName, dataName));
}
