#pragma once
// What each front end does with a downloaded block: store it, then warn of
// the records left out, in the words skippedRecordsWarning gives them.
#include "base/messenger.h"
#include "device/block_import.h"
#include "device/device_texts.h"

inline BlockImportResult importDownloadedRecords(TrackStore &store, QByteArrayView block,
                                                 Messenger &messenger)
{
    BlockImportResult result = importDownloadedRecords(store, block);
    if (!result.skipped.empty())
        messenger.warning(skippedRecordsWarning(result.skipped, result.recordCount));
    return result;
}
