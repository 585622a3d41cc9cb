#pragma once
// The window's words that more than one of its actions uses, each in one
// place (their spelling is the program's own and stays as it is).
namespace apptext
{

inline constexpr char kNoRunChosen[] = "Nabyl zvolen žádný záznam!";

} // namespace apptext
