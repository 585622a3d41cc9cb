#include "device/device_protocol.h"

#include "device/device_format.h"
#include "device/serial_port.h"

#include <QDebug>
#include <algorithm>
#include <exception>

namespace
{

qint32 position(const QByteArray &reply, int at)
{
    return qint32(quint8(reply[at])) | qint32(quint8(reply[at + 1])) << 8 |
           qint32(quint8(reply[at + 2])) << 16;
}

} // namespace

DeviceProtocol::DeviceProtocol(ReceiveBuffer &buffer, SendFn send, ImportFn import)
    : m_buffer(buffer), m_send(std::move(send)), m_import(std::move(import))
{
}

void DeviceProtocol::downloadNew()
{
    send(deviceformat::kCmdCountNew);
}

void DeviceProtocol::downloadAll()
{
    send(deviceformat::kCmdCountAll);
}

bool DeviceProtocol::eraseAll()
{
    if (!ask(DeviceQuestion::Erase, 0))
        return false;
    send(deviceformat::kCmdErase);
    return true;
}

void DeviceProtocol::send(char command)
{
    // Whatever is still held arrived before this command left, so it cannot
    // answer it: noise, an echo or bytes behind a block would otherwise be
    // read as the reply and could start a download nobody asked for.
    if (m_buffer.count() > 0) {
        m_buffer.clear();
        m_heldAfterHandling = 0;
    }
    m_send(QByteArray(1, command));
    m_lastCommand = command;
}

void DeviceProtocol::onPortReceived()
{
    // The time without a byte counts from the last arrival, also from one
    // that came while a message box of the running call was open.
    if (m_buffer.count() != m_heldAfterHandling)
        m_arrivedSinceTimer = true;
    if (m_inHandler)
        return; // the running call reads these bytes once its message box closes
    handle();
}

void DeviceProtocol::handle()
{
    m_inHandler = true;
    try {
        readAll();
    } catch (...) {
        m_inHandler = false;
        m_heldAfterHandling = m_buffer.count();
        updateStallTimer();
        throw;
    }
    m_inHandler = false;
    m_heldAfterHandling = m_buffer.count();
    updateStallTimer();
}

void DeviceProtocol::readAll()
{
    for (;;) {
        const qint64 held = m_buffer.count();
        if (held == 0)
            return;
        if (m_staleBytes > 0) {
            const qint64 n = std::min(held, m_staleBytes);
            m_buffer.read(n);
            m_staleBytes -= n;
            continue; // what follows the given-up block is read as replies
        }
        if (DownloadInProgress) {
            if (!takeBlock())
                return;
            continue; // bytes after the block are the next reply
        }
        const quint8 kind = quint8(m_buffer.peek(1).at(0));
        const int length = deviceformat::replyLength(kind);
        // While the answer to "O" is awaited, a count reply cannot be it: the
        // device sends one only when asked with "P" or "E", and acting on it
        // would ask to download again right after the block was stored.
        const bool countWhileMarking =
            m_lastCommand == deviceformat::kCmdMarkRead &&
            (kind == deviceformat::kNewCountReply || kind == deviceformat::kAllCountReply);
        if (length == 0 || countWhileMarking) {
            // Not the start of a reply: drop this byte alone, a reply may follow.
            m_buffer.read(1);
            continue;
        }
        if (held < length)
            return; // the rest of the reply comes with a later notification
        actOnReply(m_buffer.read(length));
    }
}

bool DeviceProtocol::takeBlock()
{
    const qint64 blockBytes = qint64(PendingByteCount) + deviceformat::kBlockLeadSize;
    const qint64 held = m_buffer.count();
    if (held < blockBytes) {
        reportProgress(held);
        return false;
    }
    // The block lives only as long as its import: a block may hold 16 MiB.
    const QByteArray block = m_buffer.read(blockBytes);
    DownloadInProgress = false;
    updateStallTimer();
    reportProgress(blockBytes);
    if (m_progress)
        m_progress->downloadFinished();

    if (m_import(block)) {
        emitEvent(DeviceEvent::BlockStored);
        if (ask(DeviceQuestion::MarkRead, 0)) {
            send(deviceformat::kCmdMarkRead);
            emitEvent(DeviceEvent::MarkRequested);
        } else {
            emitEvent(DeviceEvent::MarkDeclined);
        }
    } else {
        emitEvent(DeviceEvent::StoreFailed);
    }
    return true;
}

void DeviceProtocol::actOnReply(const QByteArray &reply)
{
    if (quint8(reply.at(0)) == deviceformat::kResultReply)
        m_lastCommand = 0;
    std::copy(reply.begin(), reply.end(), ReplyFrame.begin());
    if (onReplyRead)
        onReplyRead();
    switch (ReplyFrame[0]) {
    case deviceformat::kNewCountReply:
        PendingByteCount = position(reply, 4) - position(reply, 1);
        askForBlock(PendingByteCount, DeviceQuestion::DownloadNew, deviceformat::kCmdSendNew);
        break;
    case deviceformat::kAllCountReply:
        PendingByteCount = position(reply, 1) - qint32(deviceformat::kFirstRecordPosition);
        askForBlock(PendingByteCount, DeviceQuestion::DownloadAll, deviceformat::kCmdSendAll);
        break;
    case deviceformat::kResultReply: {
        const quint8 operation = ReplyFrame[1];
        const quint8 status = ReplyFrame[2];
        using namespace deviceformat;
        if (operation == kEraseOperation && status == quint8(kStatusFailed)) {
            emitEvent(DeviceEvent::EraseFailed);
        } else if (operation == kEraseOperation && status == quint8(kStatusOk)) {
            emitEvent(DeviceEvent::EraseSucceeded);
        } else if (operation == kMarkOperation && status == quint8(kStatusFailed)) {
            emitEvent(DeviceEvent::MarkFailed);
        } else if (operation == kMarkOperation && status == quint8(kStatusOk)) {
            emitEvent(DeviceEvent::MarkSucceeded);
        } else {
            emitEvent(DeviceEvent::UnknownResult);
        }
        break;
    }
    default:
        break;
    }
}

void DeviceProtocol::askForBlock(qint32 byteCount, DeviceQuestion question, char command)
{
    if (byteCount < 1) {
        emitEvent(DeviceEvent::NoNewData);
        return;
    }
    const qint64 records = byteCount / deviceformat::kRecordSize;
    if (!ask(question, records)) {
        emitEvent(DeviceEvent::DownloadDeclined);
        return;
    }
    // The flag goes up before the command leaves, so that no byte of the
    // block can ever be read as a reply.
    DownloadInProgress = true;
    m_lastRecordsReported = -1;
    try {
        send(command);
    } catch (...) {
        // The command never left, so no block can come.
        DownloadInProgress = false;
        throw;
    }
    if (m_progress)
        m_progress->downloadStarted(records);
    emitEvent(DeviceEvent::BlockRequested);
    updateStallTimer();
}

bool DeviceProtocol::ask(DeviceQuestion question, qint64 records)
{
    return m_ask && m_ask(question, records);
}

void DeviceProtocol::stalled()
{
    m_timerRunning = false; // the timer is single-shot: it has stopped by now
    if (m_inHandler)
        return; // the running handler restarts it when it returns
    if (DownloadInProgress) {
        // The line has been quiet for the whole stall time: whatever was
        // missing is not coming, so nothing is dropped from now on.
        endWait(DeviceEvent::DownloadStalled, false);
        return;
    }
    if (m_staleBytes > 0) {
        // The rest of a cancelled block stopped coming (bytes were lost).
        m_staleBytes = 0;
    } else if (m_buffer.count() > 0) {
        // A reply that began and never completed: its first byte was probably
        // noise. Drop it and read again, which may find a whole reply.
        m_buffer.read(1);
    }
    handle();
}

void DeviceProtocol::cancelDownload()
{
    if (!DownloadInProgress)
        return;
    endWait(DeviceEvent::DownloadCancelled, true);
}

void DeviceProtocol::linkClosed()
{
    const bool waiting = DownloadInProgress;
    DownloadInProgress = false;
    m_buffer.clear();
    m_heldAfterHandling = 0;
    m_staleBytes = 0;
    m_lastCommand = 0; // no answer to a command of the old connection can come
    updateStallTimer();
    if (waiting) {
        if (m_progress)
            m_progress->downloadFinished();
        emitEvent(DeviceEvent::LinkClosed);
    }
}

void DeviceProtocol::endWait(DeviceEvent why, bool dropRest)
{
    DownloadInProgress = false;
    // Everything held is part of the block, which is not complete.
    const qint64 held = m_buffer.count();
    m_buffer.clear();
    m_heldAfterHandling = 0;
    m_staleBytes =
        dropRest ? std::max<qint64>(0, qint64(PendingByteCount) + deviceformat::kBlockLeadSize - held) : 0;
    updateStallTimer();
    if (m_progress)
        m_progress->downloadFinished();
    emitEvent(why);
}

bool DeviceProtocol::stallTimerWanted() const
{
    return DownloadInProgress || m_staleBytes > 0 || m_buffer.count() > 0;
}

void DeviceProtocol::updateStallTimer()
{
    if (stallTimerWanted()) {
        // Restarted only when bytes arrived: the time counts from the last one.
        if (!m_timerRunning || m_arrivedSinceTimer) {
            m_timerRunning = true;
            m_arrivedSinceTimer = false;
            if (onStallTimer)
                onStallTimer(true);
        }
    } else if (m_timerRunning) {
        m_timerRunning = false;
        if (onStallTimer)
            onStallTimer(false);
    }
}

void DeviceProtocol::reportProgress(qint64 heldBytes)
{
    if (!m_progress)
        return;
    const qint64 announced = PendingByteCount / deviceformat::kRecordSize;
    const qint64 received =
        heldBytes >= 1 ? std::min<qint64>((heldBytes - 1) / deviceformat::kRecordSize, announced) : 0;
    if (received == m_lastRecordsReported)
        return;
    m_lastRecordsReported = received;
    m_progress->downloadProgress(received, announced);
}

void DeviceProtocol::emitEvent(DeviceEvent e)
{
    if (onEvent)
        onEvent(e);
}

StallWatch::StallWatch(DeviceProtocol &protocol) : m_protocol(protocol)
{
    m_timer.setSingleShot(true);
    protocol.onStallTimer = [this, &protocol](bool run) {
        if (run)
            m_timer.start(protocol.stallTimeoutMs());
        else
            m_timer.stop();
    };
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, &protocol] {
        // A slot must let no exception through into Qt.
        try {
            protocol.stalled();
        } catch (...) {
            if (onException)
                onException(std::current_exception());
            else
                qCritical("device: an exception left the stall handling and was dropped");
        }
    });
}

StallWatch::~StallWatch()
{
    m_protocol.onStallTimer = nullptr;
}
