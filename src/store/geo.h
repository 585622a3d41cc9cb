#pragma once

namespace geo
{
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kEarthRadiusKm = 6371.1;

// Great-circle distance between two points given in radians, in km. The
// trigonometry runs in long double (x87 extended precision on x86), and a
// cosine pushed just outside -1..1 by rounding is clamped, so two coinciding
// points add exactly 0.
double stepKm(double latPrevRad, double lonPrevRad, double latRad, double lonRad);

// The cosine and sine of a latitude as stepKm uses them. A pass over many
// points takes them once per point instead of twice, for the same result
// to the last bit.
struct LatTrig {
    long double cos = 1;
    long double sin = 0;
};
LatTrig latTrig(double latRad);
double stepKm(const LatTrig &prev, const LatTrig &cur, double lonPrevRad, double lonRad);
} // namespace geo
