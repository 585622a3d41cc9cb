#pragma once
// The words of importing files in the window; what the import itself says
// is in formats/formats_texts.h.
namespace importtext
{

// The item of the "Přenos" menu and the title of its dialogs.
inline constexpr char kImportItem[] = "Importovat ze souborů…";
inline constexpr char kImportTitle[] = "Importovat ze souborů";
// The progress dialog. %1 the file's name, %2 its place, %3 how many files.
inline constexpr char kProgressLabel[] = "Import souboru %1 (%2 z %3)…";

// The summary of an import whose folder went away. %1 the folder, %2 the
// file under way, %3 how many files after it were not tried.
inline constexpr char kSourceGone[] =
    "Složka %1 přestala být dostupná (nejspíš byl odpojen disk): soubor %2 nebyl uložen a další "
    "soubory (%3) nebyly zkoušeny. Co bylo uloženo před ním, zůstává uloženo.";

// "Přenos" → "Importovat z hodinek…": the item, and the dialog of the
// folders found.
inline constexpr char kWatchItem[] = "Importovat z hodinek…";
inline constexpr char kWatchTitle[] = "Importovat z hodinek";
inline constexpr char kWatchFound[] =
    "Složky se soubory FIT na připojených discích a ve složkách přidaných dříve. "
    "Importují se jen soubory, které dosud importovány nebyly.";
inline constexpr char kWatchNoneFound[] =
    "Na připojených discích nebyla nalezena žádná složka se soubory FIT. Složku lze přidat ručně.";
inline constexpr char kWatchAddFolder[] = "Přidat složku…";
inline constexpr char kWatchImport[] = "Importovat";
inline constexpr char kWatchChooseFolder[] = "Vyberte složku se soubory z hodinek";

// "Nastavení" → "Sledovaná složka…".
inline constexpr char kWatchedItem[] = "Sledovaná složka…";
inline constexpr char kWatchedTitle[] = "Sledovaná složka";
inline constexpr char kWatchedExplain[] =
    "Nové soubory FIT, GPX a TCX, které se v této složce objeví, se importují, dokud je program otevřený. "
    "Prázdné pole: žádná složka se nesleduje.";
inline constexpr char kWatchedChoose[] = "Vybrat…";
inline constexpr char kWatchedNone[] = "Nesledovat";
// The status bar. %1 what became of the files.
inline constexpr char kWatchedStored[] = "Sledovaná složka: %1";

} // namespace importtext
