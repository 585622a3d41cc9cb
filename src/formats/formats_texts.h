#pragma once
// The words of a failed export, each in one place: the window shows them in a
// box, morvika-cli on standard error.
namespace formatstext
{

// %1 the file's name ("-" for standard output), %2 the system's reason.
inline constexpr char kWriteFailed[] = "Do souboru %1 se nepodařilo zapsat: %2";
inline constexpr char kCreateFailed[] = "Soubor %1 nelze vytvořit: %2";
// %1 the system's reason.
inline constexpr char kStdoutFailed[] = "Standardní výstup nelze otevřít: %1";

} // namespace formatstext
