#pragma once
// The words of form, fitness and the race estimate, in the overview, the
// run details and morvika-cli alike.
#include <QString>

namespace formtext
{

inline constexpr char kLoad[] = "Zátěž";
inline constexpr char kFitness[] = "Kondice";
inline constexpr char kFatigue[] = "Únava";
inline constexpr char kForm[] = "Forma";
inline constexpr char kDate[] = "Datum";
inline constexpr char kRaceEstimate[] = "Odhad závodu";
inline constexpr char kRiegel[] = "Riegel";
inline constexpr char kVdot[] = "VDOT";
inline constexpr char kDistance[] = "Vzdálenost";
// The runs of a stretch without a load, by their count (czechCountText).
inline constexpr char kOneRunWithoutLoad[] =
    "Jeden běh v tomto období nemá zátěž: chybí mu tep, nebo sada zón platná v jeho den nemá maximální "
    "a klidový tep.";
inline constexpr char kFewRunsWithoutLoad[] =
    "%1 běhy v tomto období nemají zátěž: chybí jim tep, nebo sada zón platná v jejich den nemá "
    "maximální a klidový tep.";
inline constexpr char kManyRunsWithoutLoad[] =
    "%1 běhů v tomto období nemá zátěž: chybí jim tep, nebo sada zón platná v jejich den nemá "
    "maximální a klidový tep.";
// %1 the distance's name, %2 the time, %3 the run, %4 its date, %5 the VDOT.
inline constexpr char kPredictionSource[] = "Odhad z nejlepšího výkonu: %1 za %2 (běh %3, %4), VDOT %5";
inline constexpr char kNoPredictionBest[] =
    "Za posledních 365 dní není žádný osobní rekord na 5 km, 10 km, půlmaratonu ani maratonu, "
    "z něhož by šel odhad spočítat.";
// The run details' load: %1 the TRIMP, %2 the maximal rate, %3 the resting
// rate, %4 "muž" or "žena".
inline constexpr char kRunLoad[] = "%1 (max. tep %2, klidový %3, %4)";
inline constexpr char kNoLoadWithoutHr[] = "– (běh nemá tep)";
inline constexpr char kNoLoadWithoutSet[] = "– (v den běhu neplatí sada zón s maximálním a klidovým tepem)";

// The view "Forma".
// %1 fitness, %2 fatigue, %3 form, each with one decimal.
inline constexpr char kToday[] = "Dnes: kondice %1 · únava %2 · forma %3";
inline constexpr char kNoLoadYet[] =
    "Zatím žádný běh nemá zátěž: v „Tepových zónách“ doplňte maximální a klidový tep a pohlaví.";
inline constexpr char kFresh[] =
    "Forma je vysoko nad nulou: jste odpočatí, ale bez tréninku kondice pomalu klesá.";
inline constexpr char kRested[] = "Jste odpočatí: únava je nižší než kondice, vhodná chvíle na závod.";
inline constexpr char kBalanced[] = "Zátěž a odpočinek jsou v rovnováze.";
inline constexpr char kBuilding[] = "Trénink zatěžuje: únava převyšuje kondici a kondice roste.";
inline constexpr char kOverreaching[] = "Únava je vysoko nad kondicí: dopřejte si odpočinek.";
inline constexpr char kRunsOfDay[] = "Běhy: %1";
inline constexpr char kNoRuns[] = "Běhy: žádné";
inline constexpr char kFormExplained[] =
    "Kondice a únava jsou klouzavé průměry denní zátěže za 42 a 7 dní; forma je kondice minus únava "
    "na konci předchozího dne.";

} // namespace formtext
