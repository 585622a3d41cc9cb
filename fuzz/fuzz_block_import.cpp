// Any block, stored into a real track file: the import either stores exactly
// the records with a possible date, time and position, numbered on without
// gaps, or (when most are impossible, or it fails cleanly) nothing; never a
// crash or undefined behaviour.
#include "base/app_error.h"
#include "device/block_import.h"
#include "device/device_texts.h"
#include "fuzz_check.h"
#include "store/track_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <memory>

namespace
{

// A fresh file now and then keeps every import as fast as the first ones;
// under /dev/shm the commits cost no disk syncs.
constexpr int kInputsPerFile = 256;

struct State {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TrackStore> store;
    int uses = 0;
    int files = 0;

    TrackStore &get()
    {
        if (!dir) {
            const QString base =
                QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
            dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/morvika-fuzz-XXXXXX"));
        }
        if (!store || uses >= kInputsPerFile) {
            store.reset();
            const QString path = dir->filePath(QStringLiteral("behy%1.cds").arg(files++ % 2));
            QFile::remove(path);
            store = std::make_unique<TrackStore>(path);
            uses = 0;
        }
        ++uses;
        return *store;
    }
};

// What the import must have stored: the possible records in block order,
// none when most are impossible.
std::vector<TrackPoint> expectedPoints(const uint8_t *data, size_t size, TrackStore::NumberingBase base)
{
    std::vector<TrackPoint> out;
    const qsizetype n = deviceformat::recordCount(qsizetype(size));
    for (qsizetype i = 0; i < n; ++i) {
        const DeviceRecord d = decodeDeviceRecord(std::span<const quint8, deviceformat::kRecordSize>(
            data + deviceformat::kBlockLeadSize + i * deviceformat::kRecordSize, deviceformat::kRecordSize));
        if (isPossibleRecord(d))
            out.push_back(toTrackPoint(d, base.lastId + qint32(out.size()) + 1, base.lastRun + d.runOffset));
    }
    if (mostlyImpossible(n - qsizetype(out.size()), n))
        out.clear();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static State state;
    TrackStore &store = state.get();
    const TrackStore::NumberingBase before = store.numberingBase();
    const qint64 countBefore = store.pointCount();
    const QByteArrayView block(reinterpret_cast<const char *>(data), qsizetype(size));

    BlockImportResult r;
    try {
        r = importDownloadedRecords(store, block);
    } catch (const AppError &) {
        // A clean failure leaves the file as it was.
        FUZZ_CHECK(store.pointCount() == countBefore);
        FUZZ_CHECK(store.numberingBase().lastId == before.lastId);
        return 0;
    }

    const std::vector<TrackPoint> expected = expectedPoints(data, size, before);
    FUZZ_CHECK(r.recordCount == deviceformat::recordCount(qsizetype(size)));
    FUZZ_CHECK(r.storedCount == int(expected.size()));
    FUZZ_CHECK(r.notRecords ? r.storedCount == 0 && 2 * r.skipped.size() > size_t(r.recordCount)
                            : r.storedCount + int(r.skipped.size()) == r.recordCount);
    FUZZ_CHECK(r.stored == (r.storedCount > 0));
    FUZZ_CHECK(std::is_sorted(r.skipped.begin(), r.skipped.end()));
    // The records left out are told in words that name them.
    FUZZ_CHECK(r.skipped.empty() || !skippedRecordsWarning(r.skipped, r.recordCount).isEmpty());
    FUZZ_CHECK(store.pointCount() == countBefore + r.storedCount);
    FUZZ_CHECK(store.numberingBase().lastId == before.lastId + r.storedCount);

    // Read back what was stored, run by run, and compare it point for point.
    std::vector<TrackPoint> stored;
    for (qint32 run : r.changedRuns) {
        FUZZ_CHECK(run >= before.lastRun && run <= before.lastRun + 255);
        for (const TrackPoint &p : store.points(run))
            if (p.id > before.lastId)
                stored.push_back(p);
    }
    std::sort(stored.begin(), stored.end(),
              [](const TrackPoint &a, const TrackPoint &b) { return a.id < b.id; });
    FUZZ_CHECK(stored == expected);
    return 0;
}
