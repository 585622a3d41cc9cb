#pragma once
// Runs in the file formats other programs and services read. Every format is
// one class that knows its name, its suffix and its file-dialog filter and
// writes runs; the one table of them is what morvika-cli's --format and the
// window's save dialog both offer, so a new format appears in both at once.
#include "store/track_point.h"

#include <QList>
#include <QString>
#include <span>
#include <vector>

class QIODevice;
class TrackStore;

class TrackFormat
{
  public:
    virtual ~TrackFormat() = default;
    // What morvika-cli's --format takes ("gpx").
    virtual QString name() const = 0;
    // The file name suffix without its dot ("gpx").
    virtual QString suffix() const = 0;
    // The save dialog's filter ("GPX 1.1 (*.gpx)").
    virtual QString filter() const = 0;
    // Writes the runs, in the order given, to an open device; the points are
    // streamed from the store one by one, so memory does not grow with the
    // size of a run. Returns false when the device failed.
    virtual bool write(const TrackStore &store, const std::vector<RunSummary> &runs,
                       QIODevice &out) const = 0;
};

// Every format the program writes, in the order the save dialog lists them.
std::span<const TrackFormat *const> trackFormats();
// The format of that --format name or that dialog filter, or nullptr.
const TrackFormat *trackFormatNamed(const QString &name);
const TrackFormat *trackFormatOfFilter(const QString &filter);

// The summaries of the runs in the order given, each run once (its first
// place counts). Throws AppError naming the first run the store does not hold,
// before anything is written.
std::vector<RunSummary> runsToExport(const TrackStore &store, const QList<qint32> &runs);

// Writes the runs to an open device. Throws AppError when the device fails.
void writeRuns(const TrackStore &store, const std::vector<RunSummary> &runs, const TrackFormat &format,
               QIODevice &out, const QString &name);

// Writes the runs to `path` through a temporary file that replaces `path` only
// when everything was written, so a failed export never leaves half a file
// under that name (a FIFO or a device is written to directly). Refuses the
// store's own file and its backups by any name. Throws AppError with the
// reason.
void exportRunsToFile(const TrackStore &store, const QList<qint32> &runs, const TrackFormat &format,
                      const QString &path);
