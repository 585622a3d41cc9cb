#pragma once
// Writing a file the user named for our output (an export, a map page).
#include <QString>
#include <functional>

class QIODevice;

// Writes what `write` puts into the device to `path`. A missing file or a
// regular one is written under a temporary name and renamed into place only
// once `write` returned, so a failed write never leaves half a file under that
// name. Anything else that exists under the name (a FIFO, a terminal,
// /dev/null, /dev/stdout) is written to directly: renaming over it would
// replace a device node with a regular file. A folder is refused. `write`
// throws to abandon the file; every failure here throws AppError naming the
// file and the system's reason.
void writeOutputFile(const QString &path, const std::function<void(QIODevice &)> &write);

// Why writing to `device` failed, in the system's words: the device's own
// error, else the error number the last call left behind. Never empty and
// never Qt's "Unknown error".
QString writeFailureReason(const QIODevice &device, int savedErrno);
