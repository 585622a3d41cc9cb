#pragma once
// Heart-rate zones: the bounds a set's method gives, the zone of a reading,
// the set that holds on a day and the time a run spent in each zone.
#include "store/track_point.h"
#include "store/zone_set.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zones
{

// Zone 0 (below zone 1) to zone 5.
constexpr int kZoneCount = 6;
// The heart rates a runner may type: a device that reads outside them is
// not measuring a heart.
constexpr int kMinBpm = 30;
constexpr int kMaxBpm = 250;
// The percentages of the six bounds.
constexpr std::array<int, 6> kPercents = {50, 60, 70, 80, 90, 100};

// The bounds of HrMax (p × max) or HrReserve (rest + p × (max − rest)),
// rounded to the nearest bpm, halves up.
std::array<int, 6> percentBounds(ZoneMethod method, int maxBpm, int restBpm = 0);

// Fills in the bounds of a HrMax or HrReserve set from its rates; a Custom
// set keeps its own.
ZoneSet withBounds(ZoneSet set);

// Why the set cannot be stored, in words for the user; empty when it can.
// Typed rates and the bounds a method computes from them must lie in
// kMinBpm–kMaxBpm, the resting rate below the maximum, and the bounds must
// rise.
QString problem(const ZoneSet &set);

// The zone (0–5) of a reading, or -1 for 0 and below: the device writes 0
// when it had no reading.
int zoneOf(const std::array<int, 6> &bounds, int bpm);

// The set with the latest valid-from on or before the day; null before
// every set. `sets` in any order.
const ZoneSet *setOn(const std::vector<ZoneSet> &sets, const QDate &day);
// The valid-from dates of the sets that hold on none of the days (the days
// of the runs): one that starts after the last run, or one that the next
// set replaces before any run. In rising date.
std::vector<QDate> setsWithoutRuns(const std::vector<ZoneSet> &sets, const std::vector<QDate> &runDays);

// Seconds per zone 0–5: each moving leg of the run (as the details count
// them) goes to the zone of its end point's reading.
std::array<double, kZoneCount> timeInZones(std::span<const TrackPoint> points,
                                           const std::array<int, 6> &bounds);

// The moving time of a run by the reading at each leg's end: (bpm, ms)
// pairs in rising bpm, readings of 0 left out and readings above 255
// counted as 255. It does not depend on a
// zone set, so it can be kept with the run and give its zones under any
// set later.
using ReadingTimes = std::vector<std::pair<qint32, qint64>>;
ReadingTimes movingTimeByReading(std::span<const TrackPoint> points);
std::array<double, kZoneCount> timeInZones(const ReadingTimes &times, const std::array<int, 6> &bounds);

// The longest leg a run's load counts: a longer gap is a pause of the
// recording, not a stretch at the reading before it.
constexpr qint64 kLongestLoadLegMs = 30000;
// The time of each leg between two points that both hold a reading and lie
// at most kLongestLoadLegMs apart, by the reading at the leg's start, for
// the load of the run (see form::trimp); kept with the run like the moving
// time by reading.
ReadingTimes loadTimeByReading(std::span<const TrackPoint> points);

// A run's zones: the set valid on its first point's date and the time in
// each zone.
struct RunZones {
    ZoneSet set;
    std::array<double, kZoneCount> seconds{};
    double totalS() const;
};
std::optional<RunZones> forRun(std::span<const TrackPoint> points, const std::vector<ZoneSet> &sets);

// The lowest and highest bpm of a zone, both included: zone k (1–4) from
// bounds[k-1] to bounds[k] − 1, zone 5 from bounds[4] to the maximum (a
// reading above it counts there too), zone 0 up to bounds[0] − 1 with no
// low end.
struct Range {
    std::optional<int> low;
    int high = 0;
};
Range range(const std::array<int, 6> &bounds, int zone);

// "hrmax", "hrr", "custom": the method's name in JSON and on the command line.
QString methodKey(ZoneMethod m);
std::optional<ZoneMethod> methodFromKey(const QString &key);
// The method's name in Czech.
QString methodName(ZoneMethod m);
// "male", "female" in JSON and on the command line; "muž", "žena" in Czech.
QString sexKey(Sex s);
std::optional<Sex> sexFromKey(const QString &key);
QString sexName(Sex s);

// The texts of the details' zone rows: name, range in bpm, time, share.
QString rangeText(const std::array<int, 6> &bounds, int zone);
QString shareText(double seconds, double totalS, const QLocale &locale);
// The details' zone rows, shown from zone 5 down: "Zóna", "Tep", "Čas",
// "Podíl", and one row of a zone. The share is of the time in all zones,
// that is of the moving time with a reading.
QStringList rowHeaders();
QStringList row(const RunZones &z, int zone, const QLocale &locale);

} // namespace zones
