#pragma once
// Every word of the store, each in one place: the store raises typed faults
// (StoreFault) and these functions word them. The window shows them in
// boxes, morvika-cli on standard error, and the tests compare them letter
// for letter, so their spelling stays as it is.
#include "base/app_error.h"

#include <QString>

namespace storetext
{

// The sentence a StoreError of `fault` carries.
QString faultText(const StoreFault &fault);
// The reason an Unusable file cannot be used, as it completes
// "Soubor s daty … nelze použít: …".
QString causeText(const StoreFault &fault);
// The user's words for an SQLite result code; `message` is SQLite's own,
// used for a code without words of ours.
QString sqliteReason(int rc, const QString &message);

inline constexpr char kNoFileName[] = "Není zadán název souboru s daty.";
// %1 the output file, %2 the data file.
inline constexpr char kOutputIsDataFile[] = "Do souboru %1 program nezapíše: je to soubor s daty %2.";
inline constexpr char kOutputIsBackup[] = "Do souboru %1 program nezapíše: je to záloha souboru s daty %2.";
inline constexpr char kOutputIsCompanion[] =
    "Do souboru %1 program nezapíše: je to deník nebo zámek souboru s daty %2.";

inline constexpr char kNoEdits[] = "Historie úprav je prázdná: není co vrátit.";
// %1 the edit's number.
inline constexpr char kNoSuchEdit[] = "Úprava č. %1 v historii úprav není.";
// %1 the edit, %2 the later edit that changed the same runs.
inline constexpr char kEditBlocked[] =
    "Úpravu č. %1 nelze vrátit: tytéž běhy změnila pozdější úprava č. %2. Vraťte nejdřív ji.";

} // namespace storetext
