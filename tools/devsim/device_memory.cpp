/*
 * One flat byte array and one index carry the whole state: records before m_readCount count as
 * read, those from it on as new. Loading and erasing both reset the index, so setNewCount has to
 * come after the load.
 */
#include "device_memory.h"

#include "base/app_error.h"

namespace
{
constexpr char kLeadingByte = 0x00;
}

void DeviceMemory::loadBlock(const QByteArray &block)
{
    if (block.isEmpty())
        throw AppError(QStringLiteral("Blok je prázdný: chybí i úvodní bajt."));
    loadRecords(block.mid(1));
}

void DeviceMemory::loadRecords(const QByteArray &records)
{
    const qsizetype count = records.size() / kRecordSize;
    // Checked before m_records is touched, so a refused load keeps the old contents.
    if (count > kMaxRecords)
        throw AppError(QStringLiteral("Blok má %1 záznamů, do paměti zařízení se jich vejde nejvýš %2.")
                           .arg(count)
                           .arg(kMaxRecords));
    m_records = records.left(count * kRecordSize);
    m_readCount = 0;
}

void DeviceMemory::setNewCount(qsizetype k)
{
    if (k < 0 || k > recordCount())
        throw AppError(QStringLiteral("Počet nových záznamů %1 není mezi 0 a počtem uložených záznamů (%2).")
                           .arg(k)
                           .arg(recordCount()));
    // With 10 records and k = 3 the mark becomes 7, and newRecords starts at byte 161.
    m_readCount = recordCount() - k;
}

QByteArray DeviceMemory::newBlock() const
{
    return QByteArray(1, kLeadingByte) + newRecords();
}

QByteArray DeviceMemory::allBlock() const
{
    return QByteArray(1, kLeadingByte) + m_records;
}

void DeviceMemory::eraseAll()
{
    m_records.clear();
    m_readCount = 0;
}
