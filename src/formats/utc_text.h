#pragma once
// GPX, TCX and the other formats want UTC; every point keeps its instant
// (TrackPoint::instantMs), so writing one is a matter of text.
#include <QString>
#include <QtGlobal>

namespace utctext
{

inline constexpr qint64 kDayMs = 86400000;
inline constexpr qint64 kJulianDayOfEpoch = 2440588; // 1970-01-01

// Milliseconds since the epoch of an instant on TrackPoint::instantMs' scale.
inline qint64 epochMs(qint64 instantMs)
{
    return instantMs - kJulianDayOfEpoch * kDayMs;
}

// "yyyy-MM-ddTHH:mm:ssZ", with ".zzz" before the Z when there are
// milliseconds.
QString text(qint64 utcMs);
// The same text into `out`, which holds kTextMax characters; returns its
// length.
inline constexpr int kTextMax = 40;
int write(qint64 utcMs, char16_t *out);

} // namespace utctext
