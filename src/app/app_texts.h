#pragma once
// The window's words that more than one of its actions uses, each in one
// place (their spelling is the program's own and stays as it is).
namespace apptext
{

inline constexpr char kNoRunChosen[] = "Nabyl zvolen žádný záznam!";
// Any failure that is not one of the program's own: %1 what the library said.
inline constexpr char kUnexpectedFailure[] = "Akce skončila neočekávanou chybou. %1";
inline constexpr char kOutOfMemory[] = "Akce skončila, protože došla paměť.";

} // namespace apptext
