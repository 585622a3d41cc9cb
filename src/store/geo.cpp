#include "store/geo.h"

#include <cmath>

namespace geo
{
LatTrig latTrig(double latRad)
{
    return {std::cos((long double)latRad), std::sin((long double)latRad)};
}

double stepKm(double latPrevRad, double lonPrevRad, double latRad, double lonRad)
{
    return stepKm(latTrig(latPrevRad), latTrig(latRad), lonPrevRad, lonRad);
}

double stepKm(const LatTrig &prev, const LatTrig &cur, double lonPrevRad, double lonRad)
{
    const double dLon = lonRad - lonPrevRad;
    long double x = prev.cos * cur.cos * std::cos((long double)dLon) + prev.sin * cur.sin;
    if (x > 1.0L)
        x = 1.0L;
    else if (x < -1.0L)
        x = -1.0L;
    return double(std::acos(x) * (long double)kEarthRadiusKm);
}
} // namespace geo
