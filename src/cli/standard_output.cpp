/*
 * Two write-only, unbuffered Qt devices. StandardOutput sends bytes to the descriptor until all
 * are out or an error is kept in m_errno, which finish returns after closing. PieceWriter gathers
 * bytes and hands them to another device, which must outlive it because the destructor still
 * writes.
 */
#include "cli/standard_output.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace cli
{

StandardOutput::StandardOutput()
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 StandardOutput::readData(char *, qint64)
{
    return -1;
}

qint64 StandardOutput::writeData(const char *data, qint64 size)
{
    if (m_errno)
        return -1;
    m_wrote = true;
    qint64 done = 0;
    while (done < size) {
        // The system may take only part: if 60 of 100 bytes go out, the next round offers the 40
        // from offset 60.
        const ssize_t n = ::write(STDOUT_FILENO, data + done, size_t(size - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A descriptor the caller left non-blocking (a pipe shared with
        // another program) is waited for, not given up.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{STDOUT_FILENO, POLLOUT, 0};
            if (::poll(&p, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        // A write that returns 0 sets no errno, so EIO stands in for the reason.
        fail(n < 0 ? errno : EIO);
        return -1;
    }
    return done;
}

void StandardOutput::fail(int error)
{
    m_errno = error;
    setErrorString(qt_error_string(error));
}

int StandardOutput::finish()
{
    if (::close(STDOUT_FILENO) != 0 && !m_errno) {
        const int error = errno;
        // Standard output closed before we started is no failure of a
        // command that wrote nothing to it.
        if (!(error == EBADF && !m_wrote) && error != EINTR)
            fail(error);
    }
    return m_errno;
}

namespace
{
constexpr qsizetype kPiece = qsizetype(64) << 10;
}

PieceWriter::PieceWriter(QIODevice &target) : m_target(target)
{
    m_piece.reserve(kPiece);
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

PieceWriter::~PieceWriter()
{
    // The result is lost here; call flushPiece first to learn of a failure.
    flushPiece();
}

bool PieceWriter::flushPiece()
{
    if (m_piece.isEmpty())
        return true;
    const bool whole = m_target.write(m_piece) == m_piece.size();
    // Cleared even after a failure, so no later flush sends the same bytes twice.
    m_piece.clear();
    return whole;
}

qint64 PieceWriter::readData(char *, qint64)
{
    return -1;
}

qint64 PieceWriter::writeData(const char *data, qint64 size)
{
    m_piece.append(data, qsizetype(size));
    // A piece may exceed kPiece: 65,530 bytes held plus 10 go out as 65,540.
    if (m_piece.size() >= kPiece && !flushPiece())
        return -1;
    return size;
}

} // namespace cli
