#pragma once
// The conversation with the logging device: the one-letter commands, the
// reading of replies and of the record block out of the receive buffer, and the
// questions and results it reports. It knows no window, no port, no timer and
// no word of the user's, so that the tests can drive it byte by byte: bytes
// come in through the receive buffer, commands leave through a callback, what
// happened leaves as typed events, questions go to an ask callback, a
// complete block goes to an import callback. DeviceSession binds it to a port
// for every front end; device_texts.h gives the events their words.
//
// Whoever binds it to a port must:
//   - call onPortReceived() after each received chunk was appended to the buffer;
//   - run a single-shot timer of stallTimeoutMs() while onStallTimer says so
//     (true = start or restart it now, false = stop it) and call stalled()
//     when it fires; StallWatch below does exactly that with a QTimer;
//   - show the progress of a block through a DownloadProgress and call
//     cancelDownload() when the user gives up on it.
#include "device/device_events.h"
#include "device/device_format.h"

#include <QByteArray>
#include <QTimer>
#include <array>
#include <exception>
#include <functional>

class ReceiveBuffer;

// Progress of one block, counted in device records.
class DownloadProgress
{
  public:
    virtual ~DownloadProgress() = default;
    // "D" or "A" was sent for a block of this many records.
    virtual void downloadStarted(qint64 recordsAnnounced) = 0;
    // Called when the count of whole records received changes.
    virtual void downloadProgress(qint64 recordsReceived, qint64 recordsAnnounced) = 0;
    // The wait is over: the block is complete (the import follows), it
    // stalled, or it was cancelled.
    virtual void downloadFinished() = 0;
};

class DeviceProtocol
{
  public:
    // A block with no new byte for this long is given up.
    static constexpr int kDefaultStallMs = 10000;

    using SendFn = std::function<void(const QByteArray &command)>;
    // Stores a complete block (leading byte, then 23-byte records); true when
    // at least one point was stored. May throw; the wait is over by then.
    using ImportFn = std::function<bool(const QByteArray &block)>;
    // Answers a question; true for OK.
    using AskFn = std::function<bool(DeviceQuestion question, qint64 records)>;

    DeviceProtocol(ReceiveBuffer &buffer, SendFn send, ImportFn import);
    DeviceProtocol(const DeviceProtocol &) = delete;
    DeviceProtocol &operator=(const DeviceProtocol &) = delete;

    // The commands of the menu "Přenos".
    void downloadNew(); // "P": how many new records
    void downloadAll(); // "E": how many records in all
    // Warns that everything in the device will be deleted; on OK sends "C".
    // Returns whether "C" was sent.
    bool eraseAll();

    // The receive notification: reads every complete reply, or the awaited
    // block, out of the buffer. Never re-entered; a call made while it runs
    // (from inside a message box) returns at once and the running call goes on
    // reading what arrived.
    void onPortReceived();

    // The stall timer fired: no byte arrived for stallTimeoutMs(). An awaited
    // block is given up (DownloadStalled); a reply that began but never
    // completed loses its first byte, so that a reply behind it can be read;
    // the dropping of a cancelled block's late bytes ends.
    void stalled();
    // The user gave up on the awaited block (the progress dialog's "Storno").
    // The device goes on sending the rest; those bytes are dropped as they
    // come (at most as many as the block still lacked, and only until the
    // line is quiet for stallTimeoutMs()), so that they are never read as
    // replies and the answer to the next command is.
    void cancelDownload();
    // The port was closed (disconnected, or closed after a port error): an
    // awaited block can no longer come, and the bytes held belong to the old
    // connection. Ends the wait with LinkClosed; whoever closed the port
    // tells the user why.
    void linkClosed();

    // Whether the stall timer has to run now.
    bool stallTimerWanted() const;
    int stallTimeoutMs() const { return m_stallMs; }
    void setStallTimeoutMs(int ms) { m_stallMs = ms; }

    void setProgress(DownloadProgress *progress) { m_progress = progress; }
    // Questions go to this callback; without one every question is answered
    // Cancel, the answer that never changes anything.
    void setAsk(AskFn ask) { m_ask = std::move(ask); }
    std::function<void(bool run)> onStallTimer;
    // A whole reply was read, before it is acted on (which may open a box).
    std::function<void()> onReplyRead;
    std::function<void(DeviceEvent)> onEvent;

    // The state of the conversation.
    bool downloadInProgress() const { return DownloadInProgress; }
    qint32 pendingByteCount() const { return PendingByteCount; }
    const std::array<quint8, deviceformat::kLongestReply> &replyFrame() const { return ReplyFrame; }
    // Bytes of a cancelled block that may still come and will be dropped.
    qint64 staleBytesToDrop() const { return m_staleBytes; }

  private:
    void send(char command);
    void handle();
    void readAll();
    bool takeBlock();
    void actOnReply(const QByteArray &reply);
    void askForBlock(qint32 byteCount, DeviceQuestion question, char command);
    bool ask(DeviceQuestion question, qint64 records);
    void endWait(DeviceEvent why, bool dropRest);
    void updateStallTimer();
    void reportProgress(qint64 heldBytes);
    void emitEvent(DeviceEvent e);

    ReceiveBuffer &m_buffer;
    SendFn m_send;
    ImportFn m_import;
    AskFn m_ask;
    DownloadProgress *m_progress = nullptr;
    int m_stallMs = kDefaultStallMs;

    bool DownloadInProgress = false; // a block was requested and is awaited
    qint32 PendingByteCount = 0;     // record bytes announced by the last count reply
    std::array<quint8, deviceformat::kLongestReply> ReplyFrame{}; // the last reply, copied to its start

    bool m_inHandler = false;
    char m_lastCommand = 0;           // the last command sent, until a result reply answers it
    qint64 m_staleBytes = 0;          // late bytes of a cancelled block still to drop
    qint64 m_heldAfterHandling = 0;   // to tell a notification with new bytes
    bool m_arrivedSinceTimer = false; // bytes came since the timer was (re)started
    bool m_timerRunning = false;
    qint64 m_lastRecordsReported = -1;
};

// Runs the stall timer of one DeviceProtocol on the event loop of the calling
// thread. Owned by whoever binds the protocol to a port.
class StallWatch
{
  public:
    explicit StallWatch(DeviceProtocol &protocol);
    ~StallWatch();
    StallWatch(const StallWatch &) = delete;
    StallWatch &operator=(const StallWatch &) = delete;
    bool active() const { return m_timer.isActive(); }

    // Receives an exception raised while handling the timer (none may leave
    // a slot into Qt); without it the exception is logged and dropped.
    std::function<void(std::exception_ptr)> onException;

  private:
    DeviceProtocol &m_protocol;
    QTimer m_timer;
};
