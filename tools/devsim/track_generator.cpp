#include "track_generator.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kKmPerDegree = 111.195;
constexpr int kSecondsPerDay = 24 * 60 * 60;
constexpr double kMinSpeed = 8, kMaxSpeed = 16;
constexpr double kMinAltitude = 200, kMaxAltitude = 400;
constexpr int kMinHeart = 120, kMaxHeart = 180;
} // namespace

TrackGenerator::TrackGenerator(const TrackOptions &options) : m_options(options), m_random(options.seed) {}

// Our own transforms of the raw generator rather than std:: distributions,
// whose output differs between standard libraries: a seed must give the same
// runs on every machine.
double TrackGenerator::uniform(double low, double high)
{
    return low + (high - low) * (double(m_random()) / 4294967296.0);
}

double TrackGenerator::gaussian()
{
    const double u1 = 1.0 - uniform(0, 1); // never 0
    const double u2 = uniform(0, 1);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * kPi * u2);
}

QList<DeviceRecordFields> TrackGenerator::generate()
{
    QList<DeviceRecordFields> out;
    out.reserve(qsizetype(m_options.runs) * m_options.pointsPerRun);
    QDate date = m_options.startDate;
    for (int run = 1; run <= m_options.runs; ++run) {
        generateRun(run, date, out);
        // The next run one to three days after this one began; a run that
        // went past midnight never overlaps it, since runs last hours at most.
        date = date.addDays(1 + int(uniform(0, 3)));
    }
    return out;
}

void TrackGenerator::generateRun(int runNumber, QDate date, QList<DeviceRecordFields> &out)
{
    // Somewhere in and around Brno, heading anywhere.
    double lat = 49.19 + uniform(-0.05, 0.05);
    double lon = 16.6 + uniform(-0.08, 0.08);
    double heading = uniform(0, 2 * kPi);
    double altitude = uniform(230, 370);
    double grade = 0;                            // rise per metre run
    const double baseSpeed = uniform(9.5, 13.5); // this run's pace, km/h
    double speed = baseSpeed;
    double heart = uniform(kMinHeart, kMinHeart + 10);
    const int interval = 2 + int(uniform(0, 4)); // seconds between points: 2..5
    int secondOfDay = int(uniform(6 * 3600, 19.5 * 3600));
    double elapsedMin = 0;

    for (int i = 0; i < m_options.pointsPerRun; ++i) {
        if (i > 0) {
            const int step = interval + (uniform(0, 1) < 0.1 ? 1 : 0); // the receiver is late now and then
            secondOfDay += step;
            if (secondOfDay >= kSecondsPerDay) {
                secondOfDay -= kSecondsPerDay;
                date = date.addDays(1);
            }
            elapsedMin += step / 60.0;

            // Pace drifts around the run's own pace and slows on climbs.
            speed += 0.15 * (baseSpeed - speed) + 0.35 * gaussian() - 8 * grade;
            speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
            heading += 0.12 * gaussian();

            const double km = speed * step / 3600.0;
            lat += km * std::cos(heading) / kKmPerDegree;
            lon += km * std::sin(heading) / (kKmPerDegree * std::cos(lat * kPi / 180));

            // Hills: the grade wanders, and turns back before the altitude
            // leaves the band, so the profile stays smooth at its edges.
            grade += 0.004 * gaussian();
            if (altitude > kMaxAltitude - 20)
                grade -= 0.003;
            if (altitude < kMinAltitude + 20)
                grade += 0.003;
            grade = std::clamp(grade, -0.06, 0.06);
            altitude = std::clamp(altitude + grade * km * 1000, kMinAltitude, kMaxAltitude);

            // Effort (pace and climbing) and fatigue set the heart's target.
            const double target =
                122 + 4.5 * (speed - kMinSpeed) + 300 * std::max(grade, 0.0) + 0.25 * elapsedMin;
            heart += 0.2 * (target - heart) + 0.8 * gaussian();
            heart = std::clamp(heart, double(kMinHeart), double(kMaxHeart));
        }

        DeviceRecordFields f;
        f.hour = secondOfDay / 3600;
        f.minute = secondOfDay / 60 % 60;
        f.second = secondOfDay % 60;
        f.day = date.day();
        f.month = date.month();
        f.year = date.year();
        f.latitude = lat;
        f.longitude = lon;
        f.altitudeM = altitude;
        f.speedKmh = speed;
        f.heartRate = int(std::lround(heart));
        f.runOffset = runNumber;
        out.append(f);
    }
}
