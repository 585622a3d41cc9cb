/*
 * Loads a run with whatever the watch recorded beside its points, condenses it into averages,
 * maxima and one row per lap, and turns those into label and value texts. The vectors from
 * readRecording go as spans into watchFigures, and summary and lapRow format its result without
 * computing anything anew. A missing value travels as NaN or an empty optional, so that it is
 * never taken for a zero, and only the formatting leaves it out or writes a dash. Points and
 * extras must both rise in ID, because they are matched in one forward walk.
 */
#include "runs/watch_figures.h"

#include "runs/run_details.h"
#include "runs/runs_texts.h"
#include "runs/watch_texts.h"
#include "store/geo.h"
#include "store/track_store.h"

#include <algorithm>
#include <cmath>

RunRecording readRecording(const TrackStore &store, qint32 run)
{
    RunRecording r;
    r.laps = store.laps(run);
    if (!store.hasPointExtras(run)) {
        // Most runs: the points as they always were read, at their speed.
        r.points = store.points(run);
        // The extras stay empty here, which watchFigures takes as the sign to skip the matching
        // altogether.
        return r;
    }
    // The points and their extras in one pass.
    if (const std::optional<RunSummary> summary = store.run(run))
        r.points.reserve(size_t(summary->pointCount));
    store.forEachPointWithExtras(run, [&](const TrackPoint &p, const PointExtras *e) {
        r.points.push_back(p);
        if (e)
            r.extras.push_back(*e);
    });
    return r;
}

namespace
{

// A sum of the values a stretch has, NaN and (where asked) 0 left out.
struct Mean {
    double sum = 0;
    qint64 count = 0;
    double max = 0;
    void add(double v)
    {
        // A single NaN added to the sum would make every later mean NaN.
        if (std::isnan(v))
            return;
        // The first value is taken as it is, not compared with the initial 0: temperatures of -5
        // and -2 have the maximum -2. This relies on count being raised only afterwards.
        max = count ? std::max(max, v) : v;
        sum += v;
        ++count;
    }
    std::optional<double> mean() const
    {
        return count ? std::optional<double>(sum / double(count)) : std::nullopt;
    }
    std::optional<double> highest() const { return count ? std::optional<double>(max) : std::nullopt; }
};

// Leaves out a cadence of 0 (see WatchFigures).
double cadenceToAverage(double v)
{
    // NaN fails the comparison too, so a missing cadence also ends up as kNoValue.
    return v > 0 ? v : kNoValue;
}

} // namespace

WatchFigures watchFigures(std::span<const TrackPoint> points, std::span<const PointExtras> extras,
                          std::span<const Lap> laps)
{
    WatchFigures f;
    // Each point's extras, or nullptr: both lists rise in ID.
    std::vector<const PointExtras *> extrasOf;
    if (!extras.empty()) {
        // Parallel to the points by index and pointing into the caller's extras. Without extras it
        // stays empty, so it has to be tested before it is indexed.
        extrasOf.assign(points.size(), nullptr);
        size_t e = 0;
        for (size_t i = 0; i < points.size() && e < extras.size(); ++i) {
            // The position in the extras only moves forward, so the walk is linear, and extras
            // whose ID matches no point are passed over. With points 1, 2, 3, 4 and extras 2, 4,
            // the first waits for point 2, and point 3 moves on to the second.
            while (e < extras.size() && extras[e].id < points[i].id)
                ++e;
            if (e < extras.size() && extras[e].id == points[i].id)
                extrasOf[i] = &extras[e];
        }
        Mean cadence, cadenceAll, power, temperature;
        for (const PointExtras *x : extrasOf) {
            if (!x)
                continue;
            cadence.add(cadenceToAverage(x->cadence));
            cadenceAll.add(x->cadence);
            power.add(x->power);
            temperature.add(x->temperature);
        }
        f.avgCadence = cadence.mean();
        // Only beside an average: a run of zeros alone has no rhythm to show.
        if (f.avgCadence)
            f.maxCadence = cadenceAll.highest();
        f.avgPower = power.mean();
        f.maxPower = power.highest();
        f.avgTemperature = temperature.mean();
    }
    if (laps.empty())
        return f;

    // The points' instants once; in time order (nearly always) a lap's
    // points are found by halving, else by looking at every point.
    std::vector<qint64> instants(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        instants[i] = points[i].instantMs();
    // Equal instants still count as ordered; only a step back in time forces the slower search.
    const bool ordered = std::is_sorted(instants.begin(), instants.end());
    f.laps.reserve(laps.size());
    for (const Lap &lap : laps) {
        WatchFigures::LapRow row;
        row.lap = lap;
        if (!points.empty()) {
            size_t before = 0;
            if (ordered) {
                // The element just before the first later instant is the last one at or before the
                // lap's start. With instants 10, 20, 20, 30 and a start of 20, that is index 2;
                // with a start of 5 nothing precedes it and index 0 is used.
                const auto after = std::upper_bound(instants.begin(), instants.end(), lap.startMs);
                before = after == instants.begin() ? 0 : size_t(after - instants.begin()) - 1;
            } else {
                bool found = false;
                for (size_t i = 0; i < points.size(); ++i) {
                    // Among equal instants the later index wins, as in the search by halving. The
                    // found flag is needed because index 0, the fallback, may itself lie after the
                    // start and must not compete.
                    if (instants[i] <= lap.startMs && (!found || instants[i] >= instants[before])) {
                        before = i;
                        found = true;
                    }
                }
            }
            row.utcOffsetS = points[before].utcOffsetS;
        }
        // A negative duration is raised to 0, so the end never precedes the start. The second
        // search below begins where the first ended and depends on that.
        const qint64 from = lap.startMs, to = lap.startMs + std::max<qint64>(lap.durationMs, 0);
        Mean hr, cadence, power;
        geo::Route route;
        // Adds one point to all the lap's sums. Both branches call it in rising index, so the
        // route joins the points in their recorded order.
        const auto take = [&](size_t i) {
            ++row.pointCount;
            if (points[i].hr > 0)
                hr.add(double(points[i].hr));
            if (!extrasOf.empty() && extrasOf[i]) {
                cadence.add(cadenceToAverage(extrasOf[i]->cadence));
                power.add(extrasOf[i]->power);
            }
            route.add(points[i].lat, points[i].lon);
        };
        if (ordered) {
            const auto begin = std::lower_bound(instants.begin(), instants.end(), from);
            // The end is exclusive: of laps 0–60000 and 60000–120000, a point at 60000 belongs to
            // the second only.
            const auto end = std::lower_bound(begin, instants.end(), to);
            for (auto it = begin; it != end; ++it)
                take(size_t(it - instants.begin()));
        } else {
            for (size_t i = 0; i < points.size(); ++i)
                if (instants[i] >= from && instants[i] < to)
                    take(i);
        }
        // A distance from the watch wins even when it is 0. A single point has no route, so it
        // leaves the distance empty instead of 0.
        if (!std::isnan(lap.distanceM))
            row.distanceKm = lap.distanceM / 1000.0;
        else if (row.pointCount > 1)
            row.distanceKm = route.km();
        // Guards the division: 330000 ms over 1.1 km give 300 s per km, while a lap without length
        // or time has no pace.
        if (row.distanceKm && *row.distanceKm > 0 && lap.durationMs > 0)
            row.paceSPerKm = double(lap.durationMs) / 1000.0 / *row.distanceKm;
        row.avgHr = hr.mean();
        row.avgCadence = cadence.mean();
        row.avgPower = power.mean();
        f.laps.push_back(row);
    }
    return f;
}

QDateTime WatchFigures::LapRow::localStart() const
{
    // On stampMs' scale: Julian days in milliseconds.
    constexpr qint64 kDayMs = 86400000;
    const qint64 local = lap.startMs + qint64(utcOffsetS) * 1000;
    // Rounds down, where plain division would round towards zero. For -1 ms the day is -1 and the
    // time of day 86399999; plain division would give day 0 and a negative time.
    const qint64 day = local >= 0 ? local / kDayMs : (local - kDayMs + 1) / kDayMs;
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(local - day * kDayMs)));
}

namespace watchtext
{

namespace
{

const QString kNone = QStringLiteral("–");

QString whole(const QLocale &locale, double v)
{
    // The options are set on a copy, so the caller's locale keeps its group separators.
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'f', 0);
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

std::vector<std::pair<QString, QString>> summary(const WatchFigures &f, Sport sport, const QLocale &locale)
{
    std::vector<std::pair<QString, QString>> out;
    // The cadence units carry no leading space, unlike the watt and degree units, so it is added
    // here.
    const QString perMin =
        QLatin1Char(' ') + text(sport == Sport::Cycling ? runstext::kRevsPerMin : runstext::kStepsPerMin);
    // watchFigures sets the highest cadence only beside an average, so the two lines appear
    // together or not at all.
    if (f.avgCadence && f.maxCadence) {
        out.emplace_back(text(runstext::kAvgCadence), whole(locale, *f.avgCadence) + perMin);
        out.emplace_back(text(runstext::kMaxCadence), whole(locale, *f.maxCadence) + perMin);
    }
    if (f.avgPower && f.maxPower) {
        out.emplace_back(text(runstext::kAvgPower), whole(locale, *f.avgPower) + text(runstext::kUnitW));
        out.emplace_back(text(runstext::kMaxPower), whole(locale, *f.maxPower) + text(runstext::kUnitW));
    }
    if (f.avgTemperature) {
        QLocale l = locale;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        out.emplace_back(text(runstext::kAvgTemperature),
                         l.toString(*f.avgTemperature, 'f', 1) + text(runstext::kUnitCelsius));
    }
    return out;
}

QString lapsCaption()
{
    return text(runstext::kLapsCaption);
}

QStringList lapHeaders()
{
    // The order must match the cells of lapRow, which are paired with these headers by position
    // alone.
    return {text(runstext::kLap),  text(runstext::kSplitLength), text(runstext::kTime),
            text(runstext::kPace), text(runstext::kHeartRate),   text(runstext::kCadence),
            text(runstext::kPower)};
}

QStringList lapRow(qsizetype index, const WatchFigures::LapRow &row, const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto number = [&](const std::optional<double> &v) { return v ? whole(locale, *v) : kNone; };
    // The index counts from 0, the laps shown from 1. The duration is turned from milliseconds
    // into the seconds that clock is given.
    return {QString::number(index + 1),
            row.distanceKm ? l.toString(*row.distanceKm, 'f', 2) + text(runstext::kUnitKm) : kNone,
            detailtext::clock(double(row.lap.durationMs) / 1000.0),
            detailtext::pace(row.paceSPerKm),
            number(row.avgHr),
            number(row.avgCadence),
            number(row.avgPower)};
}

} // namespace watchtext
