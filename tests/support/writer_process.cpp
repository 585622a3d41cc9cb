/*
 * Forks a child that keeps a TrackStore open until told to stop. It sends one byte over the ready
 * pipe once the open succeeded or threw, and the constructor waits for that byte. Closing the
 * parent's end of the release pipe lets the child destroy its store and exit.
 */
#include "writer_process.h"

#include "store/track_store.h"

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

WriterInAnotherProcess::WriterInAnotherProcess(const QString &path)
{
    int ready[2], release[2];
    if (::pipe(ready) != 0)
        return;
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    m_child = ::fork();
    if (m_child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        char status = 'n';
        try {
            TrackStore writer(path);
            status = 'y';
            (void)!::write(ready[1], &status, 1);
            char c;
            (void)!::read(release[0], &c, 1); // until the parent closes its end
        } catch (...) {
            (void)!::write(ready[1], &status, 1);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char status = 0;
    // If the child dies before reporting, read returns 0 and this is false.
    m_holding = m_child > 0 && ::read(ready[0], &status, 1) == 1 && status == 'y';
    ::close(ready[0]);
}

WriterInAnotherProcess::~WriterInAnotherProcess()
{
    release();
}

bool WriterInAnotherProcess::release()
{
    if (m_release >= 0) {
        ::close(m_release);
        // The destructor calls release() again, and -1 keeps it from closing a reused descriptor.
        m_release = -1;
    }
    if (m_child <= 0)
        return false;
    int wstatus = 0;
    const bool waited = ::waitpid(m_child, &wstatus, 0) == m_child;
    m_child = -1;
    return waited && WIFEXITED(wstatus);
}

} // namespace testsupport
