#include "store/geo.h"

#include <algorithm>
#include <cmath>

namespace geo
{
LatTrig latTrig(double latRad)
{
    return {std::cos((long double)latRad), std::sin((long double)latRad)};
}

double stepKm(double latPrevRad, double lonPrevRad, double latRad, double lonRad)
{
    return stepKm(latTrig(latPrevRad), lonPrevRad, latTrig(latRad), lonRad);
}

double stepKm(const LatTrig &prev, double lonPrevRad, const LatTrig &cur, double lonRad)
{
    const double dLon = lonRad - lonPrevRad;
    long double x = prev.cos * cur.cos * std::cos((long double)dLon) + prev.sin * cur.sin;
    if (x > 1.0L)
        x = 1.0L;
    else if (x < -1.0L)
        x = -1.0L;
    return double(std::acos(x) * (long double)kEarthRadiusKm);
}

Route::Route(double km, double lastLatDeg, double lastLonDeg)
    : m_started(true), m_lat(latTrig(lastLatDeg * kDegToRad)), m_lonRad(lastLonDeg * kDegToRad), m_km(km)
{
}

double Route::add(double latDeg, double lonDeg)
{
    const LatTrig lat = latTrig(latDeg * kDegToRad);
    const double lon = lonDeg * kDegToRad;
    const double step = m_started ? stepKm(m_lat, m_lonRad, lat, lon) : 0.0;
    m_started = true;
    m_lat = lat;
    m_lonRad = lon;
    m_km += step;
    return step;
}

double QuickRoute::add(double latDeg, double lonDeg)
{
    const double lat = latDeg * kDegToRad;
    const double lon = lonDeg * kDegToRad;
    const double cosLat = std::cos(lat);
    double step = 0;
    if (m_started) {
        const double sLat = std::sin((lat - m_latRad) / 2);
        const double sLon = std::sin((lon - m_lonRad) / 2);
        const double a = std::min(1.0, sLat * sLat + m_cosLat * cosLat * sLon * sLon);
        step = 2 * kEarthRadiusKm * std::asin(std::sqrt(a));
    }
    m_started = true;
    m_latRad = lat;
    m_lonRad = lon;
    m_cosLat = cosLat;
    return step;
}
} // namespace geo
