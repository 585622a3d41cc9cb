#pragma once
// Runs as GPX 1.1 or TCX files for other programs and services. Every format
// is one class with the same small interface; the points are streamed from
// the store one by one, so memory does not grow with the size of a run.
#include "store/track_point.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <memory>
#include <vector>

class QIODevice;
class QXmlStreamWriter;
class TrackStore;

enum class ExportFormat { Gpx, Tcx };

// The device writes local time without a zone; both formats want UTC. Each
// date and time is read in `zone` at that moment, so summer time is right on
// both sides of a change. A local time that a change skips (spring) moves
// forward by the gap; one that happens twice (autumn) is taken as the second,
// winter-time one, as QDateTime does: a time alone cannot tell them apart.
class LocalToUtc
{
  public:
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

class TrackExporter
{
  public:
    virtual ~TrackExporter() = default;
    virtual void begin(QXmlStreamWriter &xml) = 0;
    virtual void writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run) = 0;
    virtual void end(QXmlStreamWriter &xml) = 0;

  protected:
    explicit TrackExporter(QTimeZone zone) : m_time(std::move(zone)) {}
    LocalToUtc m_time;
};

// One trk per run with its name, comment and number, one trkseg, and the
// heart rate in Garmin's TrackPointExtension v1.
class GpxExporter : public TrackExporter
{
  public:
    explicit GpxExporter(QTimeZone zone = QTimeZone::systemTimeZone()) : TrackExporter(std::move(zone)) {}
    void begin(QXmlStreamWriter &xml) override;
    void writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run) override;
    void end(QXmlStreamWriter &xml) override;
};

// TrainingCenterDatabase v2: one running activity with one lap per run.
class TcxExporter : public TrackExporter
{
  public:
    explicit TcxExporter(QTimeZone zone = QTimeZone::systemTimeZone()) : TrackExporter(std::move(zone)) {}
    void begin(QXmlStreamWriter &xml) override;
    void writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run) override;
    void end(QXmlStreamWriter &xml) override;
};

// The text with every character that XML 1.0 cannot carry (controls but tab
// and line breaks, lone surrogates, U+FFFE, U+FFFF) replaced by U+FFFD: a
// comment may hold anything, and one such character would make the whole
// file unreadable.
QString xmlSafeText(const QString &text);

std::unique_ptr<TrackExporter> makeTrackExporter(ExportFormat format,
                                                 QTimeZone zone = QTimeZone::systemTimeZone());

// The summaries of the runs in the order given, each run once (its first
// place counts). Throws AppError naming the first run the store does not hold,
// before anything is written.
std::vector<RunSummary> runsToExport(const TrackStore &store, const QList<qint32> &runs);

// Writes the runs to an open device. Throws AppError when the device fails.
void writeRuns(const TrackStore &store, const std::vector<RunSummary> &runs, ExportFormat format,
               QIODevice &out, const QString &name, QTimeZone zone = QTimeZone::systemTimeZone());

// Writes the runs to `path` through a temporary file that replaces `path` only
// when everything was written, so a failed export never leaves half a file
// under that name (a FIFO or a device is written to directly). Refuses the
// store's own file and its backups by any name. Throws AppError with the
// reason.
void exportRunsToFile(const TrackStore &store, const QList<qint32> &runs, ExportFormat format,
                      const QString &path, QTimeZone zone = QTimeZone::systemTimeZone());
