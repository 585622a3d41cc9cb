#pragma once
// Czech counts take one form for 1, another for 2 to 4 and a third for every
// other number (0, 5 and up, and also 21 or 22: only the whole number counts,
// not its last digit). Every text with a count picks its form here, so that
// the rule is written once.
#include <QString>
#include <QtGlobal>

template <typename T> constexpr T czechPlural(qint64 n, T one, T few, T many)
{
    if (n == 1)
        return one;
    return n >= 2 && n <= 4 ? few : many;
}

// The UTF-8 text of the form for n, with n in place of %1; the text for one
// has the count in its words and no %1.
inline QString czechCountText(qint64 n, const char *one, const char *few, const char *many)
{
    const QString text = QString::fromUtf8(czechPlural(n, one, few, many));
    return n == 1 ? text : text.arg(n);
}
