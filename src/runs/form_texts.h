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

} // namespace formtext
