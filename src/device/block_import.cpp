#include "device/block_import.h"

#include "base/app_error.h"
#include "device/device_texts.h"
#include "store/local_offsets.h"
#include "store/track_store.h"

#include <limits>

namespace
{

constexpr qint64 kMaxNumber = std::numeric_limits<qint32>::max();

[[noreturn]] void throwNumberingOverflow()
{
    throw AppError(FaultKind::Store, QString::fromUtf8(devicetext::kNumberingOverflow).arg(kMaxNumber));
}

} // namespace

BlockImportResult importDownloadedRecords(TrackStore &store, QByteArrayView block, QTimeZone zone)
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
    // The device's clock is local and says nothing of summer time.
    LocalOffsets offsets(std::move(zone));
    for (qsizetype i = 0; i < n; ++i) {
        const DeviceRecord rec = decodeDeviceRecord(std::span<const quint8, deviceformat::kRecordSize>(
            bytes + i * deviceformat::kRecordSize, deviceformat::kRecordSize));
        // Such a record would need a date, time or place that does not
        // exist; the rest of the block is still good and is kept.
        if (!isPossibleRecord(rec)) {
            result.skipped.push_back(int(i + 1));
            continue;
        }
        ++nextId;
        const qint64 run = qint64(base.lastRun) + rec.runOffset;
        if (nextId > kMaxNumber || run > kMaxNumber)
            throwNumberingOverflow();
        TrackPoint p = toTrackPoint(rec, qint32(nextId), qint32(run));
        p.utcOffsetS = offsets.next(p.run, p.date, p.time);
        points.push_back(std::move(p));
    }

    // A damaged record or two are the device's; a block made mostly of
    // impossible records is a file of something else (a text, a table) read
    // as records, and the few that happen to decode are no runs.
    if (mostlyImpossible(qsizetype(result.skipped.size()), n)) {
        result.notRecords = true;
        return result;
    }
    result.changedRuns = store.appendPoints(points);
    result.storedCount = int(points.size());
    result.stored = result.storedCount > 0;
    return result;
}
