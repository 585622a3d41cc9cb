#pragma once
// Facts of the logging device's memory and line format, each stated once: the
// decoder, the protocol, the simulator and the tools that build blocks all
// read them here, so that they cannot drift apart.
#include <QtGlobal>

namespace deviceformat
{

// A device record is 23 bytes of binary-coded decimal fields.
constexpr int kRecordSize = 23;
// A downloaded block starts with one byte that carries nothing we use.
constexpr int kBlockLeadSize = 1;

// Records are stored from this position on; positions are 24-bit, so a count
// of all records is the end position minus the first.
constexpr quint32 kFirstRecordPosition = 65536;
constexpr quint32 kLastPosition = 0xFFFFFF;
// The largest block the device can send: 726,594 whole records.
constexpr qsizetype kMaxRecords = (kLastPosition - kFirstRecordPosition) / kRecordSize;
constexpr qsizetype kMaxBlockSize = kBlockLeadSize + (kLastPosition - kFirstRecordPosition);
// A count reply names two 24-bit positions, so a device that answers wrongly
// may announce more: the block a receiver must be ready to hold.
constexpr qsizetype kLargestAnnouncedBlock = kBlockLeadSize + kLastPosition;

// The device records speed over ground in knots.
constexpr double kKmhPerKnot = 1.852;
constexpr qint64 kMetresPerNauticalMile = 1852;

// The commands, one letter each, and what the device answers them with.
constexpr char kCmdCountNew = 'P'; // a count reply (kind 1): the new records
constexpr char kCmdCountAll = 'E'; // a count reply (kind 2): all records
constexpr char kCmdSendNew = 'D';  // the new records as a block
constexpr char kCmdSendAll = 'A';  // every record as a block
constexpr char kCmdMarkRead = 'O'; // a result reply: the new records are now old
constexpr char kCmdErase = 'C';    // a result reply: every record is erased

// Replies start with their kind; each kind has a fixed length. Kind 1 holds
// two 24-bit positions, kind 2 one count byte, kind 3 an operation and a status.
constexpr quint8 kNewCountReply = 1;
constexpr quint8 kAllCountReply = 2;
constexpr quint8 kResultReply = 3;
// The operation and the status of a result reply.
constexpr quint8 kEraseOperation = 1;
constexpr quint8 kMarkOperation = 2;
constexpr char kStatusOk = 'O';
constexpr char kStatusFailed = 'E';

constexpr int kCountReplyLength = 7;  // kind 1
constexpr int kStatusReplyLength = 4; // kind 2
constexpr int kResultReplyLength = 3; // kind 3
constexpr int kLongestReply = kCountReplyLength;

// The length of a reply of this kind, 0 for a byte that starts no reply.
constexpr int replyLength(quint8 kind)
{
    switch (kind) {
    case kNewCountReply:
        return kCountReplyLength;
    case kAllCountReply:
        return kStatusReplyLength;
    case kResultReply:
        return kResultReplyLength;
    default:
        return 0;
    }
}

// Whole device records in a block of the given size; the bytes after the last
// whole record are ignored.
constexpr qsizetype recordCount(qsizetype blockSize)
{
    return blockSize <= kBlockLeadSize ? 0 : (blockSize - kBlockLeadSize) / kRecordSize;
}

} // namespace deviceformat
