#include "runs/run_details.h"

#include "runs/plausible.h"
#include "runs/run_summary_text.h"
#include "runs/runs_texts.h"
#include "store/geo.h"

#include <QChar>
#include <algorithm>
#include <cmath>

namespace
{

// A split while it is being filled; the heart rate is kept as a sum so that
// a short rest can be added to the split before it.
struct OpenSplit {
    double startMs = 0;
    double movingMs = 0;
    double gainM = 0;
    double hrSum = 0;
    qint64 hrCount = 0;
};

RunDetails::Split closeSplit(const OpenSplit &o, qint64 km, double lengthKm, double endMs)
{
    RunDetails::Split s;
    s.km = km;
    s.lengthKm = lengthKm;
    s.elapsedS = (endMs - o.startMs) / 1000.0;
    s.movingS = o.movingMs / 1000.0;
    if (s.movingS > 0 && lengthKm > 0)
        s.paceSPerKm = s.movingS / lengthKm;
    s.gainM = o.gainM;
    if (o.hrCount > 0)
        s.avgHr = o.hrSum / double(o.hrCount);
    return s;
}

// Whether the leg ending at each point is moving (never the first point's):
// the stretches below and the climb read it twice, and the moments behind it
// are dates and times that cost more to turn into milliseconds than the test.
std::vector<unsigned char> movingLegs(std::span<const TrackPoint> points)
{
    std::vector<unsigned char> moving(points.size(), 0);
    qint64 prevMs = points.empty() ? 0 : points[0].instantMs();
    for (size_t i = 1; i < points.size(); ++i) {
        const qint64 ms = points[i].instantMs();
        moving[i] = RunDetails::movingLeg(ms - prevMs, points[i].speed);
        prevMs = ms;
    }
    return moving;
}

// The stretches of a run between stops and pauses: [first, last] point
// indices joined by moving legs. A stop is where GPS altitude drifts while
// nothing is climbed, so no average reaches across one.
template <typename Fn> void forEachMovingStretch(const std::vector<unsigned char> &moving, Fn fn)
{
    size_t begin = 0;
    for (size_t i = 1; i <= moving.size(); ++i) {
        if (i == moving.size() || !moving[i]) {
            fn(begin, i - 1);
            begin = i;
        }
    }
}

// The altitude of each point as the climb may use it: one outside the
// ground a runner can stand on, or a lone spike above or below both its
// neighbours, is ignored and the point keeps the altitude of the last point
// before it that is kept (of the first kept one, at the start), so it
// neither climbs nor descends. Two such spikes in a flat run would
// otherwise count as thousands of metres.
std::vector<double> usableAltitudes(std::span<const TrackPoint> points)
{
    const size_t count = points.size();
    const auto inRange = [&](size_t i) { return plausible::altitudeInRange(points[i].alt); };
    const auto nextInRange = [&](size_t i) {
        while (i < count && !inRange(i))
            ++i;
        return i;
    };
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
        n += inRange(i) ? 1 : 0;
    // A spike is judged against the neighbours that are in range, so that
    // two spikes side by side (one of them out of range) are both caught.
    const auto far = [&](size_t a, size_t b) {
        return std::abs(points[a].alt - points[b].alt) > plausible::kAltitudeSpikeM;
    };
    std::vector<double> out(count, 0.0);
    size_t filled = 0; // out is final below this
    bool anyKept = false;
    double last = 0;
    const size_t none = count;
    size_t prev = none;
    for (size_t cur = nextInRange(0); cur < count;) {
        const size_t next = nextInRange(cur + 1);
        // At either end of the run a point has one neighbour; two points
        // alone cannot tell which of them is wrong.
        const bool spike = n >= 3 && (prev == none || far(cur, prev)) && (next == none || far(cur, next));
        if (!spike) {
            // The points before the first kept one take its altitude.
            const double before = anyKept ? last : points[cur].alt;
            std::fill(out.begin() + std::ptrdiff_t(filled), out.begin() + std::ptrdiff_t(cur), before);
            last = points[cur].alt;
            anyKept = true;
            out[cur] = last;
            filled = cur + 1;
        }
        prev = cur;
        cur = next;
    }
    std::fill(out.begin() + std::ptrdiff_t(filled), out.end(), last);
    return out;
}

// The jitter is read from second differences inside moving stretches: a
// steady slope has none, so what is left is the noise of the fixes. For
// independent noise of deviation s they spread with deviation s·√6; their
// median absolute value, scaled as for a normal spread, is an estimate that
// a few real bumps or turns of the slope do not sway. `scratch` is left
// for the caller to use again.
int halfWindowOf(const std::vector<unsigned char> &moving, const std::vector<double> &alt,
                 std::vector<double> &scratch)
{
    std::vector<double> &d2 = scratch;
    d2.clear();
    d2.reserve(alt.size() + 1);
    forEachMovingStretch(moving, [&](size_t first, size_t last) {
        for (size_t i = first + 1; i + 1 <= last; ++i)
            d2.push_back(std::abs(alt[i - 1] - 2 * alt[i] + alt[i + 1]));
    });
    if (int(d2.size()) < RunDetails::kMinNoiseSamples)
        return 0;
    const auto mid = d2.begin() + std::ptrdiff_t(d2.size() / 2);
    std::nth_element(d2.begin(), mid, d2.end());
    const double sigma = 1.4826 * *mid / std::sqrt(6.0);
    // An average of n points leaves sigma/√n.
    const double n = (sigma / RunDetails::kResidualNoiseM) * (sigma / RunDetails::kResidualNoiseM);
    if (n <= 1)
        return 0;
    return std::min(RunDetails::kMaxHalfWindow, int(std::ceil((n - 1) / 2)));
}

std::vector<double> climbAltitudesOf(std::span<const TrackPoint> points,
                                     const std::vector<unsigned char> &moving)
{
    std::vector<double> out = usableAltitudes(points);
    std::vector<double> prefix;
    const int k = halfWindowOf(moving, out, prefix);
    if (k == 0)
        return out;
    prefix.assign(points.size() + 1, 0.0);
    for (size_t i = 0; i < points.size(); ++i)
        prefix[i + 1] = prefix[i] + out[i];
    forEachMovingStretch(moving, [&](size_t first, size_t last) {
        for (size_t i = first; i <= last; ++i) {
            // Symmetric, so a straight slope is left as it is up to its ends.
            const size_t h = std::min({size_t(k), i - first, last - i});
            out[i] = (prefix[i + h + 1] - prefix[i - h]) / double(2 * h + 1);
        }
    });
    return out;
}

} // namespace

int RunDetails::climbHalfWindow(std::span<const TrackPoint> points)
{
    std::vector<double> scratch;
    return halfWindowOf(movingLegs(points), usableAltitudes(points), scratch);
}

std::vector<double> RunDetails::climbAltitudes(std::span<const TrackPoint> points)
{
    return climbAltitudesOf(points, movingLegs(points));
}

RunDetails::RunDetails(std::span<const TrackPoint> points, std::optional<double> routeKm)
{
    pointCount = int(points.size());
    if (points.empty())
        return;

    const TrackPoint &first = points.front();
    run = first.run;
    date = first.date;
    start = first.time;

    const qint64 firstMs = first.instantMs();
    qint64 prevMs = firstMs;
    // The splits' clock: a leg whose time does not advance (a clock set
    // back, a repeated stamp) is a gap that takes no time, so no split ever
    // lasts less than nothing.
    qint64 clockMs = firstMs;
    qint64 earliestMs = firstMs, latestMs = firstMs;
    geo::Route route;
    geo::QuickRoute quick;
    const bool known = routeKm.has_value();
    if (known)
        quick.add(first.lat, first.lon);
    else
        route.add(first.lat, first.lon);
    const std::vector<unsigned char> movingAt = movingLegs(points);
    const std::vector<double> altitude = climbAltitudesOf(points, movingAt);
    double reference = altitude[0];
    double distance = 0;
    qint64 movingMs = 0;
    double hrSum = 0;
    qint64 hrCount = 0;
    int hrMax = 0;
    maxSpeedKmh = first.speed;

    OpenSplit open;
    open.startMs = double(firstMs);
    // The last whole kilometre as it was closed, for a short rest to join.
    OpenSplit lastClosed;

    auto countHeartRate = [&](qint32 hr) {
        if (hr <= 0)
            return;
        hrSum += hr;
        ++hrCount;
        hrMax = std::max(hrMax, int(hr));
        open.hrSum += hr;
        ++open.hrCount;
    };
    countHeartRate(first.hr);

    for (size_t i = 1; i < points.size(); ++i) {
        const TrackPoint &p = points[i];
        const qint64 ms = p.instantMs();
        const qint64 dt = std::max<qint64>(0, ms - prevMs);
        earliestMs = std::min(earliestMs, ms);
        latestMs = std::max(latestMs, ms);
        const double len = known ? quick.add(p.lat, p.lon) : route.add(p.lat, p.lon);
        const bool moving = movingAt[i] != 0;

        // Cut the leg at every whole kilometre it reaches; time and moving
        // time are shared out in proportion to the length on either side.
        const double legEnd = distance + len;
        double doneFraction = 0;
        auto closeAt = [&](double boundary) {
            const double f = std::clamp((boundary - distance) / len, 0.0, 1.0);
            const double atMs = double(clockMs) + f * double(dt);
            if (moving)
                open.movingMs += (f - doneFraction) * double(dt);
            doneFraction = f;
            return atMs;
        };
        if (len > 0 && legEnd >= double(splits.size() + 1)) {
            // The kilometre that was open when the leg began.
            double atMs = closeAt(double(splits.size() + 1));
            splits.append(closeSplit(open, qint64(splits.size() + 1), 1.0, atMs));
            lastClosed = open;
            open = OpenSplit{};
            open.startMs = atMs;
            // Every further whole kilometre of the leg takes the same share
            // of it: one is computed and stored with its count.
            const qsizetype whole = qsizetype(std::floor(legEnd)) - splits.size();
            if (whole > 0) {
                // Measured from the leg's own time, not as the difference of
                // two moments: those are large numbers, and their rounding
                // would add up over thousands of kilometres.
                const double perKmMs = double(dt) / len;
                OpenSplit alike;
                alike.movingMs = moving ? perKmMs : 0;
                splits.append(closeSplit(alike, qint64(splits.size() + 1), 1.0, perKmMs), whole);
                lastClosed = alike;
                doneFraction = std::clamp((double(splits.size()) - distance) / len, 0.0, 1.0);
                const double endMs = double(clockMs) + doneFraction * double(dt);
                lastClosed.startMs = endMs - perKmMs;
                open = OpenSplit{};
                open.startMs = endMs;
            }
        }
        if (moving) {
            open.movingMs += (1.0 - doneFraction) * double(dt);
            movingMs += dt;
        }
        distance = legEnd;

        // Height gained while standing or paused is not climbing: such a leg
        // only moves the reference.
        if (moving) {
            const double rise = altitude[i] - reference;
            if (rise >= kHysteresisM) {
                gainM += rise;
                open.gainM += rise;
                reference = altitude[i];
            } else if (-rise >= kHysteresisM) {
                lossM += -rise;
                reference = altitude[i];
            }
        } else {
            reference = altitude[i];
        }

        countHeartRate(p.hr);
        maxSpeedKmh = std::max(maxSpeedKmh, p.speed);
        prevMs = ms;
        clockMs += dt;
    }

    // The known length and the sum of the quick legs differ by far less
    // than a metre on any run; what is shown is the run list's.
    distanceKm = known ? *routeKm : distance;
    elapsedS = double(latestMs - earliestMs) / 1000.0;
    movingS = double(movingMs) / 1000.0;
    if (movingS > 0) {
        avgSpeedKmh = distanceKm / (movingS / 3600.0);
        if (distanceKm > 0)
            paceSPerKm = movingS / distanceKm;
    }
    if (hrCount > 0) {
        avgHr = hrSum / double(hrCount);
        maxHr = hrMax;
    }

    const double restKm = distanceKm - double(splits.size());
    if (!splits.empty() && restKm < kMinRestKm) {
        // The rest joins the last whole kilometre.
        Split &last = splits.last();
        OpenSplit merged = lastClosed;
        merged.movingMs += open.movingMs;
        merged.gainM += open.gainM;
        merged.hrSum += open.hrSum;
        merged.hrCount += open.hrCount;
        last = closeSplit(merged, last.km, last.lengthKm + std::max(restKm, 0.0), double(clockMs));
    } else if (restKm > 0) {
        splits.append(closeSplit(open, qint64(splits.size() + 1), restKm, double(clockMs)));
    }
}

RunDetails::Split RunDetails::Splits::operator[](qsizetype i) const
{
    // The stretch holding kilometre i + 1: the last one starting at or before it.
    auto it = std::upper_bound(m_stretches.begin(), m_stretches.end(), i + 1,
                               [](qsizetype km, const Stretch &s) { return km < s.first.km; });
    Split s = std::prev(it)->first;
    s.km = qint64(i + 1);
    return s;
}

void RunDetails::Splits::append(const Split &s, qsizetype count)
{
    m_stretches.push_back({s, count});
    m_count += count;
}

RunDetails::Split &RunDetails::Splits::last()
{
    Stretch &back = m_stretches.back();
    if (back.count > 1) {
        --back.count;
        Split alone = back.first;
        alone.km += back.count;
        m_stretches.push_back({alone, 1});
    }
    return m_stretches.back().first;
}

namespace detailtext
{

namespace
{

QLocale plain(const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

QString fixed(const QLocale &l, double v, int decimals)
{
    return plain(l).toString(v, 'f', decimals);
}

const QString kNone = QStringLiteral("–");

// The locale's long time format without its time zone: the device records
// the local time of day and knows no zone.
QString timeOfDay(const QLocale &l, const QTime &t)
{
    const QString format = l.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            out += c;
    }
    return l.toString(t, out.trimmed());
}

QString heartRate(const QLocale &l, const std::optional<double> &hr)
{
    return hr ? fixed(l, *hr, 0) + QLatin1Char(' ') + QString::fromUtf8(runstext::kBpm) : kNone;
}

} // namespace

QString clock(double seconds)
{
    if (!std::isfinite(seconds))
        return kNone;
    qint64 s = std::llround(seconds);
    const bool negative = s < 0;
    if (negative)
        s = -s;
    const qint64 h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    QString text = h > 0 ? QStringLiteral("%1:%2:%3")
                               .arg(h)
                               .arg(m, 2, 10, QLatin1Char('0'))
                               .arg(sec, 2, 10, QLatin1Char('0'))
                         : QStringLiteral("%1:%2").arg(m).arg(sec, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + text : text;
}

QString pace(const std::optional<double> &sPerKm)
{
    return sPerKm ? clock(*sPerKm) + QString::fromUtf8(runstext::kUnitMinPerKm) : kNone;
}

std::vector<std::pair<QString, QString>> summary(const RunDetails &d, const QLocale &locale)
{
    const auto kmh = [&](const std::optional<double> &v) {
        return v ? fixed(locale, *v, 2) + QString::fromUtf8(runstext::kUnitKmh) : kNone;
    };
    const auto metres = [&](double v) { return fixed(locale, v, 0) + QString::fromUtf8(runstext::kUnitM); };
    return {
        {QString::fromUtf8(runstext::kDate), locale.toString(d.date, runtext::shortDateFormat(locale))},
        {QString::fromUtf8(runstext::kStart), timeOfDay(locale, d.start)},
        {QString::fromUtf8(runstext::kDistance),
         fixed(locale, d.distanceKm, 2) + QString::fromUtf8(runstext::kUnitKm)},
        {QString::fromUtf8(runstext::kElapsed), clock(d.elapsedS)},
        {QString::fromUtf8(runstext::kMoving), clock(d.movingS)},
        {QString::fromUtf8(runstext::kAvgPace), pace(d.paceSPerKm)},
        {QString::fromUtf8(runstext::kAvgMovingSpeed), kmh(d.avgSpeedKmh)},
        {QString::fromUtf8(runstext::kMaxSpeed),
         kmh(d.pointCount ? std::optional<double>(d.maxSpeedKmh) : std::nullopt)},
        {QString::fromUtf8(runstext::kGain), metres(d.gainM)},
        {QString::fromUtf8(runstext::kLoss), metres(d.lossM)},
        {QString::fromUtf8(runstext::kAvgHr), heartRate(locale, d.avgHr)},
        {QString::fromUtf8(runstext::kMaxHr),
         heartRate(locale, d.maxHr ? std::optional<double>(*d.maxHr) : std::nullopt)},
    };
}

QStringList splitHeaders()
{
    return {QString::fromUtf8(runstext::kSplitKm), QString::fromUtf8(runstext::kSplitLength),
            QString::fromUtf8(runstext::kTime),    QString::fromUtf8(runstext::kPace),
            QString::fromUtf8(runstext::kGain),    QString::fromUtf8(runstext::kHeartRate)};
}

QStringList splitRow(const RunDetails::Split &s, const QLocale &locale)
{
    return {QString::number(s.km),
            fixed(locale, s.lengthKm, 2) + QString::fromUtf8(runstext::kUnitKm),
            clock(s.elapsedS),
            pace(s.paceSPerKm),
            fixed(locale, s.gainM, 0) + QString::fromUtf8(runstext::kUnitM),
            s.avgHr ? fixed(locale, *s.avgHr, 0) : kNone};
}

QString title(qint32 run)
{
    return QString::fromUtf8(runstext::kDetailTitle).arg(run);
}

} // namespace detailtext
