#pragma once
// A writer in another process, as a running window would be: it opens the
// track point file for writing, holds the writer's lock, and lets go when
// released or destroyed.
#include <QString>
#include <sys/types.h>

namespace testsupport
{

class WriterInAnotherProcess
{
  public:
    explicit WriterInAnotherProcess(const QString &path);
    ~WriterInAnotherProcess();
    WriterInAnotherProcess(const WriterInAnotherProcess &) = delete;
    WriterInAnotherProcess &operator=(const WriterInAnotherProcess &) = delete;

    // The child opened the file and holds the lock now.
    bool holding() const { return m_holding; }
    // Lets the child close the file and waits for it; true when it ended
    // normally.
    bool release();

  private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holding = false;
};

} // namespace testsupport
