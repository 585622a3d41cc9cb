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

} // namespace importtext
