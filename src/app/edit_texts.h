#pragma once
// The words of the menu "Úpravy" and of its dialogs: the sport of the ticked
// runs, their deletion and the history of edits.
#include "base/czech_plural.h"

#include <QString>

namespace edittext
{

// The menu and its items.
inline constexpr char kMenu[] = "Úpravy";
inline constexpr char kUndo[] = "Zpět";
inline constexpr char kSport[] = "Sport…";
inline constexpr char kDelete[] = "Smazat zaškrtnuté běhy…";
inline constexpr char kHistory[] = "Historie úprav…";

// The confirmation of a deletion; %1 the runs ("3, 5").
inline constexpr char kDeleteOne[] = "Smazat běh %1? Úpravu vrátí Úpravy → Zpět.";
inline constexpr char kDeleteMore[] = "Smazat běhy %1? Úpravu vrátí Úpravy → Zpět.";
inline QString deleteQuestion(qint64 count, const QString &runs)
{
    return QString::fromUtf8(count == 1 ? kDeleteOne : kDeleteMore).arg(runs);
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
    // The text for one edit has the count in its words.
    const QString text = QString::fromUtf8(czechPlural(count, kPurgeOne, kPurgeFew, kPurgeMany));
    return count == 1 ? text : text.arg(count);
}

} // namespace edittext
