// Generated runs look like running: plausible values, smooth changes, time
// and date moving forward, runs numbered as the device numbers them.
#include "devsim/track_generator.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>

namespace
{

// The fields are read as UTC, so no daylight-saving jump can bend the differences taken from the
// result. Fields that form no real date or time give an invalid QDateTime, for which secsTo()
// returns 0.
QDateTime when(const DeviceRecordFields &f)
{
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second), Qt::UTC);
}

// Metres between two points, flat-earth: the points are seconds apart.
double metres(const DeviceRecordFields &a, const DeviceRecordFields &b)
{
    // Degrees become metres at 111195 m a degree. For longitude that shrinks with the cosine of
    // the latitude: near 49.19° a step of 0.0001° is about 11.1 m to the north but only about 7.3
    // m to the east.
    const double dLat = (b.latitude - a.latitude) * 111195;
    const double dLon = (b.longitude - a.longitude) * 111195 * std::cos(a.latitude * M_PI / 180);
    return std::hypot(dLat, dLon);
}

} // namespace

TEST(TrackGenerator, RunsLookLikeRunning)
{
    TrackOptions options;
    options.runs = 5;
    options.pointsPerRun = 300;
    const QList<DeviceRecordFields> points = TrackGenerator(options).generate();
    ASSERT_EQ(points.size(), 5 * 300);

    for (qsizetype i = 0; i < points.size(); ++i) {
        const DeviceRecordFields &p = points[i];
        SCOPED_TRACE(i);
        // Integer division turns the index into the run number: points 0 to 299 give 1, point 300
        // gives 2. The 300 here and in the checks below must stay equal to pointsPerRun.
        ASSERT_EQ(p.runOffset, 1 + i / 300);
        ASSERT_TRUE(QDate(p.year, p.month, p.day).isValid());
        ASSERT_TRUE(QTime(p.hour, p.minute, p.second).isValid());
        ASSERT_GE(p.speedKmh, 8.0);
        ASSERT_LE(p.speedKmh, 16.0);
        ASSERT_GE(p.altitudeM, 200.0);
        ASSERT_LE(p.altitudeM, 400.0);
        ASSERT_GE(p.heartRate, 120);
        ASSERT_LE(p.heartRate, 180);
        ASSERT_NEAR(p.latitude, 49.19, 0.3);
        ASSERT_NEAR(p.longitude, 16.6, 0.4);
        ASSERT_NO_THROW(encodeRecord(p));

        // The first point of a run has no neighbour to compare with. The pause since the previous
        // run would break the limits of 2 to 6 seconds, so the loop goes on after checking the
        // date.
        if (i % 300 == 0) {
            if (i > 0) { // a later day than the previous run began
                const DeviceRecordFields &previousStart = points[i - 300];
                ASSERT_GT(QDate(p.year, p.month, p.day),
                          QDate(previousStart.year, previousStart.month, previousStart.day));
            }
            continue;
        }
        const DeviceRecordFields &prev = points[i - 1];
        const qint64 seconds = when(prev).secsTo(when(p));
        ASSERT_GE(seconds, 2);
        ASSERT_LE(seconds, 6);
        // The distance matches the speed (between the two speeds, loosely).
        const double kmh = metres(prev, p) / seconds * 3.6;
        // 10 m in 3 s, for example, is 12 km/h. The division is safe from zero because seconds was
        // asserted to be at least 2.
        ASSERT_NEAR(kmh, p.speedKmh, 0.5);
        // Smooth: no jumps in speed, altitude or heart rate between points.
        ASSERT_LT(std::abs(p.speedKmh - prev.speedKmh), 2.5);
        ASSERT_LT(std::abs(p.altitudeM - prev.altitudeM), 3.0);
        ASSERT_LT(std::abs(p.heartRate - prev.heartRate), 10);
    }
    EXPECT_EQ(QDate(points[0].year, points[0].month, points[0].day), options.startDate);
}

TEST(TrackGenerator, RunsDifferFromEachOtherAndVary)
{
    TrackOptions options;
    options.runs = 3;
    options.pointsPerRun = 400;
    const QList<DeviceRecordFields> points = TrackGenerator(options).generate();
    // The minima start above and the maxima below what a generated point can hold, so the first
    // point replaces them all.
    double minSpeed = 99, maxSpeed = 0, minAlt = 999, maxAlt = 0;
    int minHeart = 255, maxHeart = 0;
    for (const DeviceRecordFields &p : points) {
        minSpeed = std::min(minSpeed, p.speedKmh), maxSpeed = std::max(maxSpeed, p.speedKmh);
        minAlt = std::min(minAlt, p.altitudeM), maxAlt = std::max(maxAlt, p.altitudeM);
        minHeart = std::min(minHeart, p.heartRate), maxHeart = std::max(maxHeart, p.heartRate);
    }
    EXPECT_GT(maxSpeed - minSpeed, 2.0);
    EXPECT_GT(maxAlt - minAlt, 10.0);
    EXPECT_GT(maxHeart - minHeart, 10);
    // Index 400 is the first point of the second run.
    EXPECT_NE(points[0].latitude, points[400].latitude);
    EXPECT_NE(points[0].hour * 60 + points[0].minute, points[400].hour * 60 + points[400].minute);
}

TEST(TrackGenerator, SameSeedSameRuns)
{
    TrackOptions options;
    options.runs = 2;
    options.pointsPerRun = 50;
    // Comparing encoded blocks covers every encoded field at once. The first two blocks use the
    // default seed, which has to differ from the 2 set below.
    const QByteArray first = encodeBlock(TrackGenerator(options).generate());
    EXPECT_EQ(encodeBlock(TrackGenerator(options).generate()), first);
    options.seed = 2;
    EXPECT_NE(encodeBlock(TrackGenerator(options).generate()), first);
}

TEST(TrackGenerator, LongRunsCarryPastMidnight)
{
    TrackOptions options;
    options.runs = 1;
    options.pointsPerRun = 30000; // more than a day at two seconds a point
    const QList<DeviceRecordFields> points = TrackGenerator(options).generate();
    // daysTo() counts the midnights passed, not full periods of 24 hours, so a run from evening to
    // early morning already gives 1.
    EXPECT_GT(when(points.first()).daysTo(when(points.last())), 0);
    for (qsizetype i = 1; i < points.size(); ++i)
        ASSERT_GT(when(points[i]), when(points[i - 1])) << i;
}
