#include "device/serial_port.h"

#include "device/device_texts.h"

#include <QDir>
#include <QPointer>
#include <QSerialPort>
#include <QtGlobal>
#include <utility>

// ---------------------------------------------------------------- ReceiveBuffer

QByteArray ReceiveBuffer::read(qsizetype n)
{
    if (n < 1 || n > count())
        return {};
    QByteArray out = m_data.mid(m_head, n);
    m_head += n;
    if (m_head == m_data.size()) {
        m_data.clear();
        m_head = 0;
    } else if (m_head >= 64 * 1024 && m_head >= m_data.size() / 2) {
        // Drop the consumed front only now and then, so that reading a large
        // block piece by piece stays linear.
        m_data.remove(0, m_head);
        m_head = 0;
    }
    return out;
}

QByteArray ReceiveBuffer::peek(qsizetype n) const
{
    if (n < 1)
        return {};
    return m_data.mid(m_head, qMin(n, count()));
}

void ReceiveBuffer::clear()
{
    m_data.clear();
    m_head = 0;
}

bool ReceiveBuffer::append(const QByteArray &chunk)
{
    if (chunk.size() > kCapacity - count())
        return false;
    if (m_head > 0 && m_data.size() + chunk.size() > m_data.capacity()) {
        // The array has to grow anyway: take the chance to drop the consumed front.
        m_data.remove(0, m_head);
        m_head = 0;
    }
    m_data.append(chunk);
    return true;
}

// ---------------------------------------------------------------- SerialPort

namespace
{

// Our own synchronous calls report their failure by raising; the port's
// error signal during them must not report it a second time.
class Quiet
{
  public:
    explicit Quiet(int &counter) : m_counter(counter) { ++m_counter; }
    ~Quiet() { --m_counter; }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

  private:
    int &m_counter;
};

QSerialPort::Parity toQt(Parity p)
{
    switch (p) {
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits toQt(StopBits s)
{
    switch (s) {
    case StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case StopBits::Two:
        return QSerialPort::TwoStop;
    case StopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

} // namespace

SerialPort::SerialPort(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialPort::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onError(int(e)); });
}

SerialPort::~SerialPort()
{
    onReceived = nullptr;
    onPortException = nullptr;
    Quiet q(m_quiet);
    m_port->close();
}

QString SerialPort::standardDeviceName(int portNum)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNum);
#else
    // The first port, COM1, is /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(qint64(portNum) - 1);
#endif
}

QString SerialPort::deviceName() const
{
    return m_devicePath.isEmpty() ? standardDeviceName(m_portNum) : m_devicePath;
}

void SerialPort::fail(const QString &what)
{
    throw SerialPortError(what);
}

void SerialPort::setPortNum(int n)
{
    if (active())
        fail(QString::fromUtf8(devicetext::kPortNumberWhileOpen).arg(QDir::toNativeSeparators(deviceName())));
    m_portNum = n;
}

void SerialPort::setDevicePath(const QString &path)
{
    if (active())
        fail(QString::fromUtf8(devicetext::kPortDeviceWhileOpen).arg(QDir::toNativeSeparators(deviceName())));
    m_devicePath = path;
}

void SerialPort::setUserBaudrate(qint32 bitsPerSecond)
{
    m_baud = bitsPerSecond;
    if (active())
        applyLineSettings();
}

void SerialPort::setDatabits(int bits)
{
    m_dataBits = bits;
    if (active())
        applyLineSettings();
}

void SerialPort::setParity(Parity p)
{
    m_parity = p;
    if (active())
        applyLineSettings();
}

void SerialPort::setStopbits(StopBits s)
{
    m_stopBits = s;
    if (active())
        applyLineSettings();
}

void SerialPort::applyLineSettings()
{
    Quiet q(m_quiet);
    const QString name = QDir::toNativeSeparators(deviceName());
    // QSerialPort knows 5 to 8 data bits only; passing anything else would
    // silently give 8, so it is refused like any setting the driver refuses.
    if (m_dataBits < 5 || m_dataBits > 8)
        fail(QString::fromUtf8(devicetext::kDataBitsUnsupported).arg(name).arg(m_dataBits));
#ifndef Q_OS_WIN
    // termios has no 1.5 stop bits; QSerialPort would quietly send 1.
    if (m_stopBits == StopBits::OneAndHalf)
        fail(QString::fromUtf8(devicetext::kStopBitsUnsupported).arg(name));
#endif
    const bool ok = m_port->setBaudRate(m_baud) && m_port->setDataBits(QSerialPort::DataBits(m_dataBits)) &&
                    m_port->setParity(toQt(m_parity)) && m_port->setStopBits(toQt(m_stopBits)) &&
                    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok) {
        const QString why = m_port->errorString();
        m_port->clearError();
        fail(QString::fromUtf8(devicetext::kSetupFailed).arg(name, why));
    }
}

void SerialPort::open()
{
    const QString name = deviceName();
    const QString shown = QDir::toNativeSeparators(name);
    if (active())
        fail(QString::fromUtf8(devicetext::kAlreadyOpen).arg(shown));

    Quiet q(m_quiet);
    m_port->setPortName(name);
    // Settings given to a closed QSerialPort are applied by its open(), which
    // fails when the driver refuses one of them.
    applyLineSettings();
    if (!m_port->open(QIODevice::ReadWrite)) {
        const QString why = m_port->errorString();
        m_port->clearError();
        fail(QString::fromUtf8(devicetext::kOpenFailed).arg(shown, why));
    }
    // The device is powered from neither line. A pseudo-terminal has no modem
    // lines at all, so a refusal here is no reason to give up the port.
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(false);
    m_port->clearError();

    m_rxPending = false;
    m_errPending = nullptr;
    m_failed = false;
}

void SerialPort::close()
{
    if (!active())
        return;
    Quiet q(m_quiet);
    m_port->close();
    m_port->clearError();
    // Nothing that the closed port still had to say is reported any more.
    m_rxPending = false;
    m_errPending = nullptr;
}

bool SerialPort::active() const
{
    return m_port->isOpen();
}

void SerialPort::writeText(const QByteArray &text)
{
    if (!active() || text.isEmpty())
        return;
    Quiet q(m_quiet);
    if (m_port->write(text) != text.size()) {
        const QString why = m_port->errorString();
        m_port->clearError();
        fail(QString::fromUtf8(devicetext::kSendFailed).arg(QDir::toNativeSeparators(deviceName()), why));
    }
}

void SerialPort::onReadyRead()
{
    const QByteArray chunk = m_port->readAll();
    if (chunk.isEmpty())
        return;
    // A chunk that does not fit is dropped whole; the handler still runs, as
    // it would for a chunk that was kept.
    received.append(chunk);
    m_rxPending = true;
    schedule();
}

void SerialPort::onError(int error)
{
    const auto e = QSerialPort::SerialPortError(error);
    if (m_quiet > 0 || e == QSerialPort::NoError || e == QSerialPort::TimeoutError)
        return;
    const QString why = m_port->errorString();
    m_port->clearError();
    if (e == QSerialPort::ReadError || e == QSerialPort::ResourceError) {
        // The device is gone (unplugged, or the peer of a pseudo-terminal
        // ended). QSerialPort would go on polling the dead descriptor in a busy
        // loop, failing each time, so the port is closed here; bytes that came
        // before are still handed to onReceived.
        Quiet q(m_quiet);
        m_port->close();
        m_port->clearError();
    }
    // One report per opening is enough; the handler decides what follows.
    if (m_failed)
        return;
    m_failed = true;
    m_errPending = std::make_exception_ptr(SerialPortError(
        QString::fromUtf8(devicetext::kPortError).arg(QDir::toNativeSeparators(deviceName()), why)));
    schedule();
}

void SerialPort::schedule()
{
    // The handler runs from the event loop rather than inside QSerialPort's
    // signal, so that the port goes on reading (and signalling) while the
    // handler waits in a message box.
    if (m_inHandler || m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &SerialPort::dispatch, Qt::QueuedConnection);
}

void SerialPort::deliver(std::exception_ptr error)
{
    auto handler = onPortException;
    if (!handler) {
        qWarning("SerialPort: a failure was not handled");
        return;
    }
    try {
        handler(error);
    } catch (...) {
        qWarning("SerialPort: the failure handler raised an exception");
    }
}

void SerialPort::dispatch()
{
    m_scheduled = false;
    if (m_inHandler)
        return;
    m_inHandler = true;
    QPointer<SerialPort> self(this);
    for (;;) {
        if (m_rxPending) {
            m_rxPending = false;
            auto handler = onReceived;
            if (handler) {
                try {
                    handler();
                } catch (...) {
                    deliver(std::current_exception());
                }
            }
        } else if (m_errPending) {
            deliver(std::exchange(m_errPending, nullptr));
        } else {
            break;
        }
        if (!self)
            return; // the handler destroyed us
    }
    m_inHandler = false;
}
