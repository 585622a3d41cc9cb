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
    nlink_t links = 0;
    bool operator==(const Identity &o) const { return exists && o.exists && dev == o.dev && ino == o.ino; }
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
        id.links = st.st_nlink;
    }
    return id;
}

// What the output is to the data file: itself, one of its backups, a file
// SQLite or the writer's lock keeps beside it, or nothing of it.
enum class Hit { None, DataFile, Backup, Companion };

// The names that belong to a data file, after its own name: the daily
// backups (.bak, .bak.1 …) and the migration copies (.v1.bak, .v1.1.bak …)
// with the temporary names they are written under, and SQLite's journals
// and the writer's lock.
const QRegularExpression &backupSuffix()
{
    static const QRegularExpression re(
        QStringLiteral("^\\.(bak(\\.[0-9]+)?|v[0-9]+(\\.[0-9]+)?\\.bak)(\\.tmp(-journal)?)?$"));
    return re;
}

const QRegularExpression &companionSuffix()
{
    static const QRegularExpression re(QStringLiteral("^(-journal|-wal|-shm|\\.lock)$"));
    return re;
}

Hit suffixHit(const QString &suffix)
{
    if (backupSuffix().match(suffix).hasMatch())
        return Hit::Backup;
    if (companionSuffix().match(suffix).hasMatch())
        return Hit::Companion;
    return Hit::None;
}

// The output by its name: `name` is the data file, or the data file's name
// followed by one of the suffixes above. `isData` tells whether a name is
// the data file (under any of its names).
template <typename IsData> Hit byName(const QString &name, IsData isData)
{
    if (isData(name))
        return Hit::DataFile;
    const QString fileName = QFileInfo(name).fileName();
    // Every place where a suffix could start: "-" or ".".
    for (qsizetype i = fileName.size() - 1; i > 0; --i) {
        if (fileName[i] != u'.' && fileName[i] != u'-')
            continue;
        const Hit hit = suffixHit(fileName.mid(i));
        if (hit != Hit::None && isData(name.left(name.size() - (fileName.size() - i))))
            return hit;
    }
    return Hit::None;
}

// Every name in `folder` under which the file `data` is found (its hard
// links there).
QStringList namesIn(const QString &folder, const Identity &data)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QString path = dir.filePath(entry);
        if (identity(path) == data)
            out << path;
    }
    return out;
}

} // namespace

void refuseOutputOverDataFile(const QString &output, const QString &dataPath)
{
    const QString data = TrackStore::absolutePath(dataPath);
    const QString out = TrackStore::absolutePath(output);
    const QString canonicalData = FileLock::canonicalPath(data);
    const Identity dataId = identity(data);
    // The data file under any name: the one given, where its symlinks lead,
    // or another hard link (SQLite names the journal after the name it was
    // opened by, so each name has journals of its own).
    auto isData = [&](const QString &name) {
        return name == data || name == canonicalData || FileLock::canonicalPath(name) == canonicalData ||
               (dataId.exists && identity(name) == dataId);
    };
    Hit hit = byName(FileLock::canonicalPath(out), isData);
    if (hit == Hit::None)
        hit = byName(out, isData);

    const Identity outId = identity(out);
    if (hit == Hit::None && outId.exists) {
        // The output is a hard link of its own name to a backup or journal:
        // only the inode gives it away. The names of the data file are
        // looked for beside it and beside the output; a file with one link
        // has no other name.
        QStringList names{data, canonicalData};
        if (dataId.links > 1)
            for (const QString &folder : {QFileInfo(canonicalData).absolutePath(),
                                          QFileInfo(FileLock::canonicalPath(out)).absolutePath()})
                names << namesIn(folder, dataId);
        names.removeDuplicates();
        for (const QString &name : names) {
            const QFileInfo info(name);
            const QDir dir(info.absolutePath());
            const QStringList companions = dir.entryList(
                {info.fileName() + QStringLiteral(".*"), info.fileName() + QStringLiteral("-*")},
                QDir::Files | QDir::System | QDir::Hidden);
            for (const QString &c : companions) {
                const Hit h = suffixHit(c.mid(info.fileName().size()));
                if (h != Hit::None && identity(dir.filePath(c)) == outId) {
                    hit = h;
                    break;
                }
            }
            if (hit != Hit::None)
                break;
        }
    }
    const QString outName = QDir::toNativeSeparators(out);
    const QString dataName = QDir::toNativeSeparators(data);
    if (hit == Hit::DataFile)
        throw AppError(QString::fromUtf8(storetext::kOutputIsDataFile).arg(outName, dataName));
    if (hit == Hit::Backup)
        throw AppError(QString::fromUtf8(storetext::kOutputIsBackup).arg(outName, dataName));
    if (hit == Hit::Companion)
        throw AppError(QString::fromUtf8(storetext::kOutputIsCompanion).arg(outName, dataName));
}
