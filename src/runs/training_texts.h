#pragma once
// The words of the training overview, each in one place: the window and
// morvika-cli totals / bests show them, and the tests compare them.
#include "runs/runs_texts.h"

namespace trainingtext
{

inline constexpr char kTitle[] = "Přehled tréninku";
inline constexpr char kWeek[] = "Týden";
inline constexpr char kMonth[] = "Měsíc";
inline constexpr char kYear[] = "Rok";

// The columns of the totals, in the order both the window and the command
// show them.
inline constexpr char kPeriod[] = "Období";
inline constexpr char kRuns[] = "Běhy";
inline constexpr const auto &kDistance = runstext::kDistanceKm;
inline constexpr const auto &kElapsed = runstext::kElapsed;
inline constexpr const auto &kMoving = runstext::kMoving;
inline constexpr char kClimb[] = "Stoupání [m]";
inline constexpr const auto &kPace = runstext::kAvgPace;
inline constexpr char kLongest[] = "Nejdelší běh [km]";

// The columns of the personal bests.
inline constexpr const auto &kBestDistance = runstext::kDistance;
inline constexpr const auto &kBestTime = runstext::kTime;
inline constexpr const auto &kBestPace = runstext::kPace;
inline constexpr const auto &kBestDate = runstext::kDate;
inline constexpr const auto &kBestRun = runstext::kRunNumber;

inline constexpr char kChartTitle[] = "Vzdálenost za období [km]";
// The choice of the sport the overview counts, and its last item.
inline constexpr char kSportChoice[] = "Sport:";
inline constexpr char kEverySport[] = "Vše";
inline constexpr char kBestsTitle[] = "Osobní rekordy";

// Runs whose position jumps, all of them runs: %1 the speed no runner
// reaches (km/h), %2 the runs' numbers.
inline constexpr char kImpossibleLegs[] =
    "Úseky rychlejší než %1 km/h, jaké žádný běžec neuběhne (skok polohy GPS), mají běhy: %2. "
    "Jejich vzdálenost je v součtech taková, jakou ukazuje seznam běhů; osobní rekordy se přes tyto "
    "úseky neměří.";
// The same of records of other sports, or of several: %1 the sports, each
// as kImpossibleLegsOfSport, separated by "; ".
inline constexpr char kImpossibleLegsBySport[] =
    "Úseky rychlejší, než daný sport dovoluje (skok polohy GPS), mají tyto běhy: %1. "
    "Jejich vzdálenost je v součtech taková, jakou ukazuje seznam běhů; osobní rekordy se přes tyto "
    "úseky neměří.";
// %1 the sport in lower case ("kolo"), %2 its speed limit (km/h), %3 the
// runs' numbers.
inline constexpr char kImpossibleLegsOfSport[] = "%1 nad %2 km/h – %3";
// After the first of many such runs: %1 how many there are.
inline constexpr char kImpossibleLegsMore[] = " … (celkem %1)";
// Marks a period of the overview that holds such a run.
inline constexpr char kImpossibleLegsMark[] = "*";

// The months as a period of the overview names them, January first.
inline constexpr const char *kMonthNames[12] = {"leden",  "únor",   "březen",   "duben",
                                                "květen", "červen", "červenec", "srpen",
                                                "září",   "říjen",  "listopad", "prosinec"};
// A week of the overview: %1 the ISO week ("2026-W50"), %2 its days.
inline constexpr char kWeekPeriod[] = "%1 (%2)";

// The note under the chart on the period still running. %1 the period as
// the table names it.
inline constexpr char kCurrentWeekNote[] = "Oranžový sloupec je tento týden (%1): ještě neskončil, "
                                           "jeho vzdálenost ještě poroste.";
inline constexpr char kCurrentMonthNote[] = "Oranžový sloupec je tento měsíc (%1): ještě neskončil, "
                                            "jeho vzdálenost ještě poroste.";
inline constexpr char kCurrentYearNote[] = "Oranžový sloupec je tento rok (%1): ještě neskončil, "
                                           "jeho vzdálenost ještě poroste.";
// A bar's tooltip: %1 the period, %2 the distance.
inline constexpr char kBarToolTip[] = "%1: %2 km";
// After the tooltip of the period still running.
inline constexpr char kBarRunning[] = " (probíhá)";

// The distances of the bests, shortest first.
inline constexpr char kHalfMarathon[] = "Půlmaraton";
inline constexpr char kMarathon[] = "Maraton";

} // namespace trainingtext
