#include "pty_link.h"

#include "base/app_error.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{

volatile sig_atomic_t g_stopRequested = 0;

extern "C" void requestStop(int)
{
    g_stopRequested = 1;
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// How often to look whether the program has opened the port again. While no
// one holds the device side, the master reports a hang-up at once instead of
// waiting, so we have to look rather than block.
constexpr int kReopenPollMs = 10;

} // namespace

PtyLink::PtyLink()
{
    int slave = -1;
    if (::openpty(&m_master, &slave, nullptr, nullptr, nullptr) != 0)
        throw AppError(QStringLiteral("Pseudoterminál nejde otevřít: %1").arg(errnoText()));
    // The line settings live with the terminal and outlast our slave
    // descriptor: raw, so that no byte is echoed back as a command or turned
    // into another one on the way, whoever opens the device side later.
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    m_devicePath = QString::fromLocal8Bit(::ttyname(slave));
    // Not kept open: a device side that only the program holds tells us when
    // the program closed it, so that what was on its way can be dropped as a
    // cable would drop it.
    ::close(slave);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
}

PtyLink::~PtyLink()
{
    if (!m_linkPath.isEmpty()) {
        // Only our own link: someone may have put something else there meanwhile.
        char target[4096];
        const QByteArray link = m_linkPath.toLocal8Bit();
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && QString::fromLocal8Bit(target, n) == m_devicePath)
            ::unlink(link.constData());
    }
    if (m_master >= 0)
        ::close(m_master);
}

void PtyLink::createLink(const QString &path)
{
    const QByteArray link = path.toLocal8Bit();
    struct stat st = {};
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            throw AppError(
                QStringLiteral("%1 už existuje a není to symbolický odkaz; nepřepíšu ho.").arg(path));
        if (::unlink(link.constData()) != 0)
            throw AppError(QStringLiteral("Starý odkaz %1 nejde odstranit: %2").arg(path, errnoText()));
    }
    if (::symlink(m_devicePath.toLocal8Bit().constData(), link.constData()) != 0)
        throw AppError(QStringLiteral("Odkaz %1 nejde vytvořit: %2").arg(path, errnoText()));
    m_linkPath = path;
}

void PtyLink::enqueue(const QList<SentPiece> &pieces, Clock::time_point now)
{
    for (const SentPiece &p : pieces) {
        if (m_queue.empty())
            m_frontDue = now + std::chrono::milliseconds(p.pauseBeforeMs);
        m_queue.push_back(p);
    }
}

void PtyLink::discardOutput()
{
    if (m_portOpen && log) {
        qsizetype unsent = -m_written;
        for (const SentPiece &p : m_queue)
            unsent += p.bytes.size();
        log(unsent > 0 ? QStringLiteral("program zavřel port, %1 neodeslaných bajtů zahazuji").arg(unsent)
                       : QStringLiteral("program zavřel port"));
    }
    m_portOpen = false;
    m_queue.clear();
    m_written = 0;
    if (!m_sentSinceFlush)
        return;
    // Bytes still in the terminal's queue would greet the next opener of the
    // port; a real line loses them. Only the device side can flush them.
    const int fd = ::open(m_devicePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::tcflush(fd, TCIFLUSH);
        ::close(fd);
    }
    m_sentSinceFlush = false;
}

void PtyLink::writeReady()
{
    while (!m_queue.empty() && Clock::now() >= m_frontDue) {
        const SentPiece &front = m_queue.front();
        const ssize_t n =
            ::write(m_master, front.bytes.constData() + m_written, size_t(front.bytes.size() - m_written));
        if (n < 0)
            return; // full (EAGAIN) or the program just closed (EIO): poll tells which
        m_sentSinceFlush = true;
        m_written += n;
        if (m_written < front.bytes.size())
            return;
        m_queue.pop_front();
        m_written = 0;
        if (!m_queue.empty())
            m_frontDue = Clock::now() + std::chrono::milliseconds(m_queue.front().pauseBeforeMs);
    }
}

void PtyLink::serve(DeviceSimulator &simulator, int idleSeconds)
{
    struct sigaction sa = {};
    sa.sa_handler = requestStop;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    // The signals are only let in while we wait, so none slips in between
    // the test of the flag and the wait.
    sigset_t stopSignals, waitMask;
    ::sigemptyset(&stopSignals);
    ::sigaddset(&stopSignals, SIGINT);
    ::sigaddset(&stopSignals, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    ::sigdelset(&waitMask, SIGINT);
    ::sigdelset(&waitMask, SIGTERM);

    const auto idleLimit = std::chrono::seconds(idleSeconds);
    Clock::time_point lastActivity = Clock::now();
    char buffer[4096];

    while (!g_stopRequested) {
        const Clock::time_point now = Clock::now();
        if (idleSeconds > 0 && m_queue.empty() && now - lastActivity >= idleLimit)
            break;

        pollfd pfd{m_master, POLLIN, 0};
        Clock::duration wait = Clock::duration::max();
        if (!m_queue.empty()) {
            if (now >= m_frontDue)
                pfd.events |= POLLOUT;
            else
                wait = m_frontDue - now;
        } else if (idleSeconds > 0) {
            wait = std::min(wait, lastActivity + idleLimit - now);
        }
        timespec ts{};
        timespec *timeout = nullptr;
        if (wait != Clock::duration::max()) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            ts.tv_sec = ns / 1000000000;
            ts.tv_nsec = ns % 1000000000;
            timeout = &ts;
        }
        const int ready = ::ppoll(&pfd, 1, timeout, &waitMask);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            throw AppError(QStringLiteral("Čekání na pseudoterminálu selhalo: %1").arg(errnoText()));
        }

        bool hungUp = (pfd.revents & (POLLHUP | POLLERR)) != 0;
        if (!hungUp && !m_portOpen) {
            m_portOpen = true;
            if (log)
                log(QStringLiteral("program otevřel port"));
        }
        if (pfd.revents & POLLIN) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0) {
                lastActivity = Clock::now();
                enqueue(simulator.receive(QByteArray(buffer, n)), lastActivity);
            } else if (n < 0 && errno == EIO) {
                hungUp = true;
            }
        }
        if (hungUp) {
            discardOutput();
            timespec pause{0, kReopenPollMs * 1000000L};
            ::ppoll(nullptr, 0, &pause, &waitMask);
            continue;
        }
        if (pfd.revents & POLLOUT) {
            writeReady();
            lastActivity = Clock::now();
        }
    }
    ::sigprocmask(SIG_UNBLOCK, &stopSignals, nullptr);
}
