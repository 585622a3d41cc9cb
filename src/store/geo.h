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
double stepKm(const LatTrig &prev, double lonPrevRad, const LatTrig &cur, double lonRad);

// stepKm between two points given in degrees. The legs of the last few
// thousand calls in this thread are remembered: an import derives the speed
// of each point from its leg and the store then sums the same legs into the
// route, and the extended-precision trigonometry is the dearest part of
// both. A remembered leg is the same computation's result, to the last bit.
double legKm(double latPrevDeg, double lonPrevDeg, double latDeg, double lonDeg);

// The length of a route through points in their order, in km: the one sum
// that the run list, the run details and the exports all show, so that they
// agree to the last bit.
class Route
{
  public:
    Route() = default;
    // Goes on from a route of `km` whose last point is known (degrees).
    Route(double km, double lastLatDeg, double lastLonDeg);
    // Adds the next point (degrees); returns the step from the one before,
    // 0 for the first.
    double add(double latDeg, double lonDeg);
    double km() const { return m_km; }

  private:
    bool m_started = false;
    double m_latDeg = 0;
    double m_lonDeg = 0;
    double m_km = 0;
};

// The same great circle by the haversine formula in double precision. For
// legs of metres it is as exact as stepKm (both to well below a micrometre)
// at a fraction of the cost; a pass that only compares stretches of one run,
// such as the personal bests, uses it. What is shown as a distance sums
// stepKm through Route.
class QuickRoute
{
  public:
    // Adds the next point (degrees); returns the step from the one before,
    // 0 for the first.
    double add(double latDeg, double lonDeg);

  private:
    bool m_started = false;
    double m_latRad = 0;
    double m_lonRad = 0;
    double m_cosLat = 1;
};
} // namespace geo
