#pragma once
// Czech counts take one form for 1, another for 2 to 4 and a third for every
// other number (0, 5 and up, and also 21 or 22: only the whole number counts,
// not its last digit). Every text with a count picks its form here, so that
// the rule is written once.
#include <QtGlobal>

template <typename T> constexpr T czechPlural(qint64 n, T one, T few, T many)
{
    if (n == 1)
        return one;
    return n >= 2 && n <= 4 ? few : many;
}
