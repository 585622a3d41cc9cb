#include "runs/form.h"

#include "runs/form_texts.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace form
{

namespace
{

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
    if (times.empty() || !set.maxBpm || !set.restBpm || *set.maxBpm <= *set.restBpm)
        return std::nullopt;
    const Constants c = constantsOf(set.sex);
    const double rest = *set.restBpm, reserve = double(*set.maxBpm - *set.restBpm);
    double load = 0;
    for (const auto &[bpm, ms] : times) {
        const double x = std::clamp((double(bpm) - rest) / reserve, 0.0, 1.0);
        load += double(ms) / 60000.0 * x * c.a * std::exp(c.b * x);
    }
    return load;
}

RunLoad runLoad(const training::RunFigures &run, const std::vector<ZoneSet> &sets)
{
    RunLoad out;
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
    if (l.trimp)
        return QString::fromUtf8(formtext::kRunLoad)
            .arg(locale.toString(*l.trimp, 'f', 1))
            .arg(*l.set->maxBpm)
            .arg(*l.set->restBpm)
            .arg(zones::sexName(l.set->sex));
    return QString::fromUtf8(l.hasHeartRate ? formtext::kNoLoadWithoutSet : formtext::kNoLoadWithoutHr);
}

std::vector<Day> days(const std::vector<training::RunFigures> &runs, const std::vector<ZoneSet> &sets,
                      const QDate &from, const QDate &to)
{
    std::vector<Day> out;
    if (!from.isValid() || !to.isValid() || from > to)
        return out;
    struct Sum {
        double load = 0;
        int runs = 0;
        int withoutLoad = 0;
        std::vector<qint32> numbers;
    };
    std::map<QDate, Sum> byDay;
    for (const training::RunFigures &r : runs) {
        if (r.date > to)
            continue;
        Sum &s = byDay[r.date];
        ++s.runs;
        s.numbers.push_back(r.run);
        if (const std::optional<double> load = runLoad(r, sets).trimp)
            s.load += *load;
        else
            ++s.withoutLoad;
    }
    // Both start from 0 on the day before the first load, so the days
    // before it, however many, add nothing; from it on every day decays
    // them, with or without a run.
    const auto firstLoad = std::find_if(byDay.begin(), byDay.end(),
                                        [](const auto &d) { return d.second.runs > d.second.withoutLoad; });
    const double fitnessStep = 1.0 - std::exp(-1.0 / kFitnessDays);
    const double fatigueStep = 1.0 - std::exp(-1.0 / kFatigueDays);
    double fitness = 0, fatigue = 0;
    QDate day = firstLoad == byDay.end() ? from : std::min(from, firstLoad->first);
    out.reserve(size_t(day.daysTo(to) + 1));
    for (; day <= to; day = day.addDays(1)) {
        Day d;
        d.date = day;
        d.form = fitness - fatigue;
        if (const auto it = byDay.find(day); it != byDay.end()) {
            d.load = it->second.load;
            d.runs = it->second.runs;
            d.runsWithoutLoad = it->second.withoutLoad;
            d.runNumbers = it->second.numbers;
            std::sort(d.runNumbers.begin(), d.runNumbers.end());
        }
        fitness += (d.load - fitness) * fitnessStep;
        fatigue += (d.load - fatigue) * fatigueStep;
        d.fitness = fitness;
        d.fatigue = fatigue;
        if (day >= from)
            out.push_back(d);
    }
    return out;
}

double vdot(double meters, double seconds)
{
    const double t = seconds / 60.0;
    const double v = meters / t;
    const double vo2 = -4.60 + 0.182258 * v + 0.000104 * v * v;
    const double share = 0.8 + 0.1894393 * std::exp(-0.012778 * t) + 0.2989558 * std::exp(-0.1932605 * t);
    return vo2 / share;
}

double riegelS(double t1, double d1, double d2)
{
    return t1 * std::pow(d2 / d1, 1.06);
}

double vdotTimeS(double v, double meters)
{
    // The VDOT of a race falls as its time grows (over the times a body
    // can run a race in), so the time is found by halving: from a pace of
    // 1 min/km to one of 1 hour/km.
    double fast = meters / 1000.0 * 60.0, slow = meters / 1000.0 * 3600.0;
    for (int i = 0; i < 100 && slow - fast > 1e-6; ++i) {
        const double mid = (fast + slow) / 2;
        (vdot(meters, mid) > v ? fast : slow) = mid;
    }
    return (fast + slow) / 2;
}

std::optional<Prediction> predict(const std::vector<training::RunFigures> &runs, const QDate &on)
{
    const QDate first = on.addDays(-(kPredictionDays - 1));
    std::optional<Prediction> best;
    for (const training::RunFigures &r : runs) {
        if (r.date < first || r.date > on)
            continue;
        for (double km : kRaceKm) {
            const auto at = std::find(training::kBestKm.begin(), training::kBestKm.end(), km);
            const std::optional<training::Best> &b = r.bests[size_t(at - training::kBestKm.begin())];
            if (!b || b->timeS <= 0)
                continue;
            const double v = vdot(km * 1000.0, b->timeS);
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
        race.riegelS = riegelS(best->timeS, best->distanceKm, kRaceKm[i]);
        race.vdotS = vdotTimeS(best->vdot, kRaceKm[i] * 1000.0);
    }
    return best;
}

} // namespace form
