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

// The reshaping edits; %1 a run number, times as elapsed H:MM:SS.
inline constexpr char kTrimReversed[] = "Úsek běhu č. %1 nelze ponechat: jeho konec %3 je před začátkem %2.";
inline constexpr char kTrimEmpty[] = "V úseku běhu č. %1 od %2 do %3 není žádný bod; běh zůstává, jak byl.";
inline constexpr char kSplitAtStart[] =
    "Běh č. %1 nelze rozdělit v čase %2: první část by neměla žádný bod. Zvolte čas po prvním bodu.";
inline constexpr char kSplitAfterEnd[] =
    "Běh č. %1 nelze rozdělit v čase %2: běh trvá jen %3, druhá část by neměla žádný bod.";
inline constexpr char kMergeTooFew[] = "Sloučit lze nejméně dva různé běhy.";
// %1 and %2 the runs.
inline constexpr char kMergeOverlap[] = "Běhy č. %1 a %2 nelze sloučit: jejich časy se překrývají.";
inline constexpr char kRemoveEveryPoint[] =
    "Z běhu č. %1 nelze odstranit všechny body. Chcete-li ho odstranit celý, smažte ho.";
// %1 the point, %2 the run.
inline constexpr char kPointNotInRun[] = "Bod č. %1 k běhu č. %2 nepatří.";

// Elapsed time as the reshaping edits name it: H:MM:SS, tenths when any.
QString elapsedText(qint64 ms);

} // namespace storetext
