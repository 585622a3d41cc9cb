/*
 * Measures great-circle distances between track points and sums them into routes. Route::add
 * passes each pair of points to legKm, which returns a remembered leg or converts to radians and
 * computes it with stepKm. QuickRoute takes a separate haversine path and leaves the summing to
 * its caller. The remembered legs and the last latitude's trigonometry are kept per thread, so
 * legKm needs no lock.
 */
#include "store/geo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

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
    // The cosine is periodic, so crossing the 180th meridian needs no wrapping: from 179.9 to
    // -179.9 degrees the difference is -359.8, with the same cosine as 0.2. Beyond ±1 acos would
    // return NaN and spoil the whole sum, hence the clamp.
    long double x = prev.cos * cur.cos * std::cos((long double)dLon) + prev.sin * cur.sin;
    if (x > 1.0L)
        x = 1.0L;
    else if (x < -1.0L)
        x = -1.0L;
    return double(std::acos(x) * (long double)kEarthRadiusKm);
}

namespace
{

struct RememberedLeg {
    std::array<std::uint64_t, 4> key{};
    double km = 0;
    bool used = false;
};
// Twice an import's chunk of points, so that few of its legs are pushed
// out by another that lands in the same place.
constexpr std::size_t kRememberedLegs = 8192;

} // namespace

double legKm(double latPrevDeg, double lonPrevDeg, double latDeg, double lonDeg)
{
    // Allocated at the first use in a thread, not in every thread's own
    // storage.
    thread_local std::unique_ptr<std::array<RememberedLeg, kRememberedLegs>> remembered;
    if (!remembered)
        remembered = std::make_unique<std::array<RememberedLeg, kRememberedLegs>>();
    const std::array<std::uint64_t, 4> key = {
        std::bit_cast<std::uint64_t>(latPrevDeg), std::bit_cast<std::uint64_t>(lonPrevDeg),
        std::bit_cast<std::uint64_t>(latDeg), std::bit_cast<std::uint64_t>(lonDeg)};
    std::uint64_t h = 0;
    for (std::uint64_t k : key)
        h = (h ^ k) * 0x9E3779B97F4A7C15ULL;
    // Multiplication carries bits only upwards, so the index comes from the better mixed upper
    // half of the hash. The full key is compared next, so a collision costs a recomputation, never
    // a wrong distance.
    RememberedLeg &slot = (*remembered)[(h >> 32) % kRememberedLegs];
    if (slot.used && slot.key == key)
        return slot.km;
    // A route's next leg starts where the last one ended: that latitude's
    // trigonometry is the last one taken.
    thread_local std::uint64_t lastLat = std::bit_cast<std::uint64_t>(0.0);
    thread_local LatTrig lastTrig = latTrig(0.0);
    // Copied before lastTrig is overwritten below. A remembered leg returns earlier without
    // touching lastLat or lastTrig, so the two still match each other.
    const LatTrig prev = key[0] == lastLat ? lastTrig : latTrig(latPrevDeg * kDegToRad);
    lastLat = key[2];
    lastTrig = latTrig(latDeg * kDegToRad);
    slot.key = key;
    slot.km = stepKm(prev, lonPrevDeg * kDegToRad, lastTrig, lonDeg * kDegToRad);
    slot.used = true;
    return slot.km;
}

Route::Route(double km, double lastLatDeg, double lastLonDeg)
    : m_started(true), m_latDeg(lastLatDeg), m_lonDeg(lastLonDeg), m_km(km)
{
}

double Route::add(double latDeg, double lonDeg)
{
    // A route resumed from a known last point is already started, so its first added point counts
    // a full leg.
    const double step = m_started ? legKm(m_latDeg, m_lonDeg, latDeg, lonDeg) : 0.0;
    m_started = true;
    m_latDeg = latDeg;
    m_lonDeg = lonDeg;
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
        // Rounding near opposite points could push this above 1, where asin gives NaN. One degree
        // along a meridian comes to about 111.197 km.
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
