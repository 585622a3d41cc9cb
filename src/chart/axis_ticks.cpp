/*
 * Chooses round axis steps, lists the tick values that fall on them and writes values as labels.
 * The step functions divide the span by the tick limit and take the first round step at least that
 * large; timeStep hands spans beyond its table to numberStep, counted in days. A caller passes the
 * step to ticks, and for plain numbers also to numberText, which derives the decimals from it.
 */
#include "chart/axis_ticks.h"

#include <algorithm>
#include <cmath>

namespace axisticks
{
double numberStep(double span, int maxTicks)
{
    maxTicks = std::max(maxTicks, 1);
    // Written as a negation so that NaN takes the fallback too.
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    const double raw = span / maxTicks;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    // A raw step of 7 fails 1, 2 and 5, so the next power gives 10.
    for (;;) {
        for (double m : {1.0, 2.0, 5.0})
            if (m * power >= raw * (1 - 1e-9))
                return m * power;
        power *= 10;
    }
}

double timeStep(double spanMs, int maxTicks)
{
    maxTicks = std::max(maxTicks, 1);
    if (!(spanMs > 0) || !std::isfinite(spanMs))
        return 1000;
    const double raw = spanMs / maxTicks;
    static const double steps[] = {
        1e3,    2e3,    5e3,     10e3,    15e3,    30e3,    // seconds
        60e3,   120e3,  300e3,   600e3,   900e3,   1800e3,  // minutes
        3600e3, 7200e3, 10800e3, 14400e3, 21600e3, 43200e3, // hours
    };
    for (double s : steps)
        if (s >= raw)
            return s;
    // Whole days beyond: 1, 2, 5 × 10ⁿ of them.
    return 86400e3 * numberStep(raw / 86400e3, 1);
}

int ZeroBasedAxis::tickCount() const
{
    return int(std::lround(max / step)) + 1;
}

ZeroBasedAxis zeroBasedAxis(double top, int maxTicks)
{
    const double want = top > 0 && std::isfinite(top) ? top * 1.1 : 0;
    ZeroBasedAxis a;
    a.step = std::max(1.0, numberStep(want, maxTicks));
    // A top of 10 with 5 ticks wants 11: step 5, max 15.
    a.max = std::max(a.step, std::ceil(want / a.step - 1e-9) * a.step);
    return a;
}

std::vector<double> ticks(double lo, double hi, double step)
{
    std::vector<double> out;
    if (!(step > 0) || !(hi >= lo) || !std::isfinite(lo) || !std::isfinite(hi))
        return out;
    // Within a hair of the ends still counts, or an axis from 0 to exactly
    // 10 loses its 10 to rounding.
    const double eps = step * 1e-9;
    // Multiplying a whole k avoids the rounding error that repeated adding would build up.
    for (double k = std::ceil((lo - eps) / step);; ++k) {
        const double v = k * step;
        if (v > hi + eps || out.size() > 1000)
            break;
        // -0 would be written with its sign.
        out.push_back(v == 0 ? 0.0 : v);
    }
    return out;
}

QString clockText(double ms)
{
    qint64 s = qint64(std::llround(ms / 1000.0));
    // The second modulo lifts negative remainders: -1 s becomes 23:59:59.
    s = ((s % 86400) + 86400) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString minutesText(double minutes)
{
    // Rounding before the split turns 4.999 into 5:00, never 4:60.
    const qint64 s = qint64(std::llround(minutes * 60.0));
    const qint64 a = s < 0 ? -s : s;
    return QStringLiteral("%1%2:%3")
        .arg(s < 0 ? QStringLiteral("-") : QString())
        .arg(a / 60)
        .arg(a % 60, 2, 10, QLatin1Char('0'));
}

QString numberText(const QLocale &locale, double value, double step)
{
    // Step 0.05 gives 2 decimals.
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(value, 'f', std::clamp(decimals, 0, 6));
}
} // namespace axisticks
