// The two ways of measuring a route agree: the personal bests measure it
// with the cheap formula, the run list and the details with the exact one.
#include "store/geo.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <random>
#include <vector>

TEST(GeoQuickRoute, AgreesWithTheRouteLegByLegAndInTotal)
{
    struct {
        const char *name;
        double lat, lon; // start, degrees
        double stepDeg;  // the largest step in each direction
    } const cases[] = {
        {"Brno, legs of metres", 49.19, 16.60, 0.0001},
        {"near the pole", 89.2, 10.0, 0.0001},
        {"across the date line", -33.0, 179.9995, 0.0002},
        {"long legs", 0.0, 0.0, 0.05},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> step(-c.stepDeg, c.stepDeg);
        geo::Route exact;
        geo::QuickRoute quick;
        double lat = c.lat, lon = c.lon;
        EXPECT_EQ(exact.add(lat, lon), 0);
        EXPECT_EQ(quick.add(lat, lon), 0);
        double quickKm = 0;
        for (int i = 0; i < 5000; ++i) {
            lat = std::clamp(lat + step(rng), -89.9, 89.9);
            lon += step(rng);
            if (lon > 180)
                lon -= 360;
            const double e = exact.add(lat, lon);
            const double q = quick.add(lat, lon);
            // The cosine rule's own rounding on a leg of d metres is about
            // R²·2⁻⁶³/d: some micrometres on the shortest legs here. A tenth
            // of a millimetre is far below any fix and far above both.
            ASSERT_NEAR(q, e, 1e-7 + 1e-9 * e) << i;
            quickKm += q;
        }
        EXPECT_NEAR(quickKm, exact.km(), 1e-5 * std::max(1.0, exact.km())) << exact.km();
    }
    // The same point twice is no step at all.
    geo::QuickRoute still;
    still.add(49.1, 16.6);
    EXPECT_EQ(still.add(49.1, 16.6), 0);
}

// A remembered leg is the very number the trigonometry gives, whether it is
// asked for first, again at once, after thousands of others pushed it out,
// or with its start's latitude taken from the leg before.
TEST(GeoRoute, RememberedLegsAreExactlyTheComputedOnes)
{
    auto direct = [](double la1, double lo1, double la2, double lo2) {
        return geo::stepKm(geo::latTrig(la1 * geo::kDegToRad), lo1 * geo::kDegToRad,
                           geo::latTrig(la2 * geo::kDegToRad), lo2 * geo::kDegToRad);
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> step(-0.0003, 0.0003);
    std::vector<std::array<double, 2>> points{{49.19, 16.60}};
    for (int i = 0; i < 40000; ++i)
        points.push_back({points.back()[0] + step(rng), points.back()[1] + step(rng)});
    for (int pass = 0; pass < 2; ++pass) {
        geo::Route route;
        double sum = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const double got = route.add(points[i][0], points[i][1]);
            const double want =
                i == 0 ? 0.0 : direct(points[i - 1][0], points[i - 1][1], points[i][0], points[i][1]);
            ASSERT_EQ(got, want) << "pass " << pass << ", point " << i;
            sum += want;
        }
        EXPECT_EQ(route.km(), sum);
    }
    // Legs out of order, and the same leg backwards.
    EXPECT_EQ(geo::legKm(49.2, 16.6, 49.3, 16.7), direct(49.2, 16.6, 49.3, 16.7));
    EXPECT_EQ(geo::legKm(49.3, 16.7, 49.2, 16.6), direct(49.3, 16.7, 49.2, 16.6));
    EXPECT_EQ(geo::legKm(49.2, 16.6, 49.3, 16.7), direct(49.2, 16.6, 49.3, 16.7));
    EXPECT_EQ(geo::legKm(10.0, 20.0, 10.0, 20.0), 0.0);
}
