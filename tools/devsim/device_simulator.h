#pragma once
// What the logging device answers to each command byte, and how a faulty
// line mangles it on the way. Pure logic: bytes in, timed pieces out; the
// pseudo-terminal (PtyLink) only delivers them.
#include "device_memory.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The faults a real line shows. Defaults: a perfect line.
struct LineFaults {
    int chunkSize = 0;                  // > 0: blocks go out in pieces of this many bytes
    int chunkPauseMs = 0;               // pause before every piece but the first
    bool chunkReplies = false;          // replies are cut into pieces as well
    bool splitReplies = false;          // every reply goes out in two pieces
    int splitPauseMs = 50;              // pause between the two halves
    qint64 dropByte = -1;               // >= 0: this byte of the next block is lost
    qint64 stallAfter = -1;             // >= 0: the next block stops after this many bytes
    QByteArray extraBytes;              // sent right after every block
    bool failMark = false;              // "O" fails: 03 02 45, nothing is marked
    bool failErase = false;             // "C" fails: 03 01 45, nothing is deleted
    std::optional<QByteArray> replyToP; // "P" gets these bytes instead of its reply
    bool silent = false;                // no command is answered (switched off, wrong line)
};

// Bytes that leave the device together, after a pause (measured from the
// moment the previous piece was handed to the line).
struct SentPiece {
    QByteArray bytes;
    int pauseBeforeMs = 0;

    bool operator==(const SentPiece &) const = default;
};

class DeviceSimulator
{
  public:
    explicit DeviceSimulator(DeviceMemory &memory, LineFaults faults = {});

    // Everything the device sends in answer to these bytes, in order. Bytes
    // that are no command are ignored, as the device does.
    QList<SentPiece> receive(const QByteArray &bytes);

    // Receives one line of text per command when set (--verbose).
    std::function<void(const QString &)> log;

    const DeviceMemory &memory() const { return m_memory; }
    const LineFaults &faults() const { return m_faults; }

    static QByteArray positionBytes(quint32 position);

  private:
    void command(char c, QList<SentPiece> &out);
    void sendReply(const QByteArray &reply, QList<SentPiece> &out);
    // A result reply of kind 3 for an operation (1 delete, 2 mark as read).
    void sendResult(char c, quint8 operation, bool failed, const QString &what, QList<SentPiece> &out);
    void sendBlock(QByteArray block, QList<SentPiece> &out);
    void chunked(const QByteArray &bytes, QList<SentPiece> &out) const;
    void note(char c, const QString &what) const;

    DeviceMemory &m_memory;
    LineFaults m_faults;
    bool m_blockFaultsPending = true; // a lost byte and a stall hit the next block only
};

// "03 01 4F" for logs and messages.
QString hexBytes(const QByteArray &bytes, qsizetype limit = 16);
// Reads "03 01 58", "030158" or "03:01:58"; nullopt for anything else
// (an odd number of digits, a character that is no hex digit, nothing).
std::optional<QByteArray> parseHexBytes(const QString &text);
