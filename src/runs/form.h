#pragma once
// Form and fitness: the training load of a run (Banister's TRIMP), the
// fitness, fatigue and form that the daily loads build up, and the race
// times a recent best predicts. The definitions are the README's, with its
// worked examples; nothing is guessed: a run without heart rate or without
// a zone set holding both rates on its day has no load.
#include "runs/training.h"
#include "runs/zones.h"
#include "store/track_point.h"
#include "store/zone_set.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <array>
#include <optional>
#include <span>
#include <vector>

namespace form
{

// Fitness and fatigue follow the daily load with these time constants.
constexpr double kFitnessDays = 42;
constexpr double kFatigueDays = 7;

// The load of a run that spent `times` (zones::loadTimeByReading) at its
// readings, under a set's
// resting and maximal rate and sex; none without both rates, or for a run
// without a reading.
std::optional<double> trimp(const zones::ReadingTimes &times, const ZoneSet &set);

// A run's load and the set it was measured with (none without one).
struct RunLoad {
    std::optional<double> trimp;
    std::optional<ZoneSet> set; // the set valid on the run's day
};
RunLoad runLoad(const training::RunFigures &run, const std::vector<ZoneSet> &sets);

// The load of a run measured from its points, as the details show it.
struct PointsLoad {
    std::optional<double> trimp;
    std::optional<ZoneSet> set; // the set valid on the run's day
    bool hasHeartRate = false;  // a leg that counts
};
PointsLoad loadOfPoints(std::span<const TrackPoint> points, const std::vector<ZoneSet> &sets);
// "Zátěž (TRIMP)" and "100,4 (max. tep 190, klidový 60, muž)", or a dash
// with the reason there is none.
QString loadLabel();
QString loadText(const PointsLoad &load, const QLocale &locale);

// A figure of form with one decimal in the locale's signs, never "-0,0".
QString oneDecimal(double v, const QLocale &locale);

struct Day {
    QDate date;
    double load = 0;    // the sum of the day's run loads, every sport
    double fitness = 0; // at the end of the day
    double fatigue = 0; // at the end of the day
    double form = 0;    // fitness minus fatigue at the end of the day before
    int runs = 0;
    int runsWithoutLoad = 0;
    std::vector<qint32> runNumbers; // the day's runs, in rising number
};

// Every day from `from` to `to` (both included), oldest first. Fitness and
// fatigue start from 0 on the day before the first run with a load, however
// long before `from` that is.
std::vector<Day> days(const std::vector<training::RunFigures> &runs, const std::vector<ZoneSet> &sets,
                      const QDate &from, const QDate &to);

// Daniels' VDOT of a race over `meters` in `seconds`.
double vdot(double meters, double seconds);
// Riegel's time over d2 for a time t1 over d1.
double riegelS(double t1, double d1, double d2);
// The time over `meters` at which a race has the VDOT `v`.
double vdotTimeS(double v, double meters);

// The distances predicted, in km: 5 km, 10 km, half marathon, marathon;
// the bests a prediction may start from are over the same distances.
inline constexpr std::array<double, 4> kRaceKm = {5.0, 10.0, 21.0975, 42.195};
// Bests older than this many days (counted with the day asked for) are
// not the runner's form any more.
constexpr int kPredictionDays = 365;

struct Prediction {
    // The best it comes from.
    double distanceKm = 0;
    double timeS = 0;
    qint32 run = 0;
    QDate date;
    double vdot = 0;
    struct Race {
        double distanceKm = 0;
        double riegelS = 0;
        double vdotS = 0;
    };
    std::array<Race, kRaceKm.size()> races{};
};

// From the best of the highest VDOT over the race distances among the
// runs (of running: pass training::ofSport's) that started in the
// kPredictionDays up to `on`; none when there is no such best.
std::optional<Prediction> predict(const std::vector<training::RunFigures> &runs, const QDate &on);

} // namespace form
