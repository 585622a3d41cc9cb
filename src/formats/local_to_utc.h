#pragma once
#include <QDate>
#include <QString>
#include <QTime>
#include <QTimeZone>

// The device writes local time without a zone; both formats want UTC. Each
// date and time is read in `zone` at that moment, so summer time is right on
// both sides of a change. A local time that a change skips (spring) moves
// forward by the gap; one that happens twice (autumn) is taken as the second,
// winter-time one, as QDateTime does: a time alone cannot tell them apart.
class LocalToUtc
{
  public:
    static constexpr qint64 kDayMs = 86400000;
    static constexpr qint64 kJulianDayOfEpoch = 2440588; // 1970-01-01

    explicit LocalToUtc(QTimeZone zone = QTimeZone::systemTimeZone());
    // Milliseconds since the epoch.
    qint64 utcMs(const QDate &date, const QTime &time);
    // "yyyy-MM-ddTHH:mm:ssZ", with ".zzz" before the Z when there are
    // milliseconds.
    QString utcText(const QDate &date, const QTime &time);
    static QString utcText(qint64 utcMs);
    // The same text into `out`, which holds kUtcTextMax characters; returns
    // its length.
    static constexpr int kUtcTextMax = 40;
    static int utcText(qint64 utcMs, char16_t *out);

  private:
    QTimeZone m_zone;
    // A day without a change of offset is converted by one subtraction; only
    // the days of a change ask the zone for every point.
    QDate m_day;
    bool m_dayUniform = false;
    qint64 m_dayOffsetMs = 0;
};
