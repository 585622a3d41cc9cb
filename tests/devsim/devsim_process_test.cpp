// The built simulator, spoken to over its pseudo-terminal with plain POSIX
// calls, as a serial port would be.
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#ifdef MORVIKA_DEVSIM_PATH

namespace
{

using testsupport::TempDir;

const QString kDevsim = QStringLiteral(MORVIKA_DEVSIM_PATH);

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QByteArray position(quint32 p)
{
    const char bytes[] = {char(p & 0xFF), char((p >> 8) & 0xFF), char(p >> 16)};
    return QByteArray(bytes, 3);
}

class RunningSimulator
{
  public:
    explicit RunningSimulator(const QStringList &args)
    {
        m_process.start(kDevsim, args);
        if (!m_process.waitForStarted(10000))
            return;
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        m_devicePath = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~RunningSimulator()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString devicePath() const { return m_devicePath; }
    // SIGTERM, then the exit status (-1 for a crash or no end).
    int stop()
    {
        m_process.terminate();
        return waitForExit(5000);
    }
    int waitForExit(int ms)
    {
        if (!m_process.waitForFinished(ms))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

  private:
    QProcess m_process;
    QString m_devicePath;
};

// The program's side of the line.
class Port
{
  public:
    explicit Port(const QString &path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0) {
            termios tio{};
            ::tcgetattr(m_fd, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~Port() { close(); }
    bool isOpen() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    void send(char command) { ASSERT_EQ(::write(m_fd, &command, 1), 1); }

    // Reads until n bytes came or nothing came for quietMs.
    QByteArray read(qsizetype n, int quietMs = 3000)
    {
        QByteArray got;
        char buffer[65536];
        while (got.size() < n) {
            pollfd pfd{m_fd, POLLIN, 0};
            if (::poll(&pfd, 1, quietMs) <= 0)
                break;
            const ssize_t k = ::read(m_fd, buffer, sizeof buffer);
            if (k <= 0)
                break;
            got.append(buffer, k);
        }
        return got;
    }

  private:
    int m_fd = -1;
};

// The test program does not depend on the simulator's target: a build of
// this program alone leaves the simulator unbuilt, which says so here rather
// than as a missing device path.
class DevsimProcess : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!QFileInfo(kDevsim).isExecutable())
            FAIL() << "morvika-devsim is not built (" << kDevsim.toStdString()
                   << "); build its target before these tests";
    }
};

QString saveBlock(const TempDir &dir, int runs, int points)
{
    const QString file = dir.file(QStringLiteral("device.block"));
    const auto r = testsupport::runProgram(kDevsim,
                                           {"--runs", QString::number(runs), "--points",
                                            QString::number(points), "--save-block", file, "--save-only"},
                                           dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return file;
}

} // namespace

TEST_F(DevsimProcess, AnswersOverItsPseudoTerminalAcrossReopens)
{
    TempDir dir;
    const QString blockFile = saveBlock(dir, 3, 40);
    const QByteArray block = testsupport::readFile(blockFile);
    ASSERT_EQ(block.size(), 1 + 120 * 23);

    const QString link = dir.file(QStringLiteral("ttyDEVICE"));
    RunningSimulator sim({"--block", blockFile, "--new", "40", "--link", link, "--exit-after-idle", "60"});
    ASSERT_TRUE(sim.devicePath().startsWith(QLatin1String("/dev/"))) << sim.devicePath().toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.devicePath());

    const quint32 end = 65536 + 120 * 23;
    {
        Port port(link);
        ASSERT_TRUE(port.isOpen());
        port.send('E');
        EXPECT_EQ(port.read(4).toHex(' '), (hex("02") + position(end)).toHex(' '));
        port.send('A');
        EXPECT_EQ(port.read(block.size()), block);
        port.send('P');
        EXPECT_EQ(port.read(7).toHex(' '), (hex("01") + position(end - 40 * 23) + position(end)).toHex(' '));
    }
    {
        // The program closes the port and opens it again: the device still answers.
        Port port(sim.devicePath());
        ASSERT_TRUE(port.isOpen());
        port.send('D');
        EXPECT_EQ(port.read(1 + 40 * 23), hex("00") + block.right(40 * 23));
        port.send('O');
        EXPECT_EQ(port.read(3), hex("03 02 4F"));
        port.send('P');
        EXPECT_EQ(port.read(7), hex("01") + position(end) + position(end));
        EXPECT_EQ(port.read(1, 100), QByteArray()) << "nothing more";
    }
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink())
        << "the link goes with the simulator";
}

// A real line loses what was on its way when the port closes; the next
// opener must not find the rest of an old block in front of its reply.
TEST_F(DevsimProcess, ReopenedPortHoldsNothingOfAnUnreadBlock)
{
    TempDir dir;
    RunningSimulator sim({"--runs", "2", "--points", "500", "--exit-after-idle", "60"});
    {
        Port port(sim.devicePath());
        ASSERT_TRUE(port.isOpen());
        port.send('A'); // 23001 bytes, more than the terminal queues
        EXPECT_FALSE(port.read(1).isEmpty());
    }
    QThread::msleep(300); // the simulator looks every few milliseconds whether the port is closed
    Port port(sim.devicePath());
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(port.read(1, 200), QByteArray());
    port.send('E');
    EXPECT_EQ(port.read(4).toHex(' '), (hex("02") + position(65536 + 1000 * 23)).toHex(' '));
    EXPECT_EQ(sim.stop(), 0);
}

TEST_F(DevsimProcess, EndsOnItsOwnWhenIdle)
{
    RunningSimulator sim({"--exit-after-idle", "1"});
    ASSERT_FALSE(sim.devicePath().isEmpty());
    EXPECT_EQ(sim.waitForExit(10000), 0);
}

TEST_F(DevsimProcess, ExitStatusTellsUsageFromFailure)
{
    TempDir dir;
    const QString regular = dir.file(QStringLiteral("not-a-link"));
    testsupport::writeFile(regular, "keep me");
    struct Case {
        QStringList args;
        int exitCode;
        const char *inError;
    };
    const Case cases[] = {
        {{"--frobnicate"}, 2, "--frobnicate"},
        {{"--runs", "2", "--block", "x"}, 2, "--block"},
        {{"--block", dir.file(QStringLiteral("missing.block"))}, 1, "missing.block"},
        {{"--block", regular, "--new", "5"}, 1, "5"},
        {{"--link", regular}, 1, "not-a-link"},
        {{"--help"}, 0, ""},
    };
    for (const Case &c : cases) {
        const auto r = testsupport::runProgram(kDevsim, c.args, dir.path(), {}, 10000);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << ": " << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.inError)) << r.err.constData();
    }
    EXPECT_EQ(testsupport::readFile(regular), QByteArray("keep me"));
}

#endif
