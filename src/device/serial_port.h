#pragma once
// Our serial port layer over QSerialPort: the line settings kept while the
// port is closed and used when it opens, open/close/send, and a receive
// notification that runs after each received chunk was appended to the
// receive buffer received. Failures are SerialPortError.
#include "device/device_format.h"

#include "base/app_error.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>

class QSerialPort;

// The receive buffer. It holds whatever has arrived and not yet been read,
// up to kCapacity bytes: the largest block a count reply can announce, and
// room for the replies behind it.
class ReceiveBuffer
{
  public:
    static constexpr qsizetype kCapacity = deviceformat::kLargestAnnouncedBlock + 64;

    qsizetype count() const { return m_data.size() - m_head; }
    // Copies the n oldest bytes and removes them; nothing when n < 1 or fewer
    // than n bytes are held.
    QByteArray read(qsizetype n);
    // Up to n of the oldest bytes (all held bytes when fewer), without
    // removing them; nothing when n < 1.
    QByteArray peek(qsizetype n) const;
    void clear();
    // Appends a chunk; a chunk that does not fit the free space is dropped
    // whole and false is returned.
    bool append(const QByteArray &chunk);

  private:
    QByteArray m_data;
    qsizetype m_head = 0;
};

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

class SerialPort : public QObject
{
    Q_OBJECT
  public:
    explicit SerialPort(QObject *parent = nullptr);
    ~SerialPort() override;

    // Settings, kept while closed and used at the next open. The port number
    // and the device path name the device, so they are refused with
    // SerialPortError while the port is open (also when unchanged); the line
    // settings are applied to an open port at once and raise when the driver
    // refuses them.
    void setPortNum(int n);
    int portNum() const { return m_portNum; }
    void setUserBaudrate(qint32 bitsPerSecond);
    qint32 userBaudrate() const { return m_baud; }
    void setDatabits(int bits);
    int databits() const { return m_dataBits; }
    void setParity(Parity p);
    Parity parity() const { return m_parity; }
    void setStopbits(StopBits s);
    StopBits stopbits() const { return m_stopBits; }
    // A path that overrides the name made from the port number (DEVICE in
    // setting.ini); empty for the standard name.
    void setDevicePath(const QString &path);
    QString devicePath() const { return m_devicePath; }
    // COMn on Windows, /dev/ttyS(n-1) elsewhere.
    static QString standardDeviceName(int portNum);
    // The device path when one is set, else the standard name.
    QString deviceName() const;

    // Opens deviceName() with the kept settings, no flow control, DTR and RTS
    // held off. Raises SerialPortError when the device is missing or cannot be
    // opened or set up (the port is then closed) and when the port is already
    // open (it then stays open).
    void open();
    void close(); // closing a closed port does nothing
    bool active() const;
    // Sends each byte as it is; does nothing while closed; raises
    // SerialPortError when the bytes cannot be queued.
    void writeText(const QByteArray &text);

    ReceiveBuffer received;

    // Called after each received chunk was appended to received, on the
    // thread of this object, never overlapping itself: bytes arriving while it
    // runs (inside a message box) wait in received and it is called again
    // after it returned.
    std::function<void()> onReceived;
    // Receives every exception raised by onReceived and every port failure while
    // the port is open (as SerialPortError), since none may leave a slot into
    // Qt. Like onReceived it is never called while onReceived runs.
    std::function<void(std::exception_ptr)> onPortException;

  private:
    void onReadyRead();
    void onError(int error);
    void schedule();
    void dispatch();
    void deliver(std::exception_ptr error);
    void applyLineSettings(); // to the QSerialPort object; raises on refusal
    [[noreturn]] void fail(const QString &what);

    QSerialPort *m_port = nullptr;
    int m_portNum = 1;
    qint32 m_baud = 9600;
    int m_dataBits = 8;
    Parity m_parity = Parity::None;
    StopBits m_stopBits = StopBits::One;
    QString m_devicePath;

    int m_quiet = 0;                 // >0: our own call reports its failure itself
    bool m_inHandler = false;        // dispatch() is running
    bool m_scheduled = false;        // a dispatch() is queued
    bool m_rxPending = false;        // a chunk arrived and onReceived has not yet run for it
    std::exception_ptr m_errPending; // a port failure not yet handed to onPortException
    bool m_failed = false;           // a port failure was reported since the last open
};
