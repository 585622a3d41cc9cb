#pragma once
// The words of the runs folder that are not computed from numbers. Each is
// the reason part of a sentence that names the file.
namespace runstext
{

// %1 latitude, %2 longitude as the file gives them.
inline constexpr char kPositionOutOfRange[] = "poloha mimo rozsah (šířka %1°, délka %2°)";
// %1 the instant in UTC.
inline constexpr char kTimeOutOfRange[] = "čas %1 leží mimo roky 1990 až 2100";
// %1 the largest number the file allows.
inline constexpr char kNumberingOverflow[] =
    "čísla bodů nebo běhů by přesáhla největší hodnotu, kterou soubor s daty dovoluje (%1)";

} // namespace runstext
