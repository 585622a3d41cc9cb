#include "device/device_session.h"

#include "base/app_error.h"

#include <QtDebug>

DeviceSession::DeviceSession()
    : m_protocol(
          m_comm.received, [this](const QByteArray &c) { send(c); },
          [this](const QByteArray &block) { return importBlock(block); }),
      m_stall(m_protocol)
{
    m_protocol.setAsk([this](DeviceQuestion q, qint64 records) {
        // The reply that led to a question has come; the user may take as
        // long as they like to answer it.
        m_replyTimer.stop();
        return onQuestion && onQuestion(q, records);
    });
    m_protocol.onReplyRead = [this] { m_replyTimer.stop(); };
    m_protocol.onEvent = [this](DeviceEvent e) { onEvent(e); };
    m_comm.onReceived = [this] { m_protocol.onPortReceived(); };
    m_comm.onPortException = [this](std::exception_ptr e) { onFailure(e); };
    m_stall.onException = [this](std::exception_ptr e) { onFailure(e); };
    m_replyTimer.setSingleShot(true);
    QObject::connect(&m_replyTimer, &QTimer::timeout, &m_replyTimer, [this] {
        // A slot must let no exception through into Qt.
        try {
            replyTimedOut();
        } catch (...) {
            onFailure(std::current_exception());
        }
    });
}

DeviceSession::~DeviceSession()
{
    m_comm.onReceived = nullptr;
    m_comm.onPortException = nullptr;
}

void DeviceSession::open()
{
    m_comm.open();
}

void DeviceSession::close()
{
    m_replyTimer.stop();
    m_comm.close();
    m_protocol.linkClosed();
}

void DeviceSession::downloadNew()
{
    m_protocol.downloadNew();
}

void DeviceSession::downloadAll()
{
    m_protocol.downloadAll();
}

bool DeviceSession::erase()
{
    m_command = 'C';
    if (m_protocol.eraseAll())
        return true;
    report(DeviceOutcomeKind::Declined);
    return false;
}

void DeviceSession::send(const QByteArray &command)
{
    m_comm.writeText(command);
    if (onCommandSent)
        onCommandSent(command);
    m_command = command.isEmpty() ? char(0) : command.at(0);
    switch (m_command) {
    case 'P':
    case 'E':
    case 'O':
        m_replyTimer.start(m_replyMs);
        break;
    case 'C':
        m_replyTimer.start(m_eraseMs);
        break;
    default:
        // A block is watched by the stall timer instead: it may take long,
        // but never long without a byte.
        m_replyTimer.stop();
        break;
    }
}

void DeviceSession::setStore(TrackStore *store)
{
    if (!store) {
        m_sink = nullptr;
        return;
    }
    m_sink = [store](QByteArrayView block) { return importDownloadedRecords(*store, block); };
}

bool DeviceSession::importBlock(const QByteArray &block)
{
    m_points = 0;
    m_runs = 0;
    if (!m_sink)
        return false;
    const BlockImportResult r = m_sink(block);
    m_points = r.storedCount;
    m_runs = int(r.changedRuns.size());
    if (onImported)
        onImported(r);
    return r.stored;
}

void DeviceSession::onEvent(DeviceEvent e)
{
    if (m_closingAfterFailure)
        return; // the outcome PortFailed has been reported
    switch (e) {
    case DeviceEvent::NoNewData:
        report(DeviceOutcomeKind::NothingNew, e);
        return;
    case DeviceEvent::DownloadDeclined:
        report(DeviceOutcomeKind::Declined, e);
        return;
    case DeviceEvent::BlockRequested:
    case DeviceEvent::BlockStored:
    case DeviceEvent::MarkRequested:
        return; // the command goes on
    case DeviceEvent::StoreFailed:
        report(DeviceOutcomeKind::ImportFailed, e);
        return;
    case DeviceEvent::MarkDeclined:
        // The data are stored, which is what the download is for; they stay
        // new in the device, as the user chose.
        report(DeviceOutcomeKind::Stored, e);
        return;
    case DeviceEvent::DownloadStalled:
        report(DeviceOutcomeKind::Stalled, e);
        return;
    case DeviceEvent::DownloadCancelled:
    case DeviceEvent::LinkClosed:
        report(DeviceOutcomeKind::Cancelled, e);
        return;
    case DeviceEvent::MarkSucceeded:
    case DeviceEvent::MarkFailed:
    case DeviceEvent::EraseSucceeded:
    case DeviceEvent::EraseFailed:
    case DeviceEvent::UnknownResult:
        settleResult(e);
        return;
    }
}

// A result reply settles "O" or "C"; to any other command it is a reply the
// device should not have given.
void DeviceSession::settleResult(DeviceEvent e)
{
    const bool mark = m_command == 'O';
    const bool erase = m_command == 'C';
    if (e == DeviceEvent::UnknownResult)
        report(DeviceOutcomeKind::DeviceError, e, DeviceErrorKind::UnknownResult);
    else if (mark && e == DeviceEvent::MarkSucceeded)
        report(DeviceOutcomeKind::Marked, e);
    else if (erase && e == DeviceEvent::EraseSucceeded)
        report(DeviceOutcomeKind::Erased, e);
    else if (mark && e == DeviceEvent::MarkFailed)
        report(DeviceOutcomeKind::DeviceError, e, DeviceErrorKind::MarkFailed);
    else if (erase && e == DeviceEvent::EraseFailed)
        report(DeviceOutcomeKind::DeviceError, e, DeviceErrorKind::EraseFailed);
    else
        report(DeviceOutcomeKind::DeviceError, e, DeviceErrorKind::UnexpectedResult);
}

void DeviceSession::replyTimedOut()
{
    if (m_protocol.downloadInProgress())
        return; // the stall watch looks after a block
    report(DeviceOutcomeKind::TimedOut);
}

void DeviceSession::onFailure(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const SerialPortError &err) {
        qWarning("device: serial port: %s", err.what());
        // Closing the port lets the next pairing open it again; left open,
        // every later pairing would fail until the program restarts.
        DeviceOutcome outcome;
        outcome.kind = DeviceOutcomeKind::PortFailed;
        outcome.command = m_command;
        outcome.portText = err.userText();
        m_closingAfterFailure = true;
        close();
        m_closingAfterFailure = false;
        if (onOutcome)
            onOutcome(outcome);
        return;
    } catch (...) {
    }
    m_replyTimer.stop();
    if (onException)
        onException(e);
    else
        qCritical("device: an exception left the device conversation and was dropped");
}

void DeviceSession::report(DeviceOutcomeKind kind, std::optional<DeviceEvent> event, DeviceErrorKind error)
{
    if (kind != DeviceOutcomeKind::TimedOut)
        m_replyTimer.stop();
    DeviceOutcome outcome;
    outcome.kind = kind;
    outcome.command = m_command;
    outcome.error = error;
    outcome.event = event;
    if (kind == DeviceOutcomeKind::Stored || kind == DeviceOutcomeKind::Marked ||
        (kind == DeviceOutcomeKind::DeviceError && error == DeviceErrorKind::MarkFailed)) {
        outcome.points = m_points;
        outcome.runs = m_runs;
    }
    if (onOutcome)
        onOutcome(outcome);
}
