/*
 * Supplies the Czech captions and messages for heart-rate zones as QString values. Most wording is
 * held here, while the terms shared with the run texts are taken from runstext, so a change there
 * shows up here too. The functions keep no state and check nothing: the refusal messages just put
 * the caller's numbers into a sentence, and deciding that a set is refused is left to the caller.
 */
#pragma once
// The words of heart-rate zones, shared by the window and morvika-cli.
#include "runs/runs_texts.h"

#include <QString>

namespace zonetext
{

inline QString methodHrMax()
{
    // The percent sign is plain text, not a placeholder for arg().
    return QStringLiteral("% maximální tepové frekvence");
}
inline QString methodHrReserve()
{
    return QStringLiteral("% tepové rezervy (Karvonen)");
}
inline QString methodCustom()
{
    return QStringLiteral("Vlastní hranice");
}
inline QString validFrom()
{
    return QStringLiteral("Platí od");
}
inline QString maxRate()
{
    // The shared constant is decoded as UTF-8, so its bytes must stay in that encoding or accented
    // letters break.
    return QString::fromUtf8(runstext::kMaxHr);
}
inline QString restRate()
{
    return QStringLiteral("Klidový tep");
}
inline QString sex()
{
    return QStringLiteral("Pohlaví");
}
inline QString man()
{
    return QStringLiteral("muž");
}
inline QString woman()
{
    return QStringLiteral("žena");
}
inline QString bounds()
{
    return QStringLiteral("Hranice");
}
inline QString method()
{
    return QStringLiteral("Metoda");
}
inline QString bpm()
{
    return QString::fromUtf8(runstext::kBpm);
}
// The caption of the details' zone rows and their column headers.
inline QString timeInZones()
{
    return QStringLiteral("Čas v tepových zónách");
}
inline QString zoneHeader()
{
    return QStringLiteral("Zóna");
}
inline QString rangeHeader()
{
    return QString::fromUtf8(runstext::kHeartRate);
}
inline QString timeHeader()
{
    return QString::fromUtf8(runstext::kTime);
}
inline QString shareHeader()
{
    return QStringLiteral("Podíl");
}
// Zone 0 is every reading below zone 1.
inline QString zoneName(int zone)
{
    // Zone 3 gives "Z3" and zone 0 gives "Pod Z1"; the number is not range-checked.
    return zone == 0 ? QStringLiteral("Pod Z1") : QStringLiteral("Z%1").arg(zone);
}
inline QString noZoneSet()
{
    return QStringLiteral("Pro den běhu neplatí žádná sada tepových zón.");
}

// Why a set is refused.
inline QString rateOutOfRange(int bpm, int low, int high)
{
    // Each arg() fills the lowest placeholder left, so the order is rate, low, high: 300, 30, 240
    // reads "300 je mimo rozsah 30–240".
    return QStringLiteral("Tepová frekvence %1 je mimo rozsah %2–%3 tepů/min.").arg(bpm).arg(low).arg(high);
}
// A bound the method computes from the typed rates.
inline QString boundOutOfRange(int bpm, int low, int high)
{
    return QStringLiteral("Z těchto hodnot by vyšla hranice zóny %1 tepů/min, mimo rozsah %2–%3 tepů/min.")
        .arg(bpm)
        .arg(low)
        .arg(high);
}
inline QString restNotBelowMax()
{
    return QStringLiteral("Klidová tepová frekvence musí být nižší než maximální.");
}
inline QString boundsNotRising()
{
    // The wording is strict: two equal neighbouring bounds do not satisfy it.
    return QStringLiteral("Hranice zón musí stoupat: každá musí být vyšší než předchozí.");
}
inline QString noDate()
{
    return QStringLiteral("Chybí datum, od kterého sada zón platí.");
}

} // namespace zonetext
