#pragma once
// The words for an edit of the stored runs, the same in the window's history
// and in morvika-cli, so that one edit is never named two ways.
#include "store/track_store.h"

#include <QString>
#include <vector>

namespace runtext
{

// "3, 5": run numbers in the order given.
QString runList(const std::vector<qint32> &runs);
// What the edit did ("Smazány běhy 3, 5").
QString editDescription(const TrackStore::Edit &edit);

} // namespace runtext
