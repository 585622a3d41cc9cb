/*
 * Runs the simulator as a child process and blocks in the constructor until its device path is
 * known, so an object that exists has a path. Stopping asks the child to end before killing it,
 * and waitUntil keeps the event loop turning meanwhile.
 */
#include "devsim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <stdexcept>

namespace testsupport
{

DevsimProcess::DevsimProcess(const QStringList &args)
{
    // A test that runs as another user names a copy that user can reach:
    // the build tree may sit in a folder only its owner can enter.
    const QString copy = qEnvironmentVariable("MORVIKA_TEST_DEVSIM");
    if (!copy.isEmpty()) {
        m_process.setProgram(copy);
    } else {
#ifdef MORVIKA_DEVSIM_PATH
        m_process.setProgram(QStringLiteral(MORVIKA_DEVSIM_PATH));
#else
        throw std::runtime_error("this build has no morvika-devsim");
#endif
    }
    m_process.setArguments(args);
    // Separate channels keep a diagnostic on stderr from being taken for the path line.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        throw std::runtime_error("morvika-devsim did not start");
    QElapsedTimer t;
    t.start();
    while (!m_process.canReadLine() && t.elapsed() < 10000 && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(100);
    m_path = QString::fromUtf8(m_process.readLine()).trimmed();
    // The destructor does not run after a throw here; QProcess's own destructor then ends the
    // child.
    if (m_path.isEmpty())
        throw std::runtime_error("morvika-devsim printed no device path: " +
                                 m_process.readAllStandardError().toStdString());
}

DevsimProcess::~DevsimProcess()
{
    stop();
}

void DevsimProcess::stop()
{
    // Makes a second call harmless, as when the destructor follows an explicit stop.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with ms 0.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

} // namespace testsupport
