/*
 * Turns received bytes into the timed pieces the device would send back. Each byte goes through
 * command, which reads or changes the DeviceMemory and passes its answer to sendReply or
 * sendBlock; these apply the configured faults and append to one shared list, so answers keep the
 * order of the commands. Pauses are only recorded in the pieces, never waited for here. The memory
 * is held by reference and must outlive the simulator.
 */
#include "device_simulator.h"

#include "device/device_format.h"

DeviceSimulator::DeviceSimulator(DeviceMemory &memory, LineFaults faults)
    : m_memory(memory), m_faults(std::move(faults))
{
}

QByteArray DeviceSimulator::positionBytes(quint32 position)
{
    // Low byte first: 65536 (0x010000) becomes 00 00 01. Bits above the 24th are cut off.
    QByteArray b(3, '\0');
    b[0] = char(position & 0xFF);
    b[1] = char((position >> 8) & 0xFF);
    b[2] = char((position >> 16) & 0xFF);
    return b;
}

QList<SentPiece> DeviceSimulator::receive(const QByteArray &bytes)
{
    QList<SentPiece> out;
    // Returns before command runs, so a silent device neither marks nor erases anything.
    if (m_faults.silent) {
        if (log)
            log(QStringLiteral("přijato %1, mlčím").arg(hexBytes(bytes)));
        return out;
    }
    for (char c : bytes)
        command(c, out);
    return out;
}

void DeviceSimulator::sendResult(char c, quint8 operation, bool failed, const QString &what,
                                 QList<SentPiece> &out)
{
    QByteArray reply(1, char(deviceformat::kResultReply));
    reply.append(char(operation));
    reply.append(failed ? deviceformat::kStatusFailed : deviceformat::kStatusOk);
    note(c, QStringLiteral("%1 → %2").arg(what, hexBytes(reply)));
    sendReply(reply, out);
}

void DeviceSimulator::command(char c, QList<SentPiece> &out)
{
    switch (c) {
    case deviceformat::kCmdCountNew: {
        // The end position lies one past the last record, so the host can count from the
        // difference: with 10 records, 3 of them new, the reply carries 65697 and 65766, which are
        // 69 bytes or 3 records apart. A replacement reply changes only these bytes, not the
        // memory.
        QByteArray reply = m_faults.replyToP.value_or(QByteArray(1, char(deviceformat::kNewCountReply)) +
                                                      positionBytes(m_memory.readMark()) +
                                                      positionBytes(m_memory.endPosition()));
        note(c, QStringLiteral("nové záznamy: %1 → %2").arg(m_memory.newCount()).arg(hexBytes(reply)));
        sendReply(reply, out);
        break;
    }
    case deviceformat::kCmdCountAll: {
        QByteArray reply =
            QByteArray(1, char(deviceformat::kAllCountReply)) + positionBytes(m_memory.endPosition());
        note(c, QStringLiteral("všechny záznamy: %1 → %2").arg(m_memory.recordCount()).arg(hexBytes(reply)));
        sendReply(reply, out);
        break;
    }
    case deviceformat::kCmdSendNew:
        note(c, QStringLiteral("posílám %1 nových záznamů").arg(m_memory.newCount()));
        sendBlock(m_memory.newBlock(), out);
        break;
    case deviceformat::kCmdSendAll:
        note(c, QStringLiteral("posílám všech %1 záznamů").arg(m_memory.recordCount()));
        sendBlock(m_memory.allBlock(), out);
        break;
    case deviceformat::kCmdMarkRead:
        // The memory changes as soon as the command is handled, before the reply has gone
        // anywhere. A reply lost later on the line does not undo it.
        if (!m_faults.failMark)
            m_memory.markRead();
        sendResult(c, deviceformat::kMarkOperation, m_faults.failMark,
                   QStringLiteral("označení jako přečtené"), out);
        break;
    case deviceformat::kCmdErase:
        if (!m_faults.failErase)
            m_memory.eraseAll();
        sendResult(c, deviceformat::kEraseOperation, m_faults.failErase, QStringLiteral("smazání"), out);
        break;
    default:
        if (log)
            log(QStringLiteral("přijat bajt %1, není to příkaz, nevšímám si ho")
                    .arg(hexBytes(QByteArray(1, c))));
        break;
    }
}

void DeviceSimulator::note(char c, const QString &what) const
{
    if (log)
        log(QStringLiteral("příkaz %1: %2").arg(QLatin1Char(c)).arg(what));
}

void DeviceSimulator::sendReply(const QByteArray &reply, QList<SentPiece> &out)
{
    if (reply.isEmpty())
        return;
    // Splitting takes precedence over chunking when both are set. A 3-byte reply goes out as 1
    // byte and then 2; a single byte cannot be halved and falls through to the other branches.
    if (m_faults.splitReplies && reply.size() > 1) {
        const qsizetype half = reply.size() / 2;
        out.append(SentPiece{reply.left(half), 0});
        out.append(SentPiece{reply.mid(half), m_faults.splitPauseMs});
    } else if (m_faults.chunkReplies) {
        chunked(reply, out);
    } else {
        out.append(SentPiece{reply, 0});
    }
}

void DeviceSimulator::sendBlock(QByteArray block, QList<SentPiece> &out)
{
    qint64 stallAfter = -1;
    // The first block uses up both one-time faults, even when dropByte lies beyond its end and
    // nothing is lost. A repeated download therefore gets through without them.
    if (m_blockFaultsPending) {
        m_blockFaultsPending = false;
        if (m_faults.dropByte >= 0 && m_faults.dropByte < block.size()) {
            block.remove(m_faults.dropByte, 1);
            if (log)
                log(QStringLiteral("bajt %1 bloku se ztratil").arg(m_faults.dropByte));
        }
        stallAfter = m_faults.stallAfter;
    }
    // Order matters: the stall counts bytes left after the loss and can cut into the extra ones. A
    // 24-byte block that loses 1 byte and gains 2 has 25, so a stall after 24 swallows the last
    // extra byte. A stall after 0 leaves nothing to send.
    block.append(m_faults.extraBytes);
    if (stallAfter >= 0 && stallAfter < block.size()) {
        block.truncate(stallAfter);
        if (log)
            log(QStringLiteral("blok se zasekl po %1 bajtech, zbytek nepřijde").arg(stallAfter));
    }
    chunked(block, out);
}

void DeviceSimulator::chunked(const QByteArray &bytes, QList<SentPiece> &out) const
{
    if (bytes.isEmpty())
        return;
    if (m_faults.chunkSize <= 0) {
        out.append(SentPiece{bytes, 0});
        return;
    }
    // 24 bytes with chunkSize 10 give pieces of 10, 10 and 4, since mid stops at the end of the
    // data. The first piece has no pause, so an answer starts at once.
    for (qsizetype at = 0; at < bytes.size(); at += m_faults.chunkSize)
        out.append(SentPiece{bytes.mid(at, m_faults.chunkSize), at == 0 ? 0 : m_faults.chunkPauseMs});
}

QString hexBytes(const QByteArray &bytes, qsizetype limit)
{
    QString text = QString::fromLatin1(bytes.left(limit).toHex(' ').toUpper());
    if (bytes.size() > limit)
        text += QStringLiteral(" … (%1 bajtů)").arg(bytes.size());
    return text;
}

std::optional<QByteArray> parseHexBytes(const QString &text)
{
    QString digits;
    for (QChar ch : text) {
        if (ch == QLatin1Char(' ') || ch == QLatin1Char(':') || ch == QLatin1Char(','))
            continue;
        const bool hexDigit = (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
                              (ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) ||
                              (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'));
        // Refused here because fromHex skips characters it does not know instead of reporting
        // them.
        if (!hexDigit)
            return std::nullopt;
        digits += ch;
    }
    // Pairs are formed after the separators are gone, so "0 3" reads as the single byte 03.
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return std::nullopt;
    return QByteArray::fromHex(digits.toLatin1());
}
