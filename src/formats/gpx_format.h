#pragma once
#include "formats/xml_track_format.h"

// GPX 1.1: one trk per run with its name, comment and number, one trkseg, and
// the heart rate in Garmin's TrackPointExtension v1.
class GpxFormat : public XmlTrackFormat
{
  public:
    QString name() const override { return QStringLiteral("gpx"); }
    QString suffix() const override { return QStringLiteral("gpx"); }
    QString filter() const override { return QStringLiteral("GPX 1.1 (*.gpx)"); }

  protected:
    void begin(QXmlStreamWriter &xml) const override;
    void writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run) const override;
    void end(QXmlStreamWriter &xml) const override;
};

const GpxFormat &gpxFormat();
