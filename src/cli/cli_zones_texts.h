/*
 * Each function builds one Czech message and returns it as a QString, putting the caller's words
 * in the places marked %1 and %2. They hold no state, check nothing and print nothing, so whether
 * a value is wrong is decided before the call. Most texts are lower-case fragments without a full
 * stop, while stored and noSuchSet give whole sentences.
 */
#pragma once
// The words of morvika-cli zones.
#include <QString>

namespace clizonetext
{

inline QString unknownOption(const QString &a)
{
    return QStringLiteral("neznámý přepínač nebo argument „%1“").arg(a);
}
inline QString missingValue(const QString &a)
{
    return QStringLiteral("u přepínače %1 chybí hodnota").arg(a);
}
inline QString givenTwice(const QString &a)
{
    return QStringLiteral("přepínač %1 je zadán dvakrát").arg(a);
}
inline QString missingFrom()
{
    return QStringLiteral("chybí --from RRRR-MM-DD");
}
inline QString badDate(const QString &d)
{
    return QStringLiteral("„%1“ není platné datum ve tvaru RRRR-MM-DD").arg(d);
}
inline QString notBpm(const QString &option, const QString &text)
{
    // Both places are filled by one arg call, so a "%2" inside the first text stays as it is; with
    // chained calls the second text would replace it there too.
    return QStringLiteral("%1: „%2“ není celé číslo tepů za minutu").arg(option, text);
}
inline QString missingMethod()
{
    return QStringLiteral("chybí --method hrmax|hrr|custom");
}
inline QString unknownMethod(const QString &m)
{
    return QStringLiteral("neznámá metoda „%1“ (hrmax, hrr nebo custom)").arg(m);
}
inline QString methodNeeds(const QString &m, const QString &option)
{
    return QStringLiteral("metoda %1 potřebuje %2").arg(m, option);
}
inline QString methodTakesNo(const QString &m, const QString &option)
{
    return QStringLiteral("metoda %1 nepoužívá %2").arg(m, option);
}
inline QString unknownSex(const QString &s)
{
    return QStringLiteral("neznámé pohlaví „%1“ (male nebo female)").arg(s);
}
inline QString sixBounds()
{
    return QStringLiteral("--bounds potřebuje šest hodnot oddělených čárkou");
}
inline QString stored(const QString &day, const QString &bounds)
{
    // Day and bounds arrive as finished text and are inserted unchanged.
    return QStringLiteral("Uložena sada tepových zón platná od %1: %2.").arg(day, bounds);
}
inline QString noSuchSet(const QString &day, const QString &file)
{
    return QStringLiteral("Sada tepových zón platná od %1 v souboru %2 není.").arg(day, file);
}
inline QString unknownArgument(const QString &a)
{
    return QStringLiteral("neznámý argument „%1“").arg(a);
}

} // namespace clizonetext
