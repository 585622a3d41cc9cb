#include "store/geo.h"

#include <cmath>

namespace geo
{
double stepKm(double latPrevRad, double lonPrevRad, double latRad, double lonRad)
{
    const double dLon = lonRad - lonPrevRad;
    long double x =
        std::cos((long double)latPrevRad) * std::cos((long double)latRad) * std::cos((long double)dLon) +
        std::sin((long double)latPrevRad) * std::sin((long double)latRad);
    if (x > 1.0L)
        x = 1.0L;
    else if (x < -1.0L)
        x = -1.0L;
    return double(std::acos(x) * (long double)kEarthRadiusKm);
}
} // namespace geo
