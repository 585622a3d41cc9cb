#include "runs/training.h"

#include "runs/run_details.h"
#include "runs/run_summary_text.h"
#include "runs/training_texts.h"
#include "runs/zones.h"
#include "runs/zones_texts.h"
#include "store/geo.h"
#include "store/track_store.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

namespace training
{

namespace
{

// Raised whenever what runFigures() computes changes (the climb method, a
// new best distance, the fastest leg by the sport), so that figures kept by
// an older version are recomputed instead of mixed with new ones. Version 6
// kept where each best starts along the route; 7 also the time by reading
// that makes a run's load.
constexpr quint32 kFiguresVersion = 7;
// The fixed part (version, number of bests, sport, ...); then a count and
// that many (bpm, ms) pairs of the moving time by heart-rate reading, and
// the same of the time that makes the load.
constexpr int kFiguresBytes = 4 + 4 + 4 + 8 + 8 + 4 * 8 + int(kBestKm.size()) * 3 * 8 + 8 + 4;
// A reading is 1–255 bpm, and a run spends less than 49 days at one.
constexpr int kReadingBytes = 1 + 4;

// The distance covered at each point, in km from the first, and its time in
// seconds from the first, leg by leg as the details measure them; and the
// points that end a leg no body of the sport could have covered (see
// impossibleLeg).
struct Profile {
    std::vector<double> km;
    std::vector<double> s;
    std::vector<size_t> cuts;
};

// A leg faster than the sport allows, or one that covers ground while its
// time does not advance: a jump of the position.
bool impossibleLeg(double km, double seconds, double limitMs)
{
    return km > 0 && (seconds <= 0 || km * 1000.0 > limitMs * seconds);
}

Profile profileOf(std::span<const TrackPoint> points, Sport sport)
{
    const double limitMs = speedLimitMs(sport);
    Profile p;
    if (points.empty())
        return p;
    p.km.resize(points.size());
    p.s.resize(points.size());
    // The great circle of the details, by the formula that is cheap enough
    // for every point of every run (see QuickRoute).
    geo::QuickRoute route;
    route.add(points.front().lat, points.front().lon);
    qint64 prevMs = points.front().instantMs();
    qint64 elapsedMs = 0;
    double km = 0;
    p.km[0] = 0;
    p.s[0] = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        km += route.add(points[i].lat, points[i].lon);
        p.km[i] = km;
        // A leg whose time does not advance takes none, so no stretch that
        // spans it lasts less than nothing; if it covers ground it is a jump.
        const qint64 ms = points[i].instantMs();
        const qint64 dt = ms - prevMs;
        elapsedMs += std::max<qint64>(0, dt);
        prevMs = ms;
        p.s[i] = double(elapsedMs) / 1000.0;
        if (impossibleLeg(p.km[i] - p.km[i - 1], double(dt) / 1000.0, limitMs))
            p.cuts.push_back(i);
    }
    return p;
}

// Legs summed in floating point make an exact kilometre a hair short of
// one; a micrometre is far below what a GPS fix resolves.
constexpr double kDistanceSlackKm = 1e-9;
// Of stretches equally fast to a microsecond, the earliest counts, so that
// the rounding of sums does not pick among equal ones.
constexpr double kTimeSlackS = 1e-6;

// The fastest stretch over `km` within the points [begin, n), into `best`
// when faster than it.
void bestWithin(const Profile &p, double km, size_t begin, size_t n, std::optional<Best> &best)
{
    size_t j = begin + 1;
    for (size_t i = begin; i < n; ++i) {
        const double target = p.km[i] + km - kDistanceSlackKm;
        j = std::max(j, i + 1);
        while (j < n && p.km[j] < target)
            ++j;
        if (j >= n)
            break; // the distance covered only grows: no later start gets there
        // p.km[j - 1] < target <= p.km[j], so the leg has a length.
        const double f = (target - p.km[j - 1]) / (p.km[j] - p.km[j - 1]);
        const double endS = p.s[j - 1] + f * (p.s[j] - p.s[j - 1]);
        const double time = endS - p.s[i];
        if (!best || time < best->timeS - kTimeSlackS)
            best = Best{time, p.s[i], p.km[i]};
    }
}

// A stretch never runs across an impossible leg: a position jumping 5 km
// and back would otherwise be the fastest kilometre of a lifetime. The
// parts between such legs are measured each on their own, in order, so
// that of equal times the earliest still counts.
std::optional<Best> bestOver(const Profile &p, double km)
{
    std::optional<Best> best;
    size_t begin = 0;
    for (size_t cut : p.cuts) {
        bestWithin(p, km, begin, cut, best);
        begin = cut;
    }
    bestWithin(p, km, begin, p.km.size(), best);
    return best;
}

QLocale plain(const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

const QString kNone = QStringLiteral("–");

void putU64(char *&out, quint64 v)
{
    qToLittleEndian(v, out);
    out += 8;
}

void putF64(char *&out, double d)
{
    quint64 v;
    std::memcpy(&v, &d, 8);
    putU64(out, v);
}

quint64 getU64(const char *&in)
{
    const quint64 v = qFromLittleEndian<quint64>(in);
    in += 8;
    return v;
}

double getF64(const char *&in)
{
    const quint64 v = getU64(in);
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

} // namespace

quint32 figuresVersion()
{
    return kFiguresVersion;
}

std::optional<Best> bestOver(std::span<const TrackPoint> points, double km, Sport sport)
{
    return bestOver(profileOf(points, sport), km);
}

std::array<std::optional<Best>, kBestKm.size()> runBests(std::span<const TrackPoint> points, Sport sport,
                                                         qint64 *impossibleLegs)
{
    std::array<std::optional<Best>, kBestKm.size()> out;
    const Profile profile = profileOf(points, sport);
    for (size_t b = 0; b < kBestKm.size(); ++b)
        out[b] = bestOver(profile, kBestKm[b]);
    if (impossibleLegs)
        *impossibleLegs = qint64(profile.cuts.size());
    return out;
}

RunFigures runFigures(std::span<const TrackPoint> points, Sport sport)
{
    RunFigures f;
    f.sport = sport;
    if (points.empty())
        return f;
    const RunDetails d(points);
    f.run = d.run;
    f.date = d.date;
    f.pointCount = qint64(points.size());
    f.distanceKm = d.distanceKm;
    f.elapsedS = d.elapsedS;
    f.movingS = d.movingS;
    f.gainM = d.gainM;
    f.bests = runBests(points, sport, &f.impossibleLegs);
    f.readingMs = zones::movingTimeByReading(points);
    f.loadMs = zones::loadTimeByReading(points);
    return f;
}

QByteArray pack(const RunFigures &f)
{
    QByteArray out(kFiguresBytes + 4 + qsizetype(f.readingMs.size() + f.loadMs.size()) * kReadingBytes,
                   Qt::Uninitialized);
    char *p = out.data();
    qToLittleEndian(kFiguresVersion, p);
    qToLittleEndian(quint32(kBestKm.size()), p + 4);
    qToLittleEndian(quint32(f.sport), p + 8);
    p += 12;
    putU64(p, quint64(f.pointCount));
    putU64(p, quint64(f.date.toJulianDay()));
    putF64(p, f.distanceKm);
    putF64(p, f.elapsedS);
    putF64(p, f.movingS);
    putF64(p, f.gainM);
    for (const std::optional<Best> &b : f.bests) {
        putF64(p, b ? b->timeS : std::numeric_limits<double>::quiet_NaN());
        putF64(p, b ? b->startS : 0.0);
        putF64(p, b ? b->startKm : 0.0);
    }
    putU64(p, quint64(f.impossibleLegs));
    for (const zones::ReadingTimes *times : {&f.readingMs, &f.loadMs}) {
        qToLittleEndian(quint32(times->size()), p);
        p += 4;
        for (const auto &[bpm, ms] : *times) {
            *p++ = char(quint8(std::clamp(bpm, 1, 255)));
            qToLittleEndian(quint32(std::clamp(ms, qint64(0), qint64(UINT32_MAX))), p);
            p += 4;
        }
    }
    return out;
}

std::optional<RunFigures> unpack(QByteArrayView bytes, const RunSummary &summary)
{
    if (bytes.size() < kFiguresBytes)
        return std::nullopt;
    const char *p = bytes.data();
    if (qFromLittleEndian<quint32>(p) != kFiguresVersion ||
        qFromLittleEndian<quint32>(p + 4) != kBestKm.size())
        return std::nullopt;
    // Measured under another sport's limit: its bests may cross legs this
    // sport cannot cover, or miss ones it can.
    if (qFromLittleEndian<quint32>(p + 8) != quint32(summary.sport))
        return std::nullopt;
    p += 12;
    RunFigures f;
    f.run = summary.run;
    f.sport = summary.sport;
    f.pointCount = qint64(getU64(p));
    f.date = QDate::fromJulianDay(qint64(getU64(p)));
    // Points added by a program that does not keep the figures leave them
    // behind the summary.
    if (f.pointCount != summary.pointCount || f.date != summary.date)
        return std::nullopt;
    f.distanceKm = getF64(p);
    f.elapsedS = getF64(p);
    f.movingS = getF64(p);
    f.gainM = getF64(p);
    for (std::optional<Best> &b : f.bests) {
        const double time = getF64(p);
        const double start = getF64(p);
        const double startKm = getF64(p);
        if (!std::isnan(time))
            b = Best{time, start, startKm};
    }
    f.impossibleLegs = qint64(getU64(p));
    const char *end = bytes.data() + bytes.size();
    for (zones::ReadingTimes *times : {&f.readingMs, &f.loadMs}) {
        if (end - p < 4)
            return std::nullopt;
        const quint32 readings = qFromLittleEndian<quint32>(p);
        p += 4;
        if (quint64(end - p) < quint64(readings) * kReadingBytes)
            return std::nullopt;
        times->reserve(readings);
        for (quint32 i = 0; i < readings; ++i) {
            const qint32 bpm = quint8(*p++);
            times->emplace_back(bpm, qint64(qFromLittleEndian<quint32>(p)));
            p += 4;
        }
    }
    if (p != end)
        return std::nullopt;
    return f;
}

void keepFigures(TrackStore &store)
{
    store.setFiguresMaker(
        [](std::span<const TrackPoint> points, Sport sport) { return pack(runFigures(points, sport)); });
}

namespace
{

std::vector<RunFigures> figuresOfAll(const TrackStore &store, std::vector<size_t> &missing)
{
    std::vector<RunFigures> out;
    out.reserve(size_t(std::max<qint64>(0, store.runCount())));
    // The missing ones are measured once the file is read to its end.
    store.forEachRunWithFigures([&](const RunSummary &summary, QByteArrayView figures) {
        std::optional<RunFigures> f = unpack(figures, summary);
        if (!f) {
            missing.push_back(out.size());
            f = RunFigures{};
            f->run = summary.run;
            f->sport = summary.sport;
        }
        out.push_back(std::move(*f));
    });
    for (size_t i : missing)
        out[i] = runFigures(store.points(out[i].run), out[i].sport);
    return out;
}

} // namespace

std::vector<RunFigures> allRunFigures(const TrackStore &store,
                                      std::vector<std::pair<qint32, QByteArray>> *measured)
{
    std::vector<size_t> missing;
    std::vector<RunFigures> out = figuresOfAll(store, missing);
    if (measured)
        for (size_t i : missing)
            if (out[i].pointCount > 0)
                measured->emplace_back(out[i].run, pack(out[i]));
    return out;
}

std::vector<RunFigures> ofSport(std::vector<RunFigures> runs, std::optional<Sport> sport)
{
    if (sport)
        std::erase_if(runs, [&](const RunFigures &f) { return f.sport != *sport; });
    return runs;
}

std::vector<RunFigures> allRunFiguresKeepingNew(TrackStore &store)
{
    std::vector<std::pair<qint32, QByteArray>> keep;
    std::vector<RunFigures> out = allRunFigures(store, &keep);
    store.keepFigures(keep);
    return out;
}

QDate periodStart(const QDate &date, Grouping by)
{
    switch (by) {
    case Grouping::Week:
        return date.addDays(1 - date.dayOfWeek());
    case Grouping::Month:
        return QDate(date.year(), date.month(), 1);
    case Grouping::Year:
        return QDate(date.year(), 1, 1);
    }
    return date;
}

QString weekDays(const QDate &monday)
{
    const QDate sunday = monday.addDays(6);
    const auto day = [](const QDate &d) { return QStringLiteral("%1.").arg(d.day()); };
    const auto dayMonth = [](const QDate &d) {
        return QStringLiteral("%1. %2.").arg(d.day()).arg(d.month());
    };
    const QString year = QString::number(sunday.year());
    // The part the two ends share is written once, at the end.
    if (monday.year() != sunday.year())
        return dayMonth(monday) + QLatin1Char(' ') + QString::number(monday.year()) + QStringLiteral("–") +
               dayMonth(sunday) + QLatin1Char(' ') + year;
    if (monday.month() != sunday.month())
        return dayMonth(monday) + QStringLiteral("–") + dayMonth(sunday) + QLatin1Char(' ') + year;
    return day(monday) + QStringLiteral("–") + dayMonth(sunday) + QLatin1Char(' ') + year;
}

QString periodLabel(const QDate &start, Grouping by)
{
    switch (by) {
    case Grouping::Week:
        return QString::fromUtf8(trainingtext::kWeekPeriod).arg(periodKey(start, by), weekDays(start));
    case Grouping::Month:
        return QString::fromUtf8(trainingtext::kMonthNames[start.month() - 1]) + QLatin1Char(' ') +
               QString::number(start.year());
    case Grouping::Year:
        return QString::number(start.year());
    }
    return {};
}

QString periodKey(const QDate &date, Grouping by)
{
    // Written out by hand: a long history has hundreds of weeks, and
    // QString::arg costs more than the whole sum of a period.
    char text[16];
    int n = 0;
    switch (by) {
    case Grouping::Week: {
        int year = 0;
        const int week = date.weekNumber(&year);
        n = std::snprintf(text, sizeof text, "%04d-W%02d", year, week);
        break;
    }
    case Grouping::Month:
        n = std::snprintf(text, sizeof text, "%04d-%02d", date.year(), date.month());
        break;
    case Grouping::Year:
        n = std::snprintf(text, sizeof text, "%04d", date.year());
        break;
    }
    return QString::fromLatin1(text, std::clamp(n, 0, int(sizeof text) - 1));
}

std::vector<PeriodTotals> totals(const std::vector<RunFigures> &runs, Grouping by,
                                 const std::vector<ZoneSet> &zoneSets)
{
    std::map<qint64, PeriodTotals> periods; // by the Julian day of the start
    for (const RunFigures &r : runs) {
        if (!r.date.isValid())
            continue;
        const QDate start = periodStart(r.date, by);
        PeriodTotals &t = periods[start.toJulianDay()];
        if (t.runs == 0) {
            t.start = start;
            t.period = periodKey(r.date, by);
        }
        ++t.runs;
        t.distanceKm += r.distanceKm;
        t.elapsedS += r.elapsedS;
        t.movingS += r.movingS;
        t.gainM += r.gainM;
        t.longestKm = std::max(t.longestKm, r.distanceKm);
        if (r.impossibleLegs > 0)
            t.impossibleLegRuns.push_back(r.run);
        if (const ZoneSet *set = zones::setOn(zoneSets, r.date)) {
            t.zonesHeld = true;
            const auto inZones = zones::timeInZones(r.readingMs, set->bounds);
            for (size_t z = 0; z < inZones.size(); ++z)
                t.zonesS[z] += inZones[z];
        }
    }
    std::vector<PeriodTotals> out;
    out.reserve(periods.size());
    for (auto &[day, t] : periods) {
        if (t.distanceKm > 0)
            t.paceSPerKm = t.movingS / t.distanceKm;
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<ChartBar> chartBars(const std::vector<PeriodTotals> &totals, Grouping by, const QDate &today)
{
    std::map<qint64, double> km;
    for (const PeriodTotals &t : totals)
        km[t.start.toJulianDay()] = t.distanceKm;
    const QDate current = periodStart(today, by);
    std::vector<QDate> starts;
    switch (by) {
    case Grouping::Week:
        for (int i = 51; i >= 0; --i)
            starts.push_back(current.addDays(-7 * i));
        break;
    case Grouping::Month:
        for (int i = 23; i >= 0; --i)
            starts.push_back(current.addMonths(-i));
        break;
    case Grouping::Year: {
        int first = current.year(), last = current.year();
        if (!totals.empty()) {
            first = std::min(first, totals.front().start.year());
            last = std::max(last, totals.back().start.year());
        }
        for (int y = first; y <= last; ++y)
            starts.emplace_back(y, 1, 1);
        break;
    }
    }
    std::vector<ChartBar> out;
    out.reserve(starts.size());
    for (const QDate &s : starts) {
        const auto it = km.find(s.toJulianDay());
        out.push_back({periodKey(s, by), s, it == km.end() ? 0.0 : it->second, s == current});
    }
    return out;
}

QString barToolTip(const ChartBar &bar, Grouping by, const QLocale &locale)
{
    QString text = QString::fromUtf8(trainingtext::kBarToolTip)
                       .arg(periodLabel(bar.start, by), plain(locale).toString(bar.distanceKm, 'f', 2));
    if (bar.current)
        text += QString::fromUtf8(trainingtext::kBarRunning);
    return text;
}

QString currentPeriodNote(Grouping by, const QDate &today)
{
    const QString period =
        by == Grouping::Week ? weekDays(periodStart(today, by)) : periodLabel(periodStart(today, by), by);
    switch (by) {
    case Grouping::Week:
        return QString::fromUtf8(trainingtext::kCurrentWeekNote).arg(period);
    case Grouping::Month:
        return QString::fromUtf8(trainingtext::kCurrentMonthNote).arg(period);
    case Grouping::Year:
        return QString::fromUtf8(trainingtext::kCurrentYearNote).arg(period);
    }
    return {};
}

std::vector<PersonalBest> personalBests(const std::vector<RunFigures> &runs)
{
    std::vector<PersonalBest> out;
    for (size_t b = 0; b < kBestKm.size(); ++b) {
        PersonalBest pb;
        pb.distanceKm = kBestKm[b];
        for (const RunFigures &r : runs) {
            const std::optional<Best> &best = r.bests[b];
            if (best && (!pb.timeS || best->timeS < *pb.timeS - kTimeSlackS)) {
                pb.timeS = best->timeS;
                pb.run = r.run;
                pb.date = r.date;
                pb.startS = best->startS;
            }
        }
        if (pb.timeS)
            pb.paceSPerKm = *pb.timeS / pb.distanceKm;
        out.push_back(pb);
    }
    return out;
}

std::vector<qint32> impossibleLegRuns(const std::vector<RunFigures> &runs)
{
    std::vector<qint32> out;
    for (const RunFigures &r : runs)
        if (r.impossibleLegs > 0)
            out.push_back(r.run);
    std::sort(out.begin(), out.end());
    return out;
}

namespace
{

// "2, 9": a history full of jumps names the first of them, not a page of
// numbers.
QString runNumbers(const std::vector<qint32> &runs)
{
    constexpr size_t kNamed = 20;
    QStringList numbers;
    for (size_t i = 0; i < std::min(runs.size(), kNamed); ++i)
        numbers << QString::number(runs[i]);
    QString list = numbers.join(QStringLiteral(", "));
    if (runs.size() > kNamed)
        list += QString::fromUtf8(trainingtext::kImpossibleLegsMore).arg(runs.size());
    return list;
}

} // namespace

QString impossibleLegsNotice(const std::vector<RunFigures> &runs, const QLocale &locale)
{
    // In the order of the sports, each with its runs in rising number.
    std::map<int, std::vector<qint32>> bySport;
    for (const RunFigures &r : runs)
        if (r.impossibleLegs > 0)
            bySport[int(r.sport)].push_back(r.run);
    if (bySport.empty())
        return {};
    for (auto &kv : bySport)
        std::sort(kv.second.begin(), kv.second.end());
    const QLocale l = plain(locale);
    const auto limitKmh = [&](Sport s) { return l.toString(speedLimitMs(s) * 3.6, 'g', 6); };
    // Runs alone: one limit, and "no runner" is true of every leg named.
    if (bySport.size() == 1 && bySport.begin()->first == int(Sport::Running))
        return QString::fromUtf8(trainingtext::kImpossibleLegs)
            .arg(limitKmh(Sport::Running), runNumbers(bySport.begin()->second));
    QStringList parts;
    for (const auto &[key, numbers] : bySport) {
        const Sport sport = Sport(key);
        parts << QString::fromUtf8(trainingtext::kImpossibleLegsOfSport)
                     .arg(runtext::sportLabel(sport).toLower(), limitKmh(sport), runNumbers(numbers));
    }
    return QString::fromUtf8(trainingtext::kImpossibleLegsBySport).arg(parts.join(QStringLiteral("; ")));
}

QStringList totalsHeaders()
{
    using namespace trainingtext;
    return {QString::fromUtf8(kPeriod),  QString::fromUtf8(kRuns),    QString::fromUtf8(kDistance),
            QString::fromUtf8(kElapsed), QString::fromUtf8(kMoving),  QString::fromUtf8(kClimb),
            QString::fromUtf8(kPace),    QString::fromUtf8(kLongest), zonetext::zoneName(0),
            zonetext::zoneName(1),       zonetext::zoneName(2),       zonetext::zoneName(3),
            zonetext::zoneName(4),       zonetext::zoneName(5)};
}

QStringList totalsRow(const PeriodTotals &t, const QLocale &locale)
{
    const QLocale l = plain(locale);
    const auto zone = [&](size_t z) { return t.zonesHeld ? detailtext::clock(t.zonesS[z]) : kNone; };
    return {t.period,
            l.toString(t.runs),
            l.toString(t.distanceKm, 'f', 2),
            detailtext::clock(t.elapsedS),
            detailtext::clock(t.movingS),
            l.toString(t.gainM, 'f', 0),
            detailtext::pace(t.paceSPerKm),
            l.toString(t.longestKm, 'f', 2),
            zone(0),
            zone(1),
            zone(2),
            zone(3),
            zone(4),
            zone(5)};
}

QStringList bestsHeaders()
{
    using namespace trainingtext;
    return {QString::fromUtf8(kBestDistance), QString::fromUtf8(kBestTime), QString::fromUtf8(kBestPace),
            QString::fromUtf8(kBestDate), QString::fromUtf8(kBestRun)};
}

QString bestName(double km, const QLocale &locale)
{
    if (km == kBestKm[3])
        return QString::fromUtf8(trainingtext::kHalfMarathon);
    if (km == kBestKm[4])
        return QString::fromUtf8(trainingtext::kMarathon);
    return plain(locale).toString(km, 'g', 6) + QString::fromUtf8(runstext::kUnitKm);
}

QStringList bestsRow(const PersonalBest &b, const QLocale &locale)
{
    if (!b.timeS)
        return {bestName(b.distanceKm, locale), kNone, kNone, kNone, kNone};
    return {bestName(b.distanceKm, locale), detailtext::clock(*b.timeS), detailtext::pace(b.paceSPerKm),
            locale.toString(b.date, runtext::shortDateFormat(locale)), QString::number(b.run)};
}

QString groupingName(Grouping by)
{
    switch (by) {
    case Grouping::Week:
        return QString::fromUtf8(trainingtext::kWeek);
    case Grouping::Month:
        return QString::fromUtf8(trainingtext::kMonth);
    case Grouping::Year:
        return QString::fromUtf8(trainingtext::kYear);
    }
    return {};
}

} // namespace training
