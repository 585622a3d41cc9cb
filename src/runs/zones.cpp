/*
 * Works out heart-rate zones: the bounds of a set, whether the set may be stored, which set holds
 * on a day, and how long a run stayed in each zone. Points are first reduced to milliseconds per
 * bpm, which involves no bounds, and timeInZones then sorts those sums with the bounds of
 * whichever set is given. forRun joins these steps for one run. It uses the bounds as they stand
 * in the set, so withBounds must have filled them beforehand; problem computes them only on a copy
 * of its own and returns just a text.
 */
#include "runs/zones.h"

#include "runs/run_details.h"
#include "runs/zones_texts.h"

#include <algorithm>
#include <set>

namespace zones
{

std::array<int, 6> percentBounds(ZoneMethod method, int maxBpm, int restBpm)
{
    // In whole numbers, so that a half is a half and rounds up on every
    // machine: (p·x + 50) / 100 is p % of x rounded half up for x ≥ 0.
    const int base = method == ZoneMethod::HrReserve ? restBpm : 0;
    // For HrMax the base is 0 and the span the whole maximum: 185 gives 93, 111, 130, 148, 167,
    // 185, the first being 92.5 rounded up. For HrReserve with 190 and 50 the span is 140, so 70 %
    // gives 50 + 98 = 148.
    const int span = maxBpm - base;
    std::array<int, 6> out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = base + (kPercents[i] * span + 50) / 100;
    return out;
}

ZoneSet withBounds(ZoneSet set)
{
    // Rates the method does not use stay: they make the load of the runs.
    if (set.method == ZoneMethod::Custom)
        return set;
    // Without a maximum the bounds stay as they came, and a missing resting rate counts as 0.
    // problem turns down both cases before it relies on the computed bounds.
    if (set.maxBpm)
        set.bounds = percentBounds(set.method, *set.maxBpm, set.restBpm.value_or(0));
    return set;
}

QString problem(const ZoneSet &set)
{
    // The checks stop at the first fault, so the order decides which message the user sees: the
    // date, then the rates the method needs, then the bounds made from them.
    if (!set.validFrom.isValid())
        return zonetext::noDate();
    const auto outOfRange = [](int bpm) { return bpm < kMinBpm || bpm > kMaxBpm; };
    if (set.method == ZoneMethod::Custom) {
        for (int b : set.bounds)
            if (outOfRange(b))
                return zonetext::rateOutOfRange(b, kMinBpm, kMaxBpm);
    } else {
        // A missing rate is reported as a rate of 0.
        if (!set.maxBpm)
            return zonetext::rateOutOfRange(0, kMinBpm, kMaxBpm);
        if (outOfRange(*set.maxBpm))
            return zonetext::rateOutOfRange(*set.maxBpm, kMinBpm, kMaxBpm);
        if (set.method == ZoneMethod::HrReserve) {
            if (!set.restBpm || outOfRange(*set.restBpm))
                return zonetext::rateOutOfRange(set.restBpm.value_or(0), kMinBpm, kMaxBpm);
            // Equal rates are refused too, since the reserve would then be zero.
            if (*set.restBpm >= *set.maxBpm)
                return zonetext::restNotBelowMax();
        }
    }
    // The computed bounds are held to the same range as typed ones: a
    // maximum of 30 gives Z1 from 15 bpm, which no heart shows, and a
    // reserve of one beat would give equal bounds.
    const ZoneSet full = withBounds(set);
    for (int b : full.bounds)
        if (outOfRange(b))
            return zonetext::boundOutOfRange(b, kMinBpm, kMaxBpm);
    // Equal neighbours are refused as well: the zone between them could hold no reading, and range
    // would give it a high end below its low one.
    for (size_t i = 1; i < full.bounds.size(); ++i)
        if (full.bounds[i] <= full.bounds[i - 1])
            return zonetext::boundsNotRising();
    // Rates a method does not need are kept for the load of the set's runs,
    // and are held to the same rules.
    if (set.maxBpm && outOfRange(*set.maxBpm))
        return zonetext::rateOutOfRange(*set.maxBpm, kMinBpm, kMaxBpm);
    if (set.restBpm && outOfRange(*set.restBpm))
        return zonetext::rateOutOfRange(*set.restBpm, kMinBpm, kMaxBpm);
    if (set.maxBpm && set.restBpm && *set.restBpm >= *set.maxBpm)
        return zonetext::restNotBelowMax();
    // An empty text means that the set can be stored.
    return {};
}

int zoneOf(const std::array<int, 6> &bounds, int bpm)
{
    if (bpm <= 0)
        return -1;
    // Counts how many of the first five bounds the reading has reached. With 93, 111, 130, 148,
    // 167, 185, a reading of 110 is in zone 1 and 111 in zone 2. The sixth bound is not consulted,
    // so a reading above the maximum stays in zone 5.
    int zone = 0;
    while (zone < 5 && bpm >= bounds[size_t(zone)])
        ++zone;
    return zone;
}

const ZoneSet *setOn(const std::vector<ZoneSet> &sets, const QDate &day)
{
    // The result points into the caller's vector and is valid only while that is unchanged. Of two
    // sets with the same date, the first in the vector is kept.
    const ZoneSet *best = nullptr;
    for (const ZoneSet &s : sets)
        if (s.validFrom <= day && (!best || s.validFrom > best->validFrom))
            best = &s;
    return best;
}

std::vector<QDate> setsWithoutRuns(const std::vector<ZoneSet> &sets, const std::vector<QDate> &runDays)
{
    // Sets are told apart by their valid-from date alone, so sets sharing a date count as used
    // together.
    std::set<QDate> used;
    for (const QDate &day : runDays)
        if (const ZoneSet *s = setOn(sets, day))
            used.insert(s->validFrom);
    std::vector<QDate> out;
    for (const ZoneSet &s : sets)
        if (!used.contains(s.validFrom))
            out.push_back(s.validFrom);
    std::sort(out.begin(), out.end());
    return out;
}

ReadingTimes movingTimeByReading(std::span<const TrackPoint> points)
{
    // A reading above 255 is a glitch; it counts where 255 does, in zone 5
    // of any set (no bound may exceed kMaxBpm).
    std::array<qint64, 256> ms{};
    if (!points.empty()) {
        qint64 prevMs = points[0].instantMs();
        for (size_t i = 1; i < points.size(); ++i) {
            const TrackPoint &p = points[i];
            const qint64 at = p.instantMs();
            const qint64 dt = at - prevMs;
            // Moves on even when the leg is not counted; otherwise the time of a skipped leg would
            // be added to the next one.
            prevMs = at;
            // The same test as the details' moving time, so that the zones
            // add up to it over a run with a reading at every point.
            if (p.hr > 0 && RunDetails::movingLeg(dt, p.speed))
                ms[size_t(std::min(p.hr, qint32(255)))] += dt;
        }
    }
    ReadingTimes out;
    // Index 0 is never filled, because only readings above 0 are counted. Walking the array
    // upwards gives the rising bpm the pairs promise.
    for (size_t bpm = 1; bpm < ms.size(); ++bpm)
        if (ms[bpm] != 0)
            out.emplace_back(qint32(bpm), ms[bpm]);
    return out;
}

ReadingTimes loadTimeByReading(std::span<const TrackPoint> points)
{
    std::array<qint64, 256> ms{};
    // Unlike the moving time, this does not ask whether the runner moved, and it takes the reading
    // at the leg's start. With 120 at 0 s, 150 at 10 s and 150 at 50 s, it gives 10000 ms at 120,
    // and the gap of 40 s is dropped. An empty run or a single point never enters the loop.
    for (size_t i = 1; i < points.size(); ++i) {
        const TrackPoint &from = points[i - 1], &to = points[i];
        const qint64 dt = to.instantMs() - from.instantMs();
        // A clock set back or a repeated stamp adds no time.
        if (from.hr > 0 && to.hr > 0 && dt > 0 && dt <= kLongestLoadLegMs)
            ms[size_t(std::min(from.hr, qint32(255)))] += dt;
    }
    ReadingTimes out;
    for (size_t bpm = 1; bpm < ms.size(); ++bpm)
        if (ms[bpm] != 0)
            out.emplace_back(qint32(bpm), ms[bpm]);
    return out;
}

std::array<double, kZoneCount> timeInZones(const ReadingTimes &times, const std::array<int, 6> &bounds)
{
    // Summed in whole milliseconds and divided once at the end, so no rounding error builds up
    // over the readings.
    std::array<qint64, kZoneCount> ms{};
    for (const auto &[bpm, t] : times)
        if (const int zone = zoneOf(bounds, bpm); zone >= 0)
            ms[size_t(zone)] += t;
    std::array<double, kZoneCount> out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = double(ms[i]) / 1000.0;
    return out;
}

std::array<double, kZoneCount> timeInZones(std::span<const TrackPoint> points,
                                           const std::array<int, 6> &bounds)
{
    return timeInZones(movingTimeByReading(points), bounds);
}

double RunZones::totalS() const
{
    double t = 0;
    for (double s : seconds)
        t += s;
    return t;
}

std::optional<RunZones> forRun(std::span<const TrackPoint> points, const std::vector<ZoneSet> &sets)
{
    // Must come before front(), which is undefined on an empty span.
    if (points.empty())
        return std::nullopt;
    // The first point's date decides for the whole run, so one that passes midnight into a new set
    // keeps the old one.
    const ZoneSet *set = setOn(sets, points.front().date);
    if (!set)
        return std::nullopt;
    // The set is copied, so the result does not depend on the lifetime of the sets.
    return RunZones{*set, timeInZones(points, set->bounds)};
}

Range range(const std::array<int, 6> &bounds, int zone)
{
    if (zone <= 0)
        return {std::nullopt, bounds[0] - 1};
    // The top zone includes its upper bound, while the others end one below the next bound: with
    // 111 and 130 as its bounds, zone 2 is 111–129.
    if (zone >= 5)
        return {bounds[4], bounds[5]};
    return {bounds[size_t(zone - 1)], bounds[size_t(zone)] - 1};
}

QString methodKey(ZoneMethod m)
{
    switch (m) {
    case ZoneMethod::HrMax:
        return QStringLiteral("hrmax");
    case ZoneMethod::HrReserve:
        return QStringLiteral("hrr");
    case ZoneMethod::Custom:
        // Leaves the switch for the return after it, so that the function has a result for every
        // value of the enum.
        break;
    }
    return QStringLiteral("custom");
}

std::optional<ZoneMethod> methodFromKey(const QString &key)
{
    // Searches through methodKey itself, so the two directions cannot drift apart. The comparison
    // is case-sensitive, and an unknown key gives no method.
    for (ZoneMethod m : {ZoneMethod::HrMax, ZoneMethod::HrReserve, ZoneMethod::Custom})
        if (methodKey(m) == key)
            return m;
    return std::nullopt;
}

QString methodName(ZoneMethod m)
{
    switch (m) {
    case ZoneMethod::HrMax:
        return zonetext::methodHrMax();
    case ZoneMethod::HrReserve:
        return zonetext::methodHrReserve();
    case ZoneMethod::Custom:
        break;
    }
    return zonetext::methodCustom();
}

QString sexKey(Sex s)
{
    return s == Sex::Female ? QStringLiteral("female") : QStringLiteral("male");
}

std::optional<Sex> sexFromKey(const QString &key)
{
    if (key == QLatin1String("male"))
        return Sex::Male;
    if (key == QLatin1String("female"))
        return Sex::Female;
    return std::nullopt;
}

QString sexName(Sex s)
{
    return s == Sex::Female ? zonetext::woman() : zonetext::man();
}

QString rangeText(const std::array<int, 6> &bounds, int zone)
{
    const Range r = range(bounds, zone);
    // Only zone 0 has no low end. Its text names the bound itself, so the 1 that range took off is
    // added back: 92 becomes 93.
    if (!r.low)
        return QString::fromUtf8(runstext::kBelow).arg(r.high + 1);
    return QStringLiteral("%1–%2").arg(*r.low).arg(r.high);
}

QString shareText(double seconds, double totalS, const QLocale &locale)
{
    // A run without any counted time would otherwise divide by zero.
    if (totalS <= 0)
        return QStringLiteral("–");
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Each share is rounded on its own, so a column need not add up to 100: three equal zones show
    // 33 % each.
    return l.toString(100.0 * seconds / totalS, 'f', 0) + QStringLiteral(" %");
}

QStringList rowHeaders()
{
    return {zonetext::zoneHeader(), zonetext::rangeHeader(), zonetext::timeHeader(), zonetext::shareHeader()};
}

QStringList row(const RunZones &z, int zone, const QLocale &locale)
{
    // The zone must be 0–5, as the index is not checked. The cells below follow the order of
    // rowHeaders.
    const double s = z.seconds[size_t(zone)];
    return {zonetext::zoneName(zone), rangeText(z.set.bounds, zone) + QLatin1Char(' ') + zonetext::bpm(),
            detailtext::clock(s), shareText(s, z.totalS(), locale)};
}

} // namespace zones
