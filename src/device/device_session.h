#pragma once
// One conversation with the logging device, shared by the window,
// morvika-cli and the end-to-end tests: the port, the protocol bound to it,
// the stall watch of a block, the time-out of a reply and the import of a
// downloaded block into a track point file. A front end only answers the
// typed questions (a box, a prompt or a switch) and acts on the outcome of
// each command (a box or an exit status, in the words deviceOutcomeMessages
// gives it). It holds no word of its own.
#include "device/block_import.h"
#include "device/device_events.h"
#include "device/device_protocol.h"
#include "device/serial_port.h"

#include <QString>
#include <QTimer>
#include <exception>
#include <functional>

class TrackStore;

class DeviceSession
{
  public:
    // A reply to "P", "E" and "O" comes at once; erasing the device's memory
    // may take longer before "C" is answered.
    static constexpr int kReplyTimeoutMs = 5000;
    static constexpr int kEraseTimeoutMs = 30000;

    DeviceSession();
    ~DeviceSession();
    DeviceSession(const DeviceSession &) = delete;
    DeviceSession &operator=(const DeviceSession &) = delete;

    SerialPort &port() { return m_comm; }
    DeviceProtocol &protocol() { return m_protocol; }

    // Where a downloaded block is stored; without one a block is refused as
    // not stored. The sink throws what the file's writes throw.
    using BlockSink = std::function<BlockImportResult(QByteArrayView block)>;
    void setBlockSink(BlockSink sink) { m_sink = std::move(sink); }
    // A sink that stores straight into `store` (none for nullptr).
    void setStore(TrackStore *store);
    void setProgress(DownloadProgress *progress) { m_protocol.setProgress(progress); }
    void setReplyTimeoutMs(int ms) { m_replyMs = ms; }
    void setEraseTimeoutMs(int ms) { m_eraseMs = ms; }
    void setStallTimeoutMs(int ms) { m_protocol.setStallTimeoutMs(ms); }
    int replyTimeoutMs() const { return m_replyMs; }
    int eraseTimeoutMs() const { return m_eraseMs; }

    // Opens the port with its kept settings; raises SerialPortError.
    void open();
    // Closes the port; an awaited block ends as Cancelled.
    void close();
    bool isOpen() const { return m_comm.active(); }

    // The commands of the menu "Přenos". They raise SerialPortError when the
    // command cannot be sent; the outcome comes later through onOutcome.
    void downloadNew();
    void downloadAll();
    // Asks the Erase question first; false (after the outcome Declined) when
    // it was answered Cancel.
    bool erase();
    // The user gave up on the awaited block.
    void cancelDownload() { m_protocol.cancelDownload(); }
    bool replyAwaited() const { return m_replyTimer.isActive(); }

    // Answers a question; unset, every question is answered Cancel.
    DeviceProtocol::AskFn onQuestion;
    std::function<void(const DeviceOutcome &)> onOutcome;
    // Each command as it leaves, for a log of the conversation.
    std::function<void(const QByteArray &command)> onCommandSent;
    // A block was imported (before the question about marking it read);
    // the front end tells of the records it left out.
    std::function<void(const BlockImportResult &)> onImported;
    // Any failure other than the port's (a file that cannot be written, an
    // exhausted numbering): none may leave a slot into Qt.
    std::function<void(std::exception_ptr)> onException;

  private:
    void send(const QByteArray &command);
    bool importBlock(const QByteArray &block);
    void onEvent(DeviceEvent e);
    void onFailure(std::exception_ptr e);
    void replyTimedOut();
    void report(DeviceOutcomeKind kind, std::optional<DeviceEvent> event = std::nullopt,
                DeviceErrorKind error = DeviceErrorKind::None);
    void settleResult(DeviceEvent e);

    SerialPort m_comm;
    DeviceProtocol m_protocol;
    StallWatch m_stall;
    QTimer m_replyTimer;
    BlockSink m_sink;
    int m_replyMs = kReplyTimeoutMs;
    int m_eraseMs = kEraseTimeoutMs;
    char m_command = 0;
    int m_points = 0;
    int m_runs = 0;
    bool m_closingAfterFailure = false;
};
