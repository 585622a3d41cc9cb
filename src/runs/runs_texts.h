#pragma once
// The words of the runs folder, each in one place: the window, morvika-cli
// and the chart show them, and the tests compare them letter for letter
// (typos included: they are the program's own).
namespace runstext
{

// The names that several tables share: the details of a run, the list of
// runs, the training overview, the zones and the chart.
inline constexpr char kDate[] = "Datum";
inline constexpr char kDistance[] = "Vzdálenost";
inline constexpr char kDistanceKm[] = "Vzdálenost [km]";
inline constexpr char kElapsed[] = "Celkový čas";
inline constexpr char kMoving[] = "Čas v pohybu";
inline constexpr char kAvgPace[] = "Průměrné tempo";
inline constexpr char kPace[] = "Tempo";
inline constexpr char kTime[] = "Čas";
inline constexpr char kHeartRate[] = "Tep";
inline constexpr char kMaxHr[] = "Maximální tep";
inline constexpr char kBpm[] = "tepů/min";
// The units after a number, with the space before them.
inline constexpr char kUnitKm[] = " km";
inline constexpr char kUnitM[] = " m";
inline constexpr char kUnitKmh[] = " km/h";
inline constexpr char kUnitMinPerKm[] = " min/km";
// The names of the quantities a route or a chart is coloured or drawn by.
inline constexpr char kSpeedKmh[] = "Rychlost [km/h]";
inline constexpr char kHeartRatePerMin[] = "Tep [1/min]";
inline constexpr char kRunNumber[] = "Číslo záznamu";
// The run list's last column and the sports it names.
inline constexpr char kSport[] = "Sport";
inline constexpr char kSportRunning[] = "Běh";
inline constexpr char kSportCycling[] = "Kolo";
inline constexpr char kSportWalking[] = "Chůze";
inline constexpr char kSportHiking[] = "Turistika";
inline constexpr char kSportOther[] = "Jiné";
// What an edit did, as its history lists it.
// %1 the runs, %2 the sport.
inline constexpr char kEditSport[] = "Sport běhů %1 změněn na %2";
// %1 the runs.
inline constexpr char kEditDelete[] = "Smazány běhy %1";
// %1 the run, %2 and %3 the elapsed times of the stretch kept.
inline constexpr char kEditTrim[] = "Běh %1 oříznut na úsek %2–%3";
// %1 the run, %2 the elapsed time, %3 the second part's number.
inline constexpr char kEditSplit[] = "Běh %1 rozdělen v čase %2, druhá část je běh %3";
// %1 the runs, %2 the one they became.
inline constexpr char kEditMerge[] = "Běhy %1 sloučeny do běhu %2";
// %1 the run, %2 how many points.
inline constexpr char kEditSpikes[] = "Z běhu %1 odstraněny chybné body GPS: %2";

// The details of one run.
// %1 the run number.
inline constexpr char kDetailTitle[] = "Detail záznamu č. %1";
inline constexpr char kStart[] = "Začátek";
inline constexpr char kAvgMovingSpeed[] = "Průměrná rychlost v pohybu";
inline constexpr char kMaxSpeed[] = "Maximální rychlost";
inline constexpr char kGain[] = "Stoupání";
inline constexpr char kLoss[] = "Klesání";
inline constexpr char kAvgHr[] = "Průměrný tep";
// The splits' columns that are not shared.
inline constexpr char kSplitKm[] = "Km";
inline constexpr char kSplitLength[] = "Délka";

// The columns of the list of runs that are not shared.
inline constexpr char kTicked[] = "Výběr";
inline constexpr char kRunLength[] = "Délka záznamu";
inline constexpr char kAvgSpeed[] = "Pruměrná rychlost [km/h]";
inline constexpr char kMaxClimb[] = "Maximální převýšení [m]";
inline constexpr char kRouteLength[] = "Délka trasy [km]";
inline constexpr char kRunComment[] = "Komentář záznamu";

// One run of the comment dialog's list. %1 the run number.
inline constexpr char kRunItem[] = "Záznam č. %1";
// The same with the run's date, so that a run is found by its day. %1 the
// run number, %2 the date.
inline constexpr char kRunItemWithDate[] = "Záznam č. %1 – %2";

// The range of the lowest zone, which has no lower bound. %1 the first rate above it.
inline constexpr char kBelow[] = "pod %1";

// The reasons below are the reason part of a sentence that names the file.

// %1 latitude, %2 longitude as the file gives them.
inline constexpr char kPositionOutOfRange[] = "poloha mimo rozsah (šířka %1°, délka %2°)";
// %1 the altitude as the file gives it, %2 and %3 the lowest and highest
// ground a runner stands on, in metres.
inline constexpr char kAltitudeOutOfRange[] = "nadmořská výška %1 m mimo rozsah %2 až %3 m";
// %1 the speed as the file gives it, %2 the fastest a person moves, in km/h.
inline constexpr char kSpeedOutOfRange[] = "rychlost %1 m/s mimo rozsah (nejvýše %2 km/h)";
// %1 the instant in UTC.
inline constexpr char kTimeOutOfRange[] = "čas %1 leží mimo roky 1990 až 2100";
// %1 the largest number the file allows.
inline constexpr char kNumberingOverflow[] =
    "čísla bodů nebo běhů by přesáhla největší hodnotu, kterou soubor s daty dovoluje (%1)";

} // namespace runstext
