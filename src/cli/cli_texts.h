#pragma once
// The words of morvika-cli, each in one place.
namespace clitext
{

// %1 the argument as given.
inline constexpr char kUnknownArgument[] = "neznámý argument %1";
inline constexpr char kOneRunNumber[] = "zadejte jedno číslo běhu";
// %1 the run number as given.
inline constexpr char kRunNotWhole[] = "číslo běhu %1 není celé číslo";
// %1 the run number as given, %2 the largest run number.
inline constexpr char kRunOutOfRange[] = "číslo běhu %1 je mimo rozsah (nejvýše %2)";
inline constexpr char kPortNeedsPath[] = "přepínač --port potřebuje cestu k zařízení portu";

// download
inline constexpr char kMarkReadExclusive[] = "přepínače --mark-read a --no-mark-read se vylučují";
// After the points stored: "Uloženo 25 bodů ze zařízení."
inline constexpr char kFromDevice[] = "ze zařízení";

// import
inline constexpr char kImportNeedsFile[] = "příkaz import potřebuje aspoň jeden soubor";
inline constexpr char kImportUsage[] = "import SOUBOR…   uloží běhy ze souborů GPX, TCX, FIT "
                                       "nebo z bloků dat ze zařízení";
// A lone block of device records that cannot be read: %1 the file, %2 why.
inline constexpr char kBlockUnreadable[] = "Blok dat ze zařízení nelze načíst ze souboru %1: %2.";
// %1 the file, %2 its size, %3 the size of a record.
inline constexpr char kBlockWithoutRecord[] =
    "Soubor %1 neobsahuje žádný celý záznam (má %2 B; blok je úvodní bajt a za ním záznamy po %3 B).";

} // namespace clitext
