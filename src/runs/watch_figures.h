#pragma once
// What a watch recorded beside a run's points, summed up for the details
// window and `morvika-cli stats`: the run's cadence, power and temperature,
// and a row per lap of the watch with the figures of the points in its
// span. A run without extras or laps (a download, most GPX files) has none
// of it, and the details show what they always showed.
#include "store/sport.h"
#include "store/track_point.h"
#include "store/watch_data.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class TrackStore;

// A run's points with the watch's extras and laps, as the details read them.
struct RunRecording {
    std::vector<TrackPoint> points;  // rising ID
    std::vector<PointExtras> extras; // only the run's points that have any, rising ID
    std::vector<Lap> laps;           // rising start
};
// A run without extras costs two small lookups more than its points alone
// (whether it has extras, and its laps); one with them is read in one pass.
RunRecording readRecording(const TrackStore &store, qint32 run);

struct WatchFigures {
    // Over the points that have a value. A cadence of 0 is a runner
    // standing or a wheel not turning, not a rhythm: it is left out of the
    // average as watches leave it out (and kept for the highest, which it
    // never is). A power of 0 is work not done and counts.
    std::optional<double> avgCadence, maxCadence;
    std::optional<double> avgPower, maxPower;
    std::optional<double> avgTemperature;

    struct LapRow {
        Lap lap;
        // The watch's distance, or the route of the lap's points when the
        // file gave none; none without either.
        std::optional<double> distanceKm;
        std::optional<double> paceSPerKm; // the lap's time per km
        std::optional<double> avgHr, avgCadence, avgPower;
        qsizetype pointCount = 0; // the points whose instant lies in the lap
        // Seconds east of UTC of the local time at the lap's start: that of
        // the last point recorded before it (of the first point when none is).
        qint32 utcOffsetS = 0;
        // The local date and time of the lap's start, as the points' own.
        QDateTime localStart() const;
    };
    std::vector<LapRow> laps;

    bool anyPointValue() const { return avgCadence || avgPower || avgTemperature; }
};

// `extras` sparse and `points` in rising ID, as readRecording gives them.
// A lap takes the points from its start up to (not including) its end;
// laps that overlap or lie outside the points are shown as they are.
WatchFigures watchFigures(std::span<const TrackPoint> points, std::span<const PointExtras> extras,
                          std::span<const Lap> laps);

namespace watchtext
{
// The figures' label and value pairs that the run has, in the order the
// details show them after their own: average and highest cadence, average
// and highest power, average temperature. Cadence counts steps on foot and
// revolutions on a bike.
std::vector<std::pair<QString, QString>> summary(const WatchFigures &f, Sport sport, const QLocale &locale);

// The laps' table: "Okruh", "Délka", "Čas", "Tempo", "Tep", "Kadence",
// "Výkon"; a value the lap has none of is "–".
QString lapsCaption();
QStringList lapHeaders();
QStringList lapRow(qsizetype index, const WatchFigures::LapRow &row, const QLocale &locale);
} // namespace watchtext
