/*
 * Writes output to a path through a callback, by one of two routes chosen from what stat() finds
 * there. A regular file or a free name goes through QSaveFile, which replaces the old content only
 * at commit(). Another kind of node, such as a device or FIFO, is written in place, since a rename
 * would put a regular file where it stood.
 */
#include "base/output_file.h"

#include "base/app_error.h"
#include "base/base_texts.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

[[noreturn]] void cannotCreate(const QString &path, const QString &reason)
{
    throw AppError(QString::fromUtf8(basetext::kCreateFailed).arg(path, reason));
}

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw AppError(QString::fromUtf8(basetext::kWriteFailed).arg(path, reason));
}

} // namespace

QString writeFailureReason(const QIODevice &device, int savedErrno)
{
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    // Qt's default "Unknown error" says nothing, so errno is used instead; a zero errno becomes
    // EIO, or the reason would read as success.
    if (file && file->error() != QFileDevice::NoError && !file->errorString().isEmpty() &&
        file->errorString() != QLatin1String("Unknown error"))
        return file->errorString();
    if (!file && !device.errorString().isEmpty() && device.errorString() != QLatin1String("Unknown error"))
        return device.errorString();
    // A buffered device reports a failed flush by its return value only.
    return qt_error_string(savedErrno ? savedErrno : EIO);
}

void writeOutputFile(const QString &path, const std::function<void(QIODevice &)> &write)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {
    };
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            cannotCreate(path, QString::fromUtf8(basetext::kIsFolder));
        // No O_CREAT: the node is there, and must stay the node it is.
        const int fd = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            cannotCreate(path, qt_error_string(errno));
        QFile direct;
        // The QFile owns the descriptor only once this open succeeds.
        if (!direct.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            cannotCreate(path, direct.errorString());
        }
        write(direct);
        // Cleared so that a stale errno from the callback is not reported as the reason for the
        // flush failing.
        errno = 0;
        if (!direct.flush())
            cannotWrite(path, writeFailureReason(direct, errno));
        direct.close();
        return;
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        cannotCreate(path, writeFailureReason(file, errno));
    // If the callback throws, commit() is never reached and the old file stays whole.
    write(file);
    errno = 0;
    if (!file.commit())
        cannotWrite(path, writeFailureReason(file, errno));
}
