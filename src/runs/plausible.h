#pragma once
// What a runner's point can hold. A receiver that loses its fix, a file
// written by a faulty program or a bit flipped on the way gives values no
// body produces; the figures must not turn them into records, hills or
// infinite speeds.
namespace plausible
{

// The fastest leg between two points depends on the sport: see
// speedLimitMs (store/sport.h).

// The lowest and highest ground a runner can stand on: the shore of the
// Dead Sea lies at −430 m, the summit of Everest at 8,849 m. Outside, the
// altitude is a fault of the receiver or the file.
inline constexpr double kMinAltitudeM = -500.0;
inline constexpr double kMaxAltitudeM = 9000.0;
// One point this far above or below both its neighbours is a spike of the
// altitude: between two fixes a runner does not climb a hundred metres and
// come back down.
inline constexpr double kAltitudeSpikeM = 100.0;

// The speed a file may give: no one has moved faster than this under their
// own power (downhill on skis, or on a bicycle behind a car's windshield).
// A speed above it is the fault of the file.
inline constexpr double kMaxSpeedKmh = 300.0;

inline bool altitudeInRange(double m)
{
    return m >= kMinAltitudeM && m <= kMaxAltitudeM;
}

} // namespace plausible
