// GPS spikes: a point whose legs in and out are both faster than the sport
// allows, and nothing else.
#include "runs/spikes.h"
#include "track_fixtures.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace
{

// A point every 10 s heading north at `ms` m/s; `jump` moves chosen points
// east by that many metres.
std::vector<TrackPoint> route(int n, double ms, const std::map<int, double> &jump = {},
                              const std::map<int, int> &sameTimeAs = {})
{
    std::vector<TrackPoint> pts;
    for (int i = 0; i < n; ++i) {
        const auto east = jump.find(i);
        const double lon =
            16.6 + (east == jump.end() ? 0 : east->second / (111195.0 * std::cos(49.2 * M_PI / 180)));
        const auto same = sameTimeAs.find(i);
        const int sec = (same == sameTimeAs.end() ? i : same->second) * 10;
        pts.push_back(testsupport::trackPoint(i + 1, 1, QDate(2024, 5, 1), QTime(8, 0).addSecs(sec),
                                              49.2 + i * ms * 10 / 111195.0, lon));
    }
    return pts;
}

std::vector<qint32> ids(const std::vector<spikes::Spike> &found)
{
    std::vector<qint32> out;
    for (const spikes::Spike &s : found)
        out.push_back(s.id);
    return out;
}

} // namespace

TEST(Spikes, BothLegsMustExceedTheSportsLimit)
{
    struct Case {
        const char *what;
        std::vector<TrackPoint> points;
        Sport sport;
        std::vector<qint32> expected;
    };
    const std::vector<Case> cases = {
        {"an even run", route(50, 3.5), Sport::Running, {}},
        {"one point 2 km off and back", route(50, 3.5, {{20, 2000}}), Sport::Running, {21}},
        {"two separate spikes", route(50, 3.5, {{5, 500}, {30, -800}}), Sport::Running, {6, 31}},
        // A fix lost and found again: one fast leg back to the route, the
        // points after it are where the runner is.
        {"a jump that stays", route(50, 3.5, {{20, 1000}, {21, 1000}, {22, 1000}}), Sport::Running, {}},
        {"the first point is never one", route(50, 3.5, {{0, 2000}}), Sport::Running, {}},
        {"the last point is never one", route(50, 3.5, {{49, 2000}}), Sport::Running, {}},
        // 60 m off and back within 10 s: 6 m/s each way, a spike for a
        // walker, a plausible sprint for a runner.
        {"walking limit", route(50, 1.2, {{10, 60}}), Sport::Walking, {11}},
        {"running limit", route(50, 1.2, {{10, 60}}), Sport::Running, {}},
        {"hiking limit", route(50, 1.2, {{10, 60}}), Sport::Hiking, {11}},
        {"cycling: 40 m/s off and back", route(50, 8, {{10, 400}}), Sport::Cycling, {11}},
        {"cycling: 25 m/s is riding", route(50, 25), Sport::Cycling, {}},
        {"other: 45 m/s is allowed", route(50, 45), Sport::Other, {}},
        // Ground covered in no time is infinitely fast.
        {"same instant, elsewhere", route(50, 3.5, {{20, 200}}, {{20, 19}, {21, 20}}), Sport::Running, {21}},
        {"two points", route(2, 3.5, {{1, 5000}}), Sport::Running, {}},
        {"no points", {}, Sport::Running, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(spikes::find(c.points, c.sport)), c.expected) << c.what;
}

TEST(Spikes, NameTheirPlaceTimeAndSpeeds)
{
    const std::vector<TrackPoint> pts = route(50, 3.5, {{20, 2000}});
    const std::vector<spikes::Spike> found = spikes::find(pts, Sport::Running);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].index, 20u);
    EXPECT_EQ(found[0].stampMs, pts[20].instantMs());
    // 2 km east and 35 m north in 10 s, then back.
    EXPECT_NEAR(found[0].inMs, std::hypot(2000.0, 35.0) / 10, 1.0);
    EXPECT_NEAR(found[0].outMs, std::hypot(2000.0, 35.0) / 10, 1.0);
    const std::vector<TrackPoint> same = route(50, 3.5, {{20, 200}}, {{20, 19}, {21, 20}});
    EXPECT_TRUE(std::isinf(spikes::find(same, Sport::Running).at(0).inMs));
}
