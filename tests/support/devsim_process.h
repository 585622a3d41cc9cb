#pragma once
// The device simulator as the tests and the benchmarks run it: a child
// process on a pseudo-terminal whose device path is the first line it prints.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport
{

class DevsimProcess
{
  public:
    // Starts morvika-devsim with these switches and reads its device path;
    // throws std::runtime_error when it does not start or prints no path.
    explicit DevsimProcess(const QStringList &args);
    ~DevsimProcess();
    DevsimProcess(const DevsimProcess &) = delete;
    DevsimProcess &operator=(const DevsimProcess &) = delete;

    const QString &path() const { return m_path; }
    // Ends the simulator, as a device that goes away; its port then fails.
    void stop();

  private:
    QProcess m_process;
    QString m_path;
};

// Runs the event loop until done() holds or ms milliseconds have passed;
// returns done(). The device conversation lives on the event loop, so a
// test waits for it this way rather than by sleeping.
bool waitUntil(const std::function<bool()> &done, int ms = 15000);

} // namespace testsupport
