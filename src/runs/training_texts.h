#pragma once
// The words of the training overview, each in one place: the window and
// morvika-cli totals / bests show them, and the tests compare them.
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
inline constexpr char kDistance[] = "Vzdálenost [km]";
inline constexpr char kElapsed[] = "Celkový čas";
inline constexpr char kMoving[] = "Čas v pohybu";
inline constexpr char kClimb[] = "Stoupání [m]";
inline constexpr char kPace[] = "Průměrné tempo";
inline constexpr char kLongest[] = "Nejdelší běh [km]";

// The columns of the personal bests.
inline constexpr char kBestDistance[] = "Vzdálenost";
inline constexpr char kBestTime[] = "Čas";
inline constexpr char kBestPace[] = "Tempo";
inline constexpr char kBestDate[] = "Datum";
inline constexpr char kBestRun[] = "Číslo záznamu";

inline constexpr char kChartTitle[] = "Vzdálenost za období [km]";
inline constexpr char kBestsTitle[] = "Osobní rekordy";

// The distances of the bests, shortest first.
inline constexpr char kHalfMarathon[] = "Půlmaraton";
inline constexpr char kMarathon[] = "Maraton";

} // namespace trainingtext
