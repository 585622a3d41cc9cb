#include "device/block_import.h"

#include "base/app_error.h"
#include "base/messenger.h"
#include "store/track_store.h"

#include <QStringList>
#include <limits>

namespace
{

constexpr qint64 kMaxNumber = std::numeric_limits<qint32>::max();
constexpr int kListedSkipped = 20;

[[noreturn]] void throwNumberingOverflow()
{
    throw AppError(FaultKind::Store,
                   QStringLiteral("Data ze zařízení nelze uložit: čísla bodů nebo běhů by přesáhla největší "
                                  "hodnotu, kterou soubor s daty dovoluje (%1). Nic nebylo uloženo.")
                       .arg(kMaxNumber));
}

} // namespace

QString skippedRecordsWarning(const std::vector<int> &skipped, int recordCount)
{
    QStringList numbers;
    for (size_t i = 0; i < skipped.size() && i < size_t(kListedSkipped); ++i)
        numbers << QString::number(skipped[i]);
    if (skipped.size() > size_t(kListedSkipped))
        numbers << QStringLiteral("…");
    const int count = int(skipped.size());

    QString lead;
    if (count == 1)
        lead = QStringLiteral("Jeden záznam ze zařízení nebyl uložen, protože má neplatné datum nebo čas.");
    else if (count == recordCount)
        lead = QStringLiteral(
            "Žádný záznam ze zařízení nebyl uložen, protože všechny mají neplatné datum nebo čas.");
    else
        lead = QStringLiteral(
            "Některé záznamy ze zařízení nebyly uloženy, protože mají neplatné datum nebo čas.");
    return QStringLiteral("%1 Neuloženo: %2 z %3 (%4 č. %5).")
        .arg(lead)
        .arg(count)
        .arg(recordCount)
        .arg(count == 1 ? QStringLiteral("záznam") : QStringLiteral("záznamy"),
             numbers.join(QStringLiteral(", ")));
}

BlockImportResult importDownloadedRecords(TrackStore &store, QByteArrayView block, Messenger &messenger)
{
    BlockImportResult result;
    const qsizetype n = deviceformat::recordCount(block.size());
    if (n < 1)
        return result;
    if (n > kMaxNumber)
        throwNumberingOverflow();
    result.recordCount = int(n);

    // The base is the highest number in the file, not the number of the last
    // point in run order: a block whose run offsets go down (2, then 1) leaves
    // its highest point number in a lower run, and counting on from the last
    // run's point would repeat a number.
    const TrackStore::NumberingBase base = store.numberingBase();

    std::vector<TrackPoint> points;
    points.reserve(size_t(n));
    const auto *bytes = reinterpret_cast<const quint8 *>(block.data()) + deviceformat::kBlockLeadSize;
    qint64 nextId = base.lastId;
    for (qsizetype i = 0; i < n; ++i) {
        const DeviceRecord rec = decodeDeviceRecord(std::span<const quint8, deviceformat::kRecordSize>(
            bytes + i * deviceformat::kRecordSize, deviceformat::kRecordSize));
        // Such a record would need a date or time that does not exist; the
        // rest of the block is still good and is kept.
        if (!hasPossibleDateTime(rec)) {
            result.skipped.push_back(int(i + 1));
            continue;
        }
        ++nextId;
        const qint64 run = qint64(base.lastRun) + rec.runOffset;
        if (nextId > kMaxNumber || run > kMaxNumber)
            throwNumberingOverflow();
        points.push_back(toTrackPoint(rec, qint32(nextId), qint32(run)));
    }

    result.changedRuns = store.appendPoints(points);
    result.storedCount = int(points.size());
    result.stored = result.storedCount > 0;
    if (!result.skipped.empty())
        messenger.warning(skippedRecordsWarning(result.skipped, result.recordCount));
    return result;
}
