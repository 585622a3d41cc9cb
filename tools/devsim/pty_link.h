#pragma once
// The device's end of the line: a pseudo-terminal whose other side the
// program opens as its serial port. It delivers the simulator's pieces with
// their pauses and keeps serving while the program closes and reopens the
// port, as a device on a cable would.
#include "device_simulator.h"

#include <QString>
#include <chrono>
#include <deque>
#include <functional>

class PtyLink
{
  public:
    // Opens the pseudo-terminal in raw mode. Throws AppError.
    PtyLink();
    ~PtyLink();
    PtyLink(const PtyLink &) = delete;
    PtyLink &operator=(const PtyLink &) = delete;

    // The side the program opens, e.g. /dev/pts/7.
    QString devicePath() const { return m_devicePath; }

    // A symbolic link to devicePath(), removed again by the destructor. A
    // stale link is replaced; anything else at the path is left alone and
    // AppError is thrown.
    void createLink(const QString &path);

    // Serves commands until SIGINT or SIGTERM arrives or, with idleSeconds
    // > 0, until nothing came in or went out for that long.
    void serve(DeviceSimulator &simulator, int idleSeconds);

    // Receives a line when the program opens or closes the port (--verbose).
    std::function<void(const QString &)> log;

  private:
    using Clock = std::chrono::steady_clock;

    void discardOutput();
    void writeReady();
    void enqueue(const QList<SentPiece> &pieces, Clock::time_point now);

    int m_master = -1;
    QString m_devicePath;
    QString m_linkPath;

    std::deque<SentPiece> m_queue;
    qsizetype m_written = 0;      // bytes of the front piece already sent
    Clock::time_point m_frontDue; // when the front piece may start
    bool m_sentSinceFlush = false;
    bool m_portOpen = false; // the program holds the device side
};
