#pragma once
// The logging device's record memory: records from position 65536 on, one
// every 23 bytes, and the read mark that separates the records already
// downloaded and marked as read from the new ones. Positions are what the
// device reports, 24-bit byte addresses.
#include "device/device_format.h"

#include <QByteArray>
#include <QtGlobal>

class DeviceMemory
{
  public:
    static constexpr quint32 kFirstPosition = deviceformat::kFirstRecordPosition;
    static constexpr quint32 kLastPosition = deviceformat::kLastPosition;
    static constexpr qsizetype kRecordSize = deviceformat::kRecordSize;
    static constexpr qsizetype kMaxRecords = deviceformat::kMaxRecords;

    // Takes the records of a block as the device sends it (a leading byte,
    // then 23-byte records; bytes after the last whole record are dropped).
    // All of them are new. Throws AppError for an empty block or one that
    // does not fit the memory.
    void loadBlock(const QByteArray &block);
    // The same for bare records (a multiple of 23 bytes is expected; a
    // partial record at the end is dropped).
    void loadRecords(const QByteArray &records);
    // Makes only the last k records new. Throws AppError when k is negative
    // or more than the records held.
    void setNewCount(qsizetype k);

    qsizetype recordCount() const { return m_records.size() / kRecordSize; }
    qsizetype newCount() const { return recordCount() - m_readCount; }
    quint32 readMark() const { return position(m_readCount); }
    quint32 endPosition() const { return position(recordCount()); }

    QByteArray newRecords() const { return m_records.mid(m_readCount * kRecordSize); }
    const QByteArray &allRecords() const { return m_records; }
    // The block that answers "D" or "A": the leading byte, then the records.
    QByteArray newBlock() const;
    QByteArray allBlock() const;

    void markRead() { m_readCount = recordCount(); }
    void eraseAll();

    static quint32 position(qsizetype recordIndex)
    {
        return kFirstPosition + quint32(recordIndex * kRecordSize);
    }

  private:
    QByteArray m_records;
    qsizetype m_readCount = 0;
};
