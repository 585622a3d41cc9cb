// The serial port layer over a real pseudo-terminal: the test holds the
// master side and plays the device, SerialPort opens the slave side.
#include "device/serial_port.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <asm/termbits.h> // struct termios2: the line settings including any numeric rate
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

// The device side of a pseudo-terminal pair.
class Pty
{
  public:
    Pty()
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process. The slave can be opened only after grantpt and unlockpt have succeeded.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            throw std::runtime_error("no pseudo-terminal");
        // ptsname returns a static buffer that a later call may overwrite, so the name is copied
        // at once; some tests create more than one Pty.
        m_slave = QString::fromLocal8Bit(ptsname(m_master));
        // Non-blocking, so a full or empty line gives EAGAIN instead of hanging the test, which
        // runs the device and the port in one thread.
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() { closeMaster(); }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    QString slavePath() const { return m_slave; }
    // Returns once the kernel has taken all bytes, retrying on EAGAIN and EINTR and moving on
    // after partial writes. No event loop runs in here, so the port gets no chance to drain the
    // line meanwhile; the tests keep each chunk to 3000 bytes or fewer.
    void write(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                throw std::runtime_error("pty write failed");
            if (n > 0)
                done += n;
        }
    }
    // Everything the port sent within timeoutMs, stopping early once `want` bytes came.
    QByteArray read(qsizetype want, int timeoutMs = 2000)
    {
        // May return more than `want` bytes, because a single read takes up to 4096. On timeout it
        // returns what has come so far, possibly nothing.
        QByteArray out;
        QDeadlineTimer deadline(timeoutMs);
        while (out.size() < want && !deadline.hasExpired()) {
            pollfd p{m_master, POLLIN, 0};
            // Waiting in 10 ms slices lets the loop look at the deadline. POLLIN is tested
            // separately because poll also returns for a hang-up, when there may be nothing to
            // read.
            if (::poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
                char buf[4096];
                ssize_t n = ::read(m_master, buf, sizeof buf);
                if (n > 0)
                    out.append(buf, n);
            }
        }
        return out;
    }
    // Asked on the master, TCGETS2 reports the settings of the slave side, which are the ones
    // SerialPort applied. termios2 holds the rate as a plain number, so 7200 or 128000 can be
    // compared directly.
    termios2 settings() const
    {
        termios2 t{};
        if (ioctl(m_master, TCGETS2, &t) != 0)
            throw std::runtime_error("TCGETS2 failed");
        return t;
    }
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        // Marks the descriptor as closed, so that a second call, such as the one from the
        // destructor, does not close a number that may since belong to another file.
        m_master = -1;
    }

  private:
    int m_master = -1;
    QString m_slave;
};

// Runs the event loop until pred() holds or timeoutMs passed.
template <typename Pred> bool waitFor(Pred pred, int timeoutMs = 3000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // The condition is tested before the deadline, so one that came true during the last round
        // still counts as success.
        if (deadline.hasExpired())
            return false;
        // Short nested loops of 5 ms let timers and port notifications run between two tests of
        // the condition. Handlers therefore run inside waitFor, not alongside it.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// What the port sent, while the event loop runs (QSerialPort writes from it).
QByteArray receive(Pty &pty, qsizetype n, int timeoutMs = 2000)
{
    QByteArray got;
    waitFor(
        [&] {
            // Reads for about 1 ms at a time and asks just for the remainder, so control soon
            // returns to the event loop that the port needs for sending.
            got += pty.read(n - got.size(), 1);
            return got.size() >= n;
        },
        timeoutMs);
    // After a timeout this holds fewer than n bytes, which lets a test show that nothing was sent.
    return got;
}

// Runs the event loop for a fixed time. Used where something must not happen, since there is no
// condition to wait for, and to keep a handler busy.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray pattern(qsizetype n, int seed = 0)
{
    QByteArray b(n, Qt::Uninitialized);
    // The i / 251 term breaks the repetition every 256 bytes: with seed 0, byte 0 is 0 but byte
    // 256 is 7936 + 1, masked to 1. Lost or shifted blocks of 256 bytes thus show up in a
    // comparison.
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 31 + seed * 7 + i / 251) & 0xFF);
    return b;
}

QString messageOf(std::exception_ptr e)
{
    // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by type.
    // AppError comes first because its text is taken from userText and not from what.
    try {
        std::rethrow_exception(e);
    } catch (const AppError &a) {
        return a.userText();
    } catch (const std::exception &x) {
        return QString::fromLocal8Bit(x.what());
    } catch (...) {
        return QStringLiteral("?");
    }
}

// Tells a port failure from other exceptions by type alone, so the test does not depend on the
// wording of the message.
bool isVaCommError(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const SerialPortError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// ------------------------------------------------------------------ ReceiveBuffer

TEST(TVaBufferTest, ReadTakesTheOldestBytesOrNothing)
{
    ReceiveBuffer b;
    EXPECT_EQ(b.count(), 0);
    EXPECT_TRUE(b.append("abc"));
    EXPECT_TRUE(b.append("defg"));
    EXPECT_EQ(b.count(), 7);
    EXPECT_EQ(b.peek(2), QByteArray("ab"));
    // peek gives as much as is held when asked for more, whereas read is all or nothing: read(8)
    // with 7 bytes held returns an empty array.
    EXPECT_EQ(b.peek(100), QByteArray("abcdefg"));
    EXPECT_EQ(b.peek(0), QByteArray());
    EXPECT_EQ(b.read(0), QByteArray());
    EXPECT_EQ(b.read(-1), QByteArray());
    EXPECT_EQ(b.read(8), QByteArray()); // fewer than 8 held: nothing copied, nothing removed
    EXPECT_EQ(b.count(), 7);
    EXPECT_EQ(b.read(3), QByteArray("abc"));
    EXPECT_EQ(b.count(), 4);
    EXPECT_EQ(b.read(4), QByteArray("defg"));
    EXPECT_EQ(b.count(), 0);
    b.append("xy");
    b.clear();
    EXPECT_EQ(b.count(), 0);
    EXPECT_EQ(b.read(1), QByteArray());
}

TEST(TVaBufferTest, HoldsAWholeMaximalBlockAndDropsAChunkThatDoesNotFit)
{
    ReceiveBuffer b;
    const QByteArray block = pattern(0xFFFFFF + 1, 3); // the largest announced block plus its leading byte
    ASSERT_TRUE(b.append(block));
    // Measured after the block is in, so free + 1 is the smallest chunk that must be refused and
    // free the largest that must fit.
    const qsizetype free = ReceiveBuffer::kCapacity - b.count();
    EXPECT_FALSE(b.append(QByteArray(free + 1, 'x'))); // dropped whole
    EXPECT_EQ(b.count(), block.size());
    EXPECT_TRUE(b.append(QByteArray(free, 'y')));
    EXPECT_EQ(b.count(), ReceiveBuffer::kCapacity);
    EXPECT_FALSE(b.append("z"));
    // The oldest bytes must come out unchanged although two appends were refused after them.
    EXPECT_EQ(b.read(block.size()), block);
}

TEST(TVaBufferTest, InterleavedAppendsAndReadsKeepTheByteOrder)
{
    ReceiveBuffer b;
    const QByteArray all = pattern(1'000'000, 5);
    QByteArray got;
    qsizetype in = 0;
    int step = 0;
    while (got.size() < all.size()) {
        // Chunks run from 1 to 70000 bytes and reads from 1 to 50000, in changing proportions. In
        // step 1, 7920 bytes go in and 4730 come out, leaving 3190 held. Once all input is in, the
        // chunk size is 0 and the loop just drains the buffer.
        const qsizetype chunk = qMin<qsizetype>(1 + (step * 7919) % 70000, all.size() - in);
        if (chunk > 0) {
            ASSERT_TRUE(b.append(all.mid(in, chunk)));
            in += chunk;
        }
        // Limited to what is held, because asking read for more would return nothing.
        const qsizetype take = qMin<qsizetype>(1 + (step * 104729) % 50000, b.count());
        got += b.read(take);
        ++step;
    }
    EXPECT_EQ(got, all);
    EXPECT_EQ(b.count(), 0);
}

// ------------------------------------------------------------------ SerialPort settings

TEST(TVaCommTest, DeviceNameFollowsThePortNumberUnlessAPathIsSet)
{
    SerialPort c;
    struct Case {
        int port;
        const char *name;
    };
#ifdef Q_OS_WIN
    const Case cases[] = {{1, "COM1"}, {10, "COM10"}, {256, "COM256"}};
#else
    // Port numbers start at 1 while the Linux names start at 0, so 10 becomes ttyS9. Port 0 gives
    // ttyS-1: the number is turned into a name without a range check.
    const Case cases[] = {{1, "/dev/ttyS0"}, {10, "/dev/ttyS9"}, {256, "/dev/ttyS255"}, {0, "/dev/ttyS-1"}};
#endif
    for (const Case &k : cases) {
        c.setPortNum(k.port);
        EXPECT_EQ(c.portNum(), k.port);
        EXPECT_EQ(c.deviceName(), QString::fromLatin1(k.name));
        EXPECT_EQ(SerialPort::standardDeviceName(k.port), QString::fromLatin1(k.name));
    }
    c.setDevicePath(QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(c.deviceName(), QStringLiteral("/dev/ttyUSB0"));
    // An empty path hands the choice back to the port number, which setDevicePath left alone.
    c.setDevicePath({});
    EXPECT_EQ(c.deviceName(), SerialPort::standardDeviceName(c.portNum()));
}

TEST(TVaCommTest, SettingsAreKeptWhileClosedAndAppliedAtOpen)
{
    struct Case {
        qint32 rate;
        int dataBits;
        Parity parity;
        StopBits stopBits;
    };
    // 134 is passed as the number 134; 7200, 14400 and 128000 are not
    // standard termios rates and still reach the line as plain numbers.
    const Case cases[] = {
        {9600, 8, Parity::None, StopBits::One},  {134, 7, Parity::Even, StopBits::Two},
        {115200, 6, Parity::Odd, StopBits::One}, {128000, 5, Parity::Mark, StopBits::Two},
        {7200, 8, Parity::Space, StopBits::One}, {14400, 8, Parity::None, StopBits::Two},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.rate);
        // Declared before the port, so the port is destroyed first, while its line still exists.
        // The other tests keep the same order.
        Pty pty;
        SerialPort c;
        c.setPortNum(3);
        c.setUserBaudrate(k.rate);
        c.setDatabits(k.dataBits);
        c.setParity(k.parity);
        c.setStopbits(k.stopBits);
        // The path takes priority over port number 3 set above, so the test opens the
        // pseudo-terminal and no real port.
        c.setDevicePath(pty.slavePath());
        EXPECT_EQ(c.userBaudrate(), k.rate);
        EXPECT_EQ(c.databits(), k.dataBits);
        EXPECT_EQ(c.parity(), k.parity);
        EXPECT_EQ(c.stopbits(), k.stopBits);
        ASSERT_NO_THROW(c.open());
        ASSERT_TRUE(c.active());
        // A pseudo-terminal forces 8 data bits without parity whatever it is
        // told, so the rate and the stop bits are what can be seen of the line here.
        const termios2 t = pty.settings();
        EXPECT_EQ(t.c_ospeed, speed_t(k.rate));
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), k.stopBits == StopBits::Two);
        EXPECT_FALSE(t.c_cflag & CRTSCTS);                // no hardware flow control
        EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | IXANY)); // nor software flow control
        c.close();
        EXPECT_FALSE(c.active());
        c.close(); // closing a closed port does nothing
    }
}

TEST(TVaCommTest, LineSettingsChangedWhileOpenReachTheOpenPort)
{
    Pty pty;
    SerialPort c;
    c.setDevicePath(pty.slavePath());
    c.open();
    // Establishes that one stop bit is in force first, so the CSTOPB seen below must come from the
    // change.
    EXPECT_FALSE(pty.settings().c_cflag & CSTOPB);
    c.setUserBaudrate(19200);
    c.setStopbits(StopBits::Two);
    // Read with no event loop in between, so both setters must have reached the driver before they
    // returned.
    const termios2 t = pty.settings();
    EXPECT_EQ(t.c_ospeed, speed_t(19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_EQ(c.userBaudrate(), 19200);
    EXPECT_THROW(c.setDatabits(4), SerialPortError); // refused by the driver: raised at once
    EXPECT_TRUE(c.active());
}

TEST(TVaCommTest, ThePortNumberAndDevicePathAreRefusedWhileOpen)
{
    Pty pty;
    SerialPort c;
    c.setPortNum(10);
    c.setDevicePath(pty.slavePath());
    c.open();
    EXPECT_THROW(c.setPortNum(4), SerialPortError);
    EXPECT_THROW(c.setPortNum(10), SerialPortError); // refused also when unchanged
    EXPECT_THROW(c.setDevicePath(QStringLiteral("/dev/ttyUSB0")), SerialPortError);
    EXPECT_EQ(c.portNum(), 10);
    EXPECT_EQ(c.deviceName(), pty.slavePath());
    EXPECT_TRUE(c.active()); // the refusal leaves the port as it was
    c.close();
    // The refusal ends with the connection: after close the number can be changed again.
    EXPECT_NO_THROW(c.setPortNum(4));
    EXPECT_EQ(c.portNum(), 4);
}

TEST(TVaCommTest, OpenFailuresRaiseAndLeaveThePortClosed)
{
    testsupport::TempDir dir;
    const QString regularFile = dir.file(QStringLiteral("not-a-tty"));
    testsupport::writeFile(regularFile, "x");
    Pty pty;
    // The default for stopBits lets the cases about the path and the data bits leave it out.
    struct Case {
        const char *why;
        QString path;
        int dataBits;
        StopBits stopBits = StopBits::One;
    };
    const Case cases[] = {
        {"missing device", dir.file(QStringLiteral("ttyMissing")), 8},
        {"not a terminal", regularFile, 8},
        {"four data bits are not offered by the driver", pty.slavePath(), 4},
        {"data bits out of range", pty.slavePath(), 9},
#ifndef Q_OS_WIN
        {"termios has no 1.5 stop bits", pty.slavePath(), 8, StopBits::OneAndHalf},
#endif
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.why);
        SerialPort c;
        c.setDevicePath(k.path);
        // While the port is closed, 4 and 9 are merely stored. The error has to come from open,
        // unlike a change on an open port, which raises at once.
        c.setDatabits(k.dataBits);
        c.setStopbits(k.stopBits);
        // Caught by hand instead of with EXPECT_THROW because the message is examined too: it must
        // name the device that failed.
        try {
            c.open();
            ADD_FAILURE() << "open did not raise";
        } catch (const SerialPortError &e) {
            EXPECT_TRUE(e.userText().contains(QDir::toNativeSeparators(k.path)))
                << e.userText().toStdString();
        }
        EXPECT_FALSE(c.active());
    }
}

TEST(TVaCommTest, OpeningAnOpenPortRaisesAndKeepsItOpen)
{
    Pty pty;
    SerialPort c;
    c.setDevicePath(pty.slavePath());
    c.open();
    EXPECT_THROW(c.open(), SerialPortError);
    EXPECT_TRUE(c.active());
    // active() alone could be true for a broken connection, so a byte is sent to show that the
    // first opening still works.
    c.writeText("A");
    EXPECT_EQ(receive(pty, 1), QByteArray("A"));
}

TEST(TVaCommTest, MissingStandardPortRaises)
{
    SerialPort c;
    c.setPortNum(250); // /dev/ttyS249 exists on no test machine
    EXPECT_THROW(c.open(), SerialPortError);
    EXPECT_FALSE(c.active());
}

// ------------------------------------------------------------------ sending and receiving

TEST(TVaCommTest, WriteTextSendsTheBytesAndDoesNothingWhileClosed)
{
    Pty pty;
    SerialPort c;
    c.setDevicePath(pty.slavePath());
    EXPECT_NO_THROW(c.writeText("P")); // closed: nothing sent, nothing raised
    c.open();
    c.writeText("P");
    // The length is given because the zero byte would otherwise end the string after D.
    c.writeText(QByteArray("D\x00\xFF", 3));
    EXPECT_EQ(receive(pty, 4), QByteArray("PD\x00\xFF", 4));
    c.close();
    c.writeText("E");
    // The master is still open, so an empty result after 100 ms means that the closed port sent
    // nothing, neither E nor something queued earlier.
    EXPECT_EQ(receive(pty, 1, 100), QByteArray());
}

TEST(TVaCommTest, ChunksFromThePeerCollectInTheBufferWithANotificationEach)
{
    Pty pty;
    SerialPort c;
    c.setDevicePath(pty.slavePath());
    int calls = 0;
    // Counts calls and leaves the bytes alone, so received must grow to the full 20000 bytes.
    c.onReceived = [&] { ++calls; };
    c.open();
    const QByteArray all = pattern(20000, 1);
    // The peer sends in chunks with pauses, as a real line delivers a block.
    qsizetype sent = 0;
    QTimer peer;
    QObject::connect(&peer, &QTimer::timeout, [&] {
        // Sizes vary between 1 and 3000 and depend on what has been sent: 1, then 14, then 196
        // bytes. The last chunk is cut to the rest.
        const qsizetype n = qMin<qsizetype>(1 + (sent * 13) % 3000, all.size() - sent);
        pty.write(all.mid(sent, n));
        sent += n;
        if (sent == all.size())
            peer.stop();
    });
    peer.start(3);
    ASSERT_TRUE(waitFor([&] { return c.received.count() == all.size(); })) << c.received.count();
    spin(20);
    // Not an exact count: neighbouring chunks may be merged on the way, so the number of calls
    // depends on timing.
    EXPECT_GE(calls, 2);
    EXPECT_EQ(c.received.read(all.size()), all);
}

TEST(TVaCommTest, TheHandlerIsNeverReenteredWhileItWaitsInANestedLoop)
{
    Pty pty;
    SerialPort c;
    c.setDevicePath(pty.slavePath());
    // depth rises on entry and falls on exit, so a nested call would bring maxDepth to 2.
    int depth = 0, maxDepth = 0, calls = 0;
    qsizetype heldAtEntry = -1, heldAtExit = -1;
    QByteArray consumed;
    c.onReceived = [&] {
        ++depth;
        ++calls;
        maxDepth = qMax(maxDepth, depth);
        if (calls == 1) {
            // As a message box does: a nested event loop while the peer goes on sending.
            heldAtEntry = c.received.count();
            pty.write("BBBB");
            spin(80);
            pty.write("CCCC");
            spin(80);
            heldAtExit = c.received.count();
        }
        // The first call takes all 12 bytes here. The follow-up call finds the buffer empty and
        // adds nothing, so the order and length of consumed stay right.
        consumed += c.received.read(c.received.count());
        --depth;
    };
    c.open();
    pty.write("AAAA");
    ASSERT_TRUE(waitFor([&] { return consumed.size() == 12; })) << consumed.constData();
    // The wait above can end as soon as the first call has consumed everything, so time is given
    // for the second call and for any surplus one.
    spin(50);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(heldAtEntry, 4);
    EXPECT_EQ(heldAtExit, 12); // the bytes arrived in the buffer while the handler waited
    EXPECT_EQ(calls, 2);       // and were handed over in one more call after it returned
    EXPECT_EQ(consumed, QByteArray("AAAABBBBCCCC"));
}

TEST(TVaCommTest, ExceptionsOfTheHandlerGoToOnExceptionAndReceivingGoesOn)
{
    Pty pty;
    SerialPort c;
    c.setDevicePath(pty.slavePath());
    std::vector<QString> errors;
    int calls = 0;
    c.onReceived = [&] {
        ++calls;
        // Emptied before throwing, so each call deals with its own chunk and no leftover bytes
        // blur the count.
        c.received.read(c.received.count());
        if (calls == 1)
            throw AppError(QStringLiteral("první"));
        if (calls == 2)
            throw std::runtime_error("second");
    };
    c.onPortException = [&](std::exception_ptr e) { errors.push_back(messageOf(e)); };
    c.open();
    for (const char *chunk : {"1", "2", "3"}) {
        // Each chunk is sent only after the previous one has led to a call. Otherwise chunks could
        // merge and the third, harmless call might never come.
        const int before = calls;
        pty.write(chunk);
        ASSERT_TRUE(waitFor([&] { return calls > before; }));
    }
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], QStringLiteral("první"));
    EXPECT_EQ(errors[1], QStringLiteral("second"));
    EXPECT_TRUE(c.active());
}

TEST(TVaCommTest, AVanishedDeviceIsReportedOnceAsAPortError)
{
    auto pty = std::make_unique<Pty>();
    SerialPort c;
    c.setDevicePath(pty->slavePath());
    std::vector<std::exception_ptr> errors;
    c.onPortException = [&](std::exception_ptr e) { errors.push_back(e); };
    c.open();
    pty.reset(); // the peer goes away: the slave side reads end-of-line errors from now on
    ASSERT_TRUE(waitFor([&] { return !errors.empty(); }));
    // Long enough for a repeated report to show up, should the port go on reading the dead line.
    spin(200);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(isVaCommError(errors[0])) << messageOf(errors[0]).toStdString();
    // A dead line is closed at once rather than polled in a busy loop, so a
    // new pairing can open it again.
    EXPECT_FALSE(c.active());
    Pty again;
    // Accepted only because the failure closed the port; on an open one setDevicePath raises.
    c.setDevicePath(again.slavePath());
    ASSERT_NO_THROW(c.open());
    c.writeText("P");
    EXPECT_EQ(receive(again, 1), QByteArray("P"));
}

TEST(TVaCommTest, ClosingInsideTheHandlerStopsFurtherNotifications)
{
    Pty pty;
    SerialPort c;
    c.setDevicePath(pty.slavePath());
    int calls = 0;
    c.onReceived = [&] {
        ++calls;
        // These bytes arrive while the handler is running, which would normally earn one more call
        // after it returns. Closing the port must cancel that call.
        pty.write("more");
        spin(50);
        c.close();
    };
    c.open();
    pty.write("x");
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    // Gives a pending notification time to arrive before the count is checked.
    spin(100);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(c.active());
}
