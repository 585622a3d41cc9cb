#pragma once
// The words morvika-cli uses in more than one command, each in one place.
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

} // namespace clitext
