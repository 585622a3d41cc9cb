#include "store/file_lock.h"

#include "base/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString displayName(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void inUse(const QString &path)
{
    throw StoreError(QStringLiteral("Soubor s daty %1 právě používá jiný spuštěný program Morvika. "
                                    "Ukončete ho a zkuste to znovu.")
                         .arg(displayName(path)));
}

[[noreturn]] void cannotUse(const QString &path, const QString &reason)
{
    throw StoreError(QStringLiteral("Soubor s daty %1 nelze použít: %2.").arg(displayName(path), reason));
}

} // namespace

QString FileLock::canonicalPath(const QString &path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString dir = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return dir.isEmpty() ? path : dir + u'/' + fi.fileName();
}

FileLock::FileLock(const QString &path)
{
    const QString canonical = canonicalPath(path);
    const QString lockName = canonical + QStringLiteral(".lock");
    m_lockFile = std::make_unique<QLockFile>(lockName);
    // Only a lock whose owner is gone is stale; age alone never is, since
    // Morvika may run for days.
    m_lockFile->setStaleLockTime(0);
    // QLockFile gives only a coarse error kind; the system's own error of the
    // call that failed is still in errno and tells the user what to mend.
    errno = 0;
    if (!m_lockFile->tryLock(0)) {
        const int err = errno;
        if (m_lockFile->error() == QLockFile::LockFailedError)
            inUse(path);
        const bool permission =
            err == EACCES || err == EPERM || (err == 0 && m_lockFile->error() == QLockFile::PermissionError);
        QString reason =
            QStringLiteral("ve složce nelze vytvořit zámek %1").arg(QFileInfo(lockName).fileName());
        if (err != 0)
            reason += QStringLiteral(": ") + qt_error_string(err);
        if (permission)
            reason += QStringLiteral(" (chybí právo zápisu?)");
        cannotUse(path, reason);
    }

    const QByteArray native = QFile::encodeName(canonical);
    struct stat st {
    };
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        cannotUse(path, QStringLiteral("není to soubor"));
    // Read-only is enough for flock(), and for a file the user may not write
    // SQLite gives the better message.
    m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0 && errno == ENOENT) {
        m_fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
        m_created = m_fd >= 0;
    }
    if (m_fd < 0)
        cannotUse(path, qt_error_string(errno));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(m_fd);
        m_fd = -1;
        if (err == EWOULDBLOCK)
            inUse(path);
        cannotUse(path, QStringLiteral("soubor nelze zamknout: %1").arg(qt_error_string(err)));
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
