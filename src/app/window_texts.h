#pragma once
// The words of the main window's menus and status bar, of the windows it
// opens for a chart and a map, and of its export.
#include "base/czech_plural.h"

#include <QString>

namespace windowtext
{

// The menus, each followed by its items.
inline constexpr char kProgramMenu[] = "Program";
inline constexpr char kQuit[] = "Konec";
inline constexpr char kSettingsMenu[] = "Nastavení";
inline constexpr char kPortSettings[] = "Komunikace";
inline constexpr char kTransferMenu[] = "Přenos";
inline constexpr char kPair[] = "Spárovat zařízení";
inline constexpr char kUnpair[] = "Odpojit zařízení";
inline constexpr char kDownloadNew[] = "Stažení nových dat";
inline constexpr char kDownloadAll[] = "Stažení všech dat";
inline constexpr char kErase[] = "Smazání všech dat";
inline constexpr char kProcessingMenu[] = "Zpracování";
inline constexpr char kChart[] = "Graf";
inline constexpr char kMap[] = "Mapa";
inline constexpr char kComment[] = "Vložit komentář";
inline constexpr char kDetails[] = "Detail záznamu";
inline constexpr char kExport[] = "Exportovat…";

// The last menu and its item.
inline constexpr char kHelpMenu[] = "Nápověda";
inline constexpr char kAbout[] = "O programu";
// The box of "O programu". %1 the version, %2 the data file's full path.
inline constexpr char kAboutText[] =
    "<p><b>Morvika</b> %1</p>"
    "<p>Deník běžce s GPS přístrojem: stahování ze zařízení, import souborů GPX, TCX a FIT, "
    "přehled tréninku, tepové zóny, grafy, mapa trasy a úpravy běhů s možností vrátit je zpět.</p>"
    "<p>Licence: proprietární software, všechna práva vyhrazena.</p>"
    "<p>Soubor s daty:<br>%2</p>";

// The grid of a file without runs says how runs get in.
inline constexpr char kNoRunsHint[] =
    "Soubor zatím neobsahuje žádné běhy. Přidejte je z menu Přenos: Importovat ze souborů… "
    "(GPX, TCX, FIT), nebo Spárovat zařízení a Stažení nových dat.";

// The status bar's panel while a device is paired.
inline constexpr char kPaired[] = "Sparováno";

// While the day's first write waits for the file's check and backup.
inline constexpr char kPreparingWrite[] = "Kontroluji a zálohuji soubor s běhy…";

// The chart window and its button.
inline constexpr char kChartTitle[] = "Porovnání běhů";
inline constexpr char kPrint[] = "Tisk";

// The export's file dialog, and what the status bar says after it.
inline constexpr char kExportTitle[] = "Exportovat";
// %1 the file.
inline constexpr char kExportedOne[] = "Zapsán 1 běh do %1";
// %1 how many runs, %2 the file.
inline constexpr char kExportedFew[] = "Zapsány %1 běhy do %2";
inline constexpr char kExportedMany[] = "Zapsáno %1 běhů do %2";

inline QString exported(qint64 runs, const QString &file)
{
    const QString text = QString::fromUtf8(czechPlural(runs, kExportedOne, kExportedFew, kExportedMany));
    // The text for one run has the count in its words and the file as %1.
    return text.contains(QLatin1String("%2")) ? text.arg(runs).arg(file) : text.arg(file);
}

// The status bar after a download or an import: how many runs the file
// holds now.
inline constexpr char kRunsInFileOne[] = "V souboru je 1 běh";
// %1 how many runs.
inline constexpr char kRunsInFileFew[] = "V souboru jsou %1 běhy";
inline constexpr char kRunsInFileMany[] = "V souboru je %1 běhů";

inline QString runsInFile(qint64 runs)
{
    return czechCountText(runs, kRunsInFileOne, kRunsInFileFew, kRunsInFileMany);
}

} // namespace windowtext
