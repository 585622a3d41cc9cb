#pragma once
// The words of the lowest layer, each in one place: the failures of writing a
// file the user named and of saving the settings. The folders above use these
// rather than saying the same again, and the tests compare them letter for
// letter.
namespace basetext
{

// %1 the file's name ("-" for standard output), %2 the system's reason.
inline constexpr char kWriteFailed[] = "Do souboru %1 se nepodařilo zapsat: %2";
inline constexpr char kCreateFailed[] = "Soubor %1 nelze vytvořit: %2";
inline constexpr char kIsFolder[] = "je to složka";

// The settings file. %1 the file, %2 one of the reasons below.
inline constexpr char kSettingsSaveFailed[] = "Nastavení se nepodařilo uložit do souboru %1: %2.";
// %1 the file, %2 the key, %3 the value.
inline constexpr char kSettingsBadKey[] = "Do souboru %1 nelze zapsat klíč „%2“ s hodnotou „%3“.";
// %1 the reason the file could not be read.
inline constexpr char kSettingsUnreadable[] = "dosavadní soubor nelze přečíst (%1), a proto se nepřepíše";
// %1 the folder.
inline constexpr char kSettingsNoFolder[] = "složka %1 neexistuje";
inline constexpr char kSettingsNotFolder[] = "%1 není složka";
// %1 the system's reason.
inline constexpr char kSettingsCreateFailed[] = "soubor nelze vytvořit (%1)";
inline constexpr char kSettingsWriteFailed[] = "zápis se nezdařil (%1)";

} // namespace basetext
