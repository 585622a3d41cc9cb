#pragma once
// The words of what a watch recorded beside the points, in the details of a
// run and in `morvika-cli stats` when the run has it.
namespace runstext
{

// What a watch recorded beside the points, in the details when the run has it.
inline constexpr char kAvgCadence[] = "Průměrná kadence";
inline constexpr char kMaxCadence[] = "Maximální kadence";
inline constexpr char kAvgPower[] = "Průměrný výkon";
inline constexpr char kMaxPower[] = "Maximální výkon";
inline constexpr char kAvgTemperature[] = "Průměrná teplota";
// Cadence on foot and on a bike.
inline constexpr char kStepsPerMin[] = "kroků/min";
inline constexpr char kRevsPerMin[] = "ot./min";
inline constexpr char kUnitW[] = " W";
inline constexpr char kUnitCelsius[] = " °C";
// The table of the watch's laps and its columns that are not shared.
inline constexpr char kLapsCaption[] = "Okruhy z hodinek";
inline constexpr char kLap[] = "Okruh";
inline constexpr char kCadence[] = "Kadence";
inline constexpr char kPower[] = "Výkon";

} // namespace runstext
