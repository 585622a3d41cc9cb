#include "store/file_lock.h"

#include "base/app_error.h"
#include "store/sqlite_statement.h"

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

StoreFault fault(const QString &path, StoreFault::Kind kind,
                 StoreFault::Cause cause = StoreFault::Cause::None)
{
    StoreFault f;
    f.kind = kind;
    f.cause = cause;
    f.path = QDir::toNativeSeparators(path);
    return f;
}

[[noreturn]] void inUse(const QString &path)
{
    storesql::raiseFault(fault(path, StoreFault::Kind::InUse));
}

[[noreturn]] void cannotUse(const QString &path, StoreFault::Cause cause, const QString &system = {})
{
    StoreFault f = fault(path, StoreFault::Kind::Unusable, cause);
    f.system = system;
    storesql::raiseFault(f);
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
        StoreFault f = fault(path, StoreFault::Kind::Unusable, StoreFault::Cause::LockNotCreated);
        f.other = QFileInfo(lockName).fileName();
        if (err != 0)
            f.system = qt_error_string(err);
        f.flag = permission;
        storesql::raiseFault(f);
    }

    const QByteArray native = QFile::encodeName(canonical);
    struct stat st {
    };
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        cannotUse(path, StoreFault::Cause::NotAFile);
    // Read-only is enough for flock(), and for a file the user may not write
    // SQLite gives the better message.
    m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0 && errno == ENOENT) {
        m_fd = ::open(native.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
        m_created = m_fd >= 0;
    }
    if (m_fd < 0)
        cannotUse(path, StoreFault::Cause::System, qt_error_string(errno));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(m_fd);
        m_fd = -1;
        if (err == EWOULDBLOCK)
            inUse(path);
        cannotUse(path, StoreFault::Cause::LockFailed, qt_error_string(err));
    }
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
