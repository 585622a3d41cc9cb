#include "store/check_record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace checkrecord
{

namespace
{

constexpr char kMagic[] = "morvika-check 1";

// One record per data file: the name is a digest of its absolute path, which
// the record also holds in full, so that a digest shared by two paths reads
// as "about another file".
QString recordPath(const QString &path)
{
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder() + QStringLiteral("/check-") + QString::fromLatin1(digest.left(32)) +
           QStringLiteral(".txt");
}

bool makeFolder(const QString &dir)
{
    // Private: the record names the user's files.
    QDir d;
    if (!d.mkpath(dir))
        return false;
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    return true;
}

} // namespace

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.mtimeSec = qint64(st.st_mtim.tv_sec);
    id.mtimeNsec = qint64(st.st_mtim.tv_nsec);
    return id;
}

QString folder()
{
    const QByteArray own = qgetenv("MORVIKA_STATE_DIR");
    if (!own.isEmpty())
        return QDir::cleanPath(QFile::decodeName(own));
    const QByteArray xdg = qgetenv("XDG_STATE_HOME");
    // XDG ignores a relative path in these variables.
    if (!xdg.isEmpty() && xdg.startsWith('/'))
        return QDir::cleanPath(QFile::decodeName(xdg) + QStringLiteral("/morvika"));
    return QDir::homePath() + QStringLiteral("/.local/state/morvika");
}

std::optional<Record> read(const QString &path)
{
    QFile f(recordPath(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.read(64 * 1024);
    const QList<QByteArray> lines = bytes.split('\n');
    // magic, path, identity, day, and the empty rest after the last newline:
    // a record cut short by a crash lacks the last line and is not read.
    if (lines.size() != 5 || lines[0] != kMagic || !lines[4].isEmpty() || QString::fromUtf8(lines[1]) != path)
        return std::nullopt;
    const QList<QByteArray> f5 = lines[2].split(' ');
    if (f5.size() != 5)
        return std::nullopt;
    bool ok[5] = {};
    Record r;
    r.file.device = f5[0].toULongLong(&ok[0]);
    r.file.inode = f5[1].toULongLong(&ok[1]);
    r.file.size = f5[2].toLongLong(&ok[2]);
    r.file.mtimeSec = f5[3].toLongLong(&ok[3]);
    r.file.mtimeNsec = f5[4].toLongLong(&ok[4]);
    for (bool b : ok)
        if (!b)
            return std::nullopt;
    r.checkedOn = QDate::fromString(QString::fromLatin1(lines[3]), Qt::ISODate);
    if (!r.checkedOn.isValid())
        return std::nullopt;
    return r;
}

void write(const QString &path, const Record &record) noexcept
{
    try {
        const QString dir = folder();
        if (!makeFolder(dir))
            return;
        const QString target = recordPath(path);
        const QString tmp = target + QStringLiteral(".%1.tmp").arg(::getpid());
        QByteArray text = QByteArray(kMagic) + '\n' + path.toUtf8() + '\n';
        text += QByteArray::number(record.file.device) + ' ' + QByteArray::number(record.file.inode) + ' ' +
                QByteArray::number(record.file.size) + ' ' + QByteArray::number(record.file.mtimeSec) + ' ' +
                QByteArray::number(record.file.mtimeNsec) + '\n';
        text += record.checkedOn.toString(Qt::ISODate).toLatin1() + '\n';
        const QByteArray tmpName = QFile::encodeName(tmp);
        const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        // No fsync: a record lost or emptied by a crash only asks for a full
        // check, and a write must not wait for the disk twice.
        const bool whole = ::write(fd, text.constData(), size_t(text.size())) == ssize_t(text.size());
        ::close(fd);
        if (!whole || ::rename(tmpName.constData(), QFile::encodeName(target).constData()) != 0)
            ::unlink(tmpName.constData());
    } catch (...) {
    }
}

void forget(const QString &path) noexcept
{
    try {
        ::unlink(QFile::encodeName(recordPath(path)).constData());
    } catch (...) {
    }
}

} // namespace checkrecord
