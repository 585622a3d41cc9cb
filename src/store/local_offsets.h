#pragma once
// The device and the columns of the file keep local wall-clock time, which
// repeats an hour each autumn and skips one each spring. A duration, a best
// or an export needs the instant, so every point keeps the offset from UTC
// that its local time had; this is where that offset is worked out from the
// zone's rules when nothing better is known (device records, files stored
// before the offset was kept).
#include <QDate>
#include <QTime>
#include <QTimeZone>
#include <QtGlobal>
#include <limits>

class LocalOffsets
{
  public:
    explicit LocalOffsets(QTimeZone zone = QTimeZone::systemTimeZone());

    // The offset, in seconds east of UTC, of a run's next point in record
    // order. Within the hour that autumn repeats, a point is the first
    // occurrence unless an earlier point of the same run had a later local
    // time: the clock went back between them. A call with another run
    // number starts that run afresh.
    qint32 next(qint32 run, const QDate &date, const QTime &time);

    // The offset of a local time on stampMs' scale: in a repeated hour the
    // first occurrence unless `second`; in a skipped hour the offset before
    // the change, so the point lands just after it.
    qint32 offsetAt(qint64 localStampMs, bool second = false);

  private:
    QTimeZone m_zone;
    // Most days have one offset throughout; only the days of a change ask
    // the zone about each point.
    qint64 m_day = std::numeric_limits<qint64>::min();
    bool m_dayUniform = false;
    qint32 m_startOffset = 0; // at the day's first moment
    qint32 m_endOffset = 0;   // at the next day's first moment
    bool m_inRun = false;
    qint32 m_run = 0;
    qint64 m_latestLocal = 0; // the run's latest local time so far
};
