/*
 * Works out training load, the daily curves built on it, and race predictions. trimp does the
 * measuring for both runLoad, which takes a run's ready-made times, and loadOfPoints, which
 * derives them from points. days adds the loads up by date and smooths them into fitness and
 * fatigue. Apart from that, predict compares bests by vdot and projects the strongest one with
 * riegelS and vdotTimeS.
 */
#include "runs/form.h"

#include "runs/form_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace form
{

namespace
{

// The factor and the exponent of the weight a * exp(b * x) that makes hard minutes count for more
// than easy ones.
struct Constants {
    double a;
    double b;
};

Constants constantsOf(Sex sex)
{
    return sex == Sex::Female ? Constants{0.86, 1.67} : Constants{0.64, 1.92};
}

} // namespace

std::optional<double> trimp(const zones::ReadingTimes &times, const ZoneSet &set)
{
    // A maximal rate at or below the resting one would leave a reserve of zero or less to divide
    // by.
    if (times.empty() || !set.maxBpm || !set.restBpm || *set.maxBpm <= *set.restBpm)
        return std::nullopt;
    const Constants c = constantsOf(set.sex);
    const double rest = *set.restBpm, reserve = double(*set.maxBpm - *set.restBpm);
    double load = 0;
    for (const auto &[bpm, ms] : times) {
        // Share of the heart-rate reserve in use: readings below rest count as 0, those above the
        // maximum as 1.
        const double x = std::clamp((double(bpm) - rest) / reserve, 0.0, 1.0);
        // Milliseconds become minutes. For a man with rest 60 and maximum 190, an hour at 125 has
        // x = 0.5 and adds 60 * 0.5 * 0.64 * exp(0.96), about 50.1.
        load += double(ms) / 60000.0 * x * c.a * std::exp(c.b * x);
    }
    return load;
}

RunLoad runLoad(const training::RunFigures &run, const std::vector<ZoneSet> &sets)
{
    RunLoad out;
    // The set is kept even when trimp gives none, so a set without both rates can still be told
    // from no set.
    if (const ZoneSet *set = zones::setOn(sets, run.date)) {
        out.set = *set;
        out.trimp = trimp(run.loadMs, *set);
    }
    return out;
}

PointsLoad loadOfPoints(std::span<const TrackPoint> points, const std::vector<ZoneSet> &sets)
{
    PointsLoad l;
    const zones::ReadingTimes times = zones::loadTimeByReading(points);
    l.hasHeartRate = !times.empty();
    // The first point's day decides the set for the whole run; the empty check has to come before
    // front().
    if (const ZoneSet *set = points.empty() ? nullptr : zones::setOn(sets, points.front().date)) {
        l.set = *set;
        l.trimp = trimp(times, *set);
    }
    return l;
}

QString loadLabel()
{
    return QString::fromUtf8(formtext::kLoad) + QStringLiteral(" (TRIMP)");
}

QString loadText(const PointsLoad &l, const QLocale &locale)
{
    // A load exists only if the set had both rates, so the set and its rates can be dereferenced
    // here.
    if (l.trimp)
        return QString::fromUtf8(formtext::kRunLoad)
            .arg(locale.toString(*l.trimp, 'f', 1))
            .arg(*l.set->maxBpm)
            .arg(*l.set->restBpm)
            .arg(zones::sexName(l.set->sex));
    return QString::fromUtf8(l.hasHeartRate ? formtext::kNoLoadWithoutSet : formtext::kNoLoadWithoutHr);
}

// One decimal in the locale's signs. A decade is some 15,000 numbers, which
// QLocale::toString would make the larger part of the command's time.
QString oneDecimal(double v, const QLocale &locale)
{
    // Never "-0,0": a tiny negative form reads as a loss that is not there.
    double r = std::round(v * 10.0) / 10.0;
    // Negative zero equals 0.0, so this assignment drops its sign: -0.04 rounds to -0.0 and prints
    // as "0.0".
    if (r == 0.0)
        r = 0.0;
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, "%.1f", r);
    QString out = QString::fromLatin1(buf, n);
    out.replace(QLatin1Char('.'), locale.decimalPoint());
    // With zero settled above, a negative r always prints a leading '-', the one character
    // replaced.
    if (r < 0)
        out.replace(0, 1, locale.negativeSign());
    return out;
}

std::vector<Day> days(const std::vector<training::RunFigures> &runs, const std::vector<ZoneSet> &sets,
                      const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        return {};
    // Both start from 0 on the day before the first load, so the days
    // before it, however many, add nothing; from it on every day decays
    // them, with or without a run.
    std::vector<std::optional<double>> loads(runs.size());
    QDate first = from;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].date > to)
            continue;
        loads[i] = runLoad(runs[i], sets).trimp;
        // Only a run with a load moves the start back; one without would just add days of zeros.
        if (loads[i] && runs[i].date < first)
            first = runs[i].date;
    }
    std::vector<Day> all(size_t(first.daysTo(to) + 1));
    for (size_t i = 0; i < runs.size(); ++i) {
        const qint64 at = first.daysTo(runs[i].date);
        // Runs before the first day carry no load and those after the last have no slot, so
        // neither may index the list.
        if (at < 0 || runs[i].date > to)
            continue;
        Day &d = all[size_t(at)];
        ++d.runs;
        d.runNumbers.push_back(runs[i].run);
        if (loads[i])
            d.load += *loads[i];
        else
            ++d.runsWithoutLoad;
    }
    // The share of the gap to the day's load closed in one day: about 0.0235 for fitness and
    // 0.1331 for fatigue.
    const double fitnessStep = 1.0 - std::exp(-1.0 / kFitnessDays);
    const double fatigueStep = 1.0 - std::exp(-1.0 / kFatigueDays);
    double fitness = 0, fatigue = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        Day &d = all[i];
        d.date = first.addDays(qint64(i));
        // Must be set before the two updates below, as it uses the previous day's values. A first
        // load of 100 gives fitness 2.35 and fatigue 13.31, hence a form of about -10.96 the next
        // day.
        d.form = fitness - fatigue;
        fitness += (d.load - fitness) * fitnessStep;
        fatigue += (d.load - fatigue) * fatigueStep;
        d.fitness = fitness;
        d.fatigue = fatigue;
        std::sort(d.runNumbers.begin(), d.runNumbers.end());
    }
    // The days before the asked range were needed only to build up the values; first is never
    // later than from, so the count is not negative.
    all.erase(all.begin(), all.begin() + first.daysTo(from));
    return all;
}

double vdot(double meters, double seconds)
{
    // The formula works in minutes and metres per minute, and seconds must be above 0. For 5 km in
    // 1200 s, v is 250, vo2 about 47.46 and share about 0.953, which gives a VDOT near 49.8.
    const double t = seconds / 60.0;
    const double v = meters / t;
    const double vo2 = -4.60 + 0.182258 * v + 0.000104 * v * v;
    const double share = 0.8 + 0.1894393 * std::exp(-0.012778 * t) + 0.2989558 * std::exp(-0.1932605 * t);
    return vo2 / share;
}

double riegelS(double t1, double d1, double d2)
{
    // Doubling the distance multiplies the time by 2^1.06, about 2.085: 1200 s over 5 km becomes
    // some 2502 s over 10 km.
    return t1 * std::pow(d2 / d1, 1.06);
}

double vdotTimeS(double v, double meters)
{
    // The VDOT of a race falls as its time grows (over the times a body
    // can run a race in), so the time is found by halving: from a pace of
    // 1 min/km to one of 1 hour/km.
    double fast = meters / 1000.0 * 60.0, slow = meters / 1000.0 * 3600.0;
    // For 10 km the range 600..36000 s shrinks below a microsecond in about 36 halvings; 100 is
    // just a cap.
    for (int i = 0; i < 100 && slow - fast > 1e-6; ++i) {
        // A VDOT above v means mid is too fast a time, so it becomes the new fast end. A v outside
        // the range ends at the nearer limit.
        const double mid = (fast + slow) / 2;
        (vdot(meters, mid) > v ? fast : slow) = mid;
    }
    return (fast + slow) / 2;
}

std::optional<Prediction> predict(const std::vector<training::RunFigures> &runs, const QDate &on)
{
    // The day asked for counts as one of the 365, so the window opens 364 days before it.
    const QDate first = on.addDays(-(kPredictionDays - 1));
    std::optional<Prediction> best;
    for (const training::RunFigures &r : runs) {
        if (r.date < first || r.date > on)
            continue;
        for (double km : kRaceKm) {
            // kBestKm must hold each race distance as exactly the same number, because the
            // position found is used directly as the index into bests.
            const auto at = std::find(training::kBestKm.begin(), training::kBestKm.end(), km);
            const std::optional<training::Best> &b = r.bests[size_t(at - training::kBestKm.begin())];
            if (!b || b->timeS <= 0)
                continue;
            const double v = vdot(km * 1000.0, b->timeS);
            // The strict comparison keeps the earlier entry on a tie, in the order of runs and
            // then of distances.
            if (!best || v > best->vdot) {
                best.emplace();
                best->distanceKm = km;
                best->timeS = b->timeS;
                best->run = r.run;
                best->date = r.date;
                best->vdot = v;
            }
        }
    }
    if (!best)
        return best;
    for (size_t i = 0; i < kRaceKm.size(); ++i) {
        Prediction::Race &race = best->races[i];
        race.distanceKm = kRaceKm[i];
        // Over the best's own distance the ratio is 1, so Riegel gives back the time itself.
        race.riegelS = riegelS(best->timeS, best->distanceKm, kRaceKm[i]);
        race.vdotS = vdotTimeS(best->vdot, kRaceKm[i] * 1000.0);
    }
    return best;
}

} // namespace form
