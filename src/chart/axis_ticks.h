#pragma once
// Round steps for the chart's axes: a reader adds 2 + 2 at a glance, not
// 11,88 + 10,63.
#include <QLocale>
#include <QString>
#include <vector>

namespace axisticks
{
// The smallest step of 1, 2 or 5 × 10ⁿ that puts at most maxTicks steps into
// span (maxTicks at least 1).
double numberStep(double span, int maxTicks);
// The same for milliseconds: 1, 2, 5, 10, 15 or 30 s or min, or whole hours
// (1, 2, 3, 4, 6, 12), then whole days.
double timeStep(double spanMs, int maxTicks);
// A value axis from 0 up to a round number that holds `top` with a tenth to
// spare: steps of 1, 2 or 5 × 10ⁿ, never below 1, so labels without
// decimals never repeat, and at most maxTicks of them. Nothing to hold (top
// 0 or less) gives the axis 0 to 1.
struct ZeroBasedAxis {
    double max = 1;
    double step = 1;
    int tickCount() const; // the labels, 0 and max included
};
ZeroBasedAxis zeroBasedAxis(double top, int maxTicks);
// The multiples of step within [lo, hi].
std::vector<double> ticks(double lo, double hi, double step);

// Elapsed milliseconds as hh:mm:ss, the hours 00 to 23 as on a clock.
QString clockText(double ms);
// Minutes as m:ss, for a pace.
QString minutesText(double minutes);
// A number with as many decimals as the step needs.
QString numberText(const QLocale &locale, double value, double step);
} // namespace axisticks
