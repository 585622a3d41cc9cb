#pragma once
// GPX 1.0/1.1 and TCX read as a stream of elements: memory stays flat
// however large the file is, and no document tree is ever built.
#include "runs/run_import.h"

#include <QStringView>
#include <functional>
#include <optional>

class QIODevice;

namespace formats
{

enum class XmlTrackKind { Gpx, Tcx };

// Called now and then with the bytes read so far; returning false stops
// the reading with AppError of kind Cancelled.
using ReadProgress = std::function<bool(qint64 bytesRead)>;

// GPX: one activity per trk, its segments joined in order (rte and wpt are
// not runs); time, ele, the heart rate, cadence and air temperature of
// Garmin's TrackPointExtension v1 or v2 under whatever prefix, speed from
// the extension or GPX 1.0's own element, power from a power element among
// the extensions; the track's desc is the comment, its type the sport.
// TCX: one activity per Activity, all its laps in order; Time, Position,
// AltitudeMeters, HeartRateBpm, Cadence and the TPX extension's Speed,
// RunCadence and Watts; each Lap with a StartTime is a lap (its
// TotalTimeSeconds, DistanceMeters and TriggerMethod); Notes is the
// comment, the Sport attribute the sport.
// Cadence is handed over as the file gives it (strides or revolutions).
// A sport word the reader does not know is other; an activity without one
// gets no setSport call.
// Elements are matched by their local name, so any namespace prefix reads.
// Throws AppError (DataFormat) for malformed XML with its line and column,
// and for a number or time that cannot be read.
void readXmlTracks(QIODevice &in, XmlTrackKind kind, runimport::ActivitySink &sink,
                   const ReadProgress &progress = {});

// An xsd:dateTime ("2011-05-21T07:05:09Z", with optional fraction and
// offset) as milliseconds since the epoch, UTC; a time without a zone is
// UTC, as GPX defines it. Nothing for text that is not such a time.
std::optional<qint64> parseXmlDateTime(QStringView text);

} // namespace formats
