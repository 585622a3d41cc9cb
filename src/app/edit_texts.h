#pragma once
// The words of the menu "Úpravy" and of its dialogs: the sport of the ticked
// runs, their deletion and merging, the history of edits, and the edits of
// one run offered in its details (trimming, splitting, GPS spikes).
#include "base/czech_plural.h"

#include <QString>

namespace edittext
{

// The menu and its items.
inline constexpr char kMenu[] = "Úpravy";
inline constexpr char kUndo[] = "Zpět";
inline constexpr char kSport[] = "Sport…";
inline constexpr char kDelete[] = "Smazat zaškrtnuté běhy…";
inline constexpr char kMerge[] = "Sloučit zaškrtnuté běhy…";
inline constexpr char kHistory[] = "Historie úprav…";

// The confirmation of a deletion; %1 the runs ("3, 5").
inline constexpr char kDeleteOne[] = "Smazat běh %1? Úpravu vrátí Úpravy → Zpět.";
inline constexpr char kDeleteMore[] = "Smazat běhy %1? Úpravu vrátí Úpravy → Zpět.";
inline QString deleteQuestion(qint64 count, const QString &runs)
{
    return QString::fromUtf8(count == 1 ? kDeleteOne : kDeleteMore).arg(runs);
}

// A merge needs two runs at least; the confirmation names them and the one
// they become, the run that starts first. %1 the runs ("3, 5"), %2 that run.
inline constexpr char kMergeTooFew[] = "Ke sloučení zaškrtněte aspoň dva běhy.";
inline constexpr char kMergeQuestion[] = "Sloučit běhy %1 do běhu %2? Úpravu vrátí Úpravy → Zpět.";
inline QString mergeQuestion(const QString &runs, qint32 into)
{
    return QString::fromUtf8(kMergeQuestion).arg(runs).arg(into);
}

// The status bar after an edit and after an undo; %1 the edit's number,
// %2 what it did.
inline constexpr char kMade[] = "Úprava č. %1: %2";
inline constexpr char kUndone[] = "Vrácena úprava č. %1: %2";

// The sport dialog; %1 the runs.
inline constexpr char kSportTitle[] = "Sport";
inline constexpr char kSportOfOne[] = "Sport běhu %1:";
inline constexpr char kSportOfMore[] = "Sport běhů %1:";
inline QString sportCaption(qint64 count, const QString &runs)
{
    return QString::fromUtf8(count == 1 ? kSportOfOne : kSportOfMore).arg(runs);
}

// The history dialog: its columns, its buttons and what it says.
inline constexpr char kHistoryTitle[] = "Historie úprav";
inline constexpr char kColumnEdit[] = "Úprava";
inline constexpr char kColumnWhen[] = "Kdy";
inline constexpr char kColumnWhat[] = "Co";
inline constexpr char kUndoSelected[] = "Vrátit vybranou úpravu";
inline constexpr char kPurge[] = "Vyprázdnit historii…";
inline constexpr char kHistoryEmpty[] = "Historie úprav je prázdná.";
inline constexpr char kChooseEdit[] = "Vyberte úpravu, kterou chcete vrátit.";
// %1 how many edits.
inline constexpr char kPurgeOne[] =
    "Vyprázdnit historii úprav? Její jednu úpravu už nepůjde vrátit a běhy, které smazala, budou "
    "nenávratně pryč.";
inline constexpr char kPurgeFew[] =
    "Vyprázdnit historii úprav? Její %1 úpravy už nepůjde vrátit a běhy, které smazaly, budou "
    "nenávratně pryč.";
inline constexpr char kPurgeMany[] =
    "Vyprázdnit historii úprav? Jejích %1 úprav už nepůjde vrátit a běhy, které smazaly, budou "
    "nenávratně pryč.";
inline QString purgeQuestion(qint64 count)
{
    return czechCountText(count, kPurgeOne, kPurgeFew, kPurgeMany);
}

// The edits in the run details: their buttons and the spikes' count.
inline constexpr char kTrim[] = "Oříznout…";
inline constexpr char kSplit[] = "Rozdělit…";
inline constexpr char kSpikeCount[] = "Chybné body GPS: %1";
inline constexpr char kRemoveSpikes[] = "Odstranit chybné body";
inline QString spikeCount(qint64 count)
{
    return QString::fromUtf8(kSpikeCount).arg(count);
}
// %1 how many points.
inline constexpr char kRemoveSpikesOne[] = "Odstranit 1 chybný bod GPS? Úpravu vrátí Úpravy → Zpět.";
inline constexpr char kRemoveSpikesFew[] = "Odstranit %1 chybné body GPS? Úpravu vrátí Úpravy → Zpět.";
inline constexpr char kRemoveSpikesMany[] = "Odstranit %1 chybných bodů GPS? Úpravu vrátí Úpravy → Zpět.";
inline QString removeSpikesQuestion(qint64 count)
{
    return czechCountText(count, kRemoveSpikesOne, kRemoveSpikesFew, kRemoveSpikesMany);
}
// In place of the figures once the run is gone (its split undone, say);
// %1 the run.
inline constexpr char kRunGone[] = "Běh č. %1 už v souboru není.";

// The trim and split dialogs; %1 the run. The times count from the run's
// first instant, as the chart's time axis does.
inline constexpr char kTrimTitle[] = "Oříznout běh č. %1";
inline constexpr char kTrimFrom[] = "Ponechat od času:";
inline constexpr char kTrimTo[] = "Ponechat do času:";
inline constexpr char kSplitTitle[] = "Rozdělit běh č. %1";
inline constexpr char kSplitAt[] = "Rozdělit v čase:";
// What stays and where the run parts, under the profile.
inline constexpr char kTrimHint[] =
    "Zůstane úsek mezi svislými čarami. Kliknutím do grafu posunete bližší z nich.";
inline constexpr char kSplitHint[] = "Od svislé čáry dál vznikne nový běh. Kliknutím do grafu ji posunete.";
// After a split: %1 the number the second part got.
inline constexpr char kSplitDone[] = "Druhá část běhu je uložena jako běh č. %1.";

} // namespace edittext
