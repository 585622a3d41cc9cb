#pragma once
// Turns a downloaded block of device records into track points. The window,
// the device link, morvika-cli and the tests all store a block through
// importDownloadedRecords, so every way in numbers and checks alike.
#include "device/device_texts.h"
#include "device/record_decoder.h"

#include <QByteArrayView>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>
#include <vector>

class TrackStore;

struct BlockImportResult {
    bool stored = false;             // at least one track point was stored
    int recordCount = 0;             // whole device records in the block
    int storedCount = 0;             // track points stored
    std::vector<int> skipped;        // records not stored, numbered from 1 in block order
    std::vector<qint32> changedRuns; // runs that received points, rising
    // Most records were impossible: the bytes are taken for something else
    // than device records, and nothing of them is stored.
    bool notRecords = false;
};

// Whether a block with this many impossible records of recordCount is taken
// for something else than device records: when they are the most.
constexpr bool mostlyImpossible(qsizetype impossible, qsizetype recordCount)
{
    return impossible > 0 && 2 * impossible > recordCount;
}

// Stores the records of one block (a leading byte, then 23-byte records).
// New points are numbered after the highest point and run numbers in the
// file: point numbers go on one by one, without gaps, over the records that
// are stored; a record's run is the highest run number plus its run offset.
// A record that is not possible (isPossibleRecord: its date, time of day or
// position) is not stored; the others are, all in one transaction that is
// committed before this returns; the result names the records left out, for
// the caller to tell in the words of skippedRecordsWarning. When most records
// are impossible (mostlyImpossible) the bytes are no device records: nothing
// is stored and notRecords is set. A block without a whole record stores
// nothing and gives stored == false (the caller reports that in its words).
// Throws StoreError when the file cannot be written, and AppError when the
// numbering would run past the largest point or run number; in both cases
// nothing of the block is stored.
// The records' local times are read in `zone` (see LocalOffsets).
BlockImportResult importDownloadedRecords(TrackStore &store, QByteArrayView block,
                                          QTimeZone zone = QTimeZone::systemTimeZone());
