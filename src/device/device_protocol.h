#pragma once
// The conversation with the logging device: the one-letter commands, the
// reading of replies and of the record block out of the receive buffer, and the
// questions and results shown to the user. It knows no window, no port and no
// timer, so that the tests can drive it byte by byte: bytes come in through
// the receive buffer, commands leave through a callback, messages go through a
// Messenger, questions through an ask callback, a complete block goes to an
// import callback. DeviceSession binds it to a port for every front end.
//
// Whoever binds it to a port must:
//   - call VaComm1RxBuf() after each received chunk was appended to the buffer;
//   - run a single-shot timer of stallTimeoutMs() while onStallTimer says so
//     (true = start or restart it now, false = stop it) and call stalled()
//     when it fires; StallWatch below does exactly that with a QTimer;
//   - show the progress of a block through a DownloadProgress and call
//     cancelDownload() when the user gives up on it.
#include "base/messenger.h"

#include <QByteArray>
#include <QTimer>
#include <array>
#include <exception>
#include <functional>

class TVaBuffer;

// What happened in the conversation, for DeviceSession, which turns them into
// the outcome of a command. The user has already been told through the
// Messenger; these carry no text.
enum class DeviceEvent {
    NoNewData,         // a count reply announced nothing to download
    DownloadDeclined,  // the user answered Cancel to the download question
    BlockRequested,    // "D" or "A" was sent, a block is awaited
    BlockStored,       // the block was imported (at least one point stored)
    StoreFailed,       // the import stored nothing (no whole or no valid record)
    MarkDeclined,      // the user answered Cancel to marking the data as read
    MarkRequested,     // "O" was sent
    MarkSucceeded,     // reply 03 02 4F
    MarkFailed,        // reply 03 02 45
    EraseSucceeded,    // reply 03 01 4F
    EraseFailed,       // reply 03 01 45
    UnknownResult,     // a result reply with another operation or status
    DownloadStalled,   // the block stopped arriving; nothing stored
    DownloadCancelled, // the user cancelled the block; nothing stored
};

// The questions of the conversation. Only the answer OK leads to an action.
enum class DeviceQuestion {
    DownloadNew, // records: how many new records the device announced ("D" on OK)
    DownloadAll, // records: how many records the device holds ("A" on OK)
    MarkRead,    // after a stored block: mark the records in the device as read ("O" on OK)
    Erase,       // delete every record in the device ("C" on OK)
};

// The question's text, as a box or a prompt shows it.
QString deviceQuestionText(DeviceQuestion question, qint64 records);
MsgKind deviceQuestionKind(DeviceQuestion question);
// Asks the question in its own words through the messenger.
bool askThrough(Messenger &messenger, DeviceQuestion question, qint64 records);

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

    DeviceProtocol(TVaBuffer &buffer, Messenger &messenger, SendFn send, ImportFn import);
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
    void VaComm1RxBuf();

    // The stall timer fired: no byte arrived for stallTimeoutMs(). An awaited
    // block is given up with an error box; a reply that began but never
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
    // connection. Ends the wait without a message of its own; whoever closed
    // the port has told the user why.
    void linkClosed();

    // Whether the stall timer has to run now.
    bool stallTimerWanted() const;
    int stallTimeoutMs() const { return m_stallMs; }
    void setStallTimeoutMs(int ms) { m_stallMs = ms; }

    void setProgress(DownloadProgress *progress) { m_progress = progress; }
    // Questions go to this callback when one is set, else through the
    // messenger in their own words.
    void setAsk(AskFn ask) { m_ask = std::move(ask); }
    std::function<void(bool run)> onStallTimer;
    // A whole reply was read, before it is acted on (which may open a box).
    std::function<void()> onReplyRead;
    std::function<void(DeviceEvent)> onEvent;

    // The state of the conversation.
    bool downloadInProgress() const { return DownloadInProgress; }
    qint32 pendingByteCount() const { return PendingByteCount; }
    const std::array<quint8, 7> &replyFrame() const { return ReplyFrame; }
    const QByteArray &recordBuffer() const { return RecordBuffer; }
    qint32 receivedByteCount() const { return ReceivedByteCount; }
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
    void endWait(DeviceEvent why, const QString &text, bool dropRest);
    void updateStallTimer();
    void reportProgress(qint64 heldBytes);
    void emitEvent(DeviceEvent e);

    TVaBuffer &m_buffer;
    Messenger &m_messenger;
    SendFn m_send;
    ImportFn m_import;
    AskFn m_ask;
    DownloadProgress *m_progress = nullptr;
    int m_stallMs = kDefaultStallMs;

    bool DownloadInProgress = false;    // a block was requested and is awaited
    qint32 PendingByteCount = 0;        // record bytes announced by the last count reply
    std::array<quint8, 7> ReplyFrame{}; // the last reply, copied to its start
    QByteArray RecordBuffer;            // the last complete block
    qint32 ReceivedByteCount = 0;       // its length in bytes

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
