#pragma once
#include "formats/xml_track_format.h"

// TrainingCenterDatabase v2: one activity per run, with a lap per lap of
// the watch, else one lap of the whole run; cadence and power where the run
// has them.
class TcxFormat : public XmlTrackFormat
{
  public:
    QString name() const override { return QStringLiteral("tcx"); }
    QString suffix() const override { return QStringLiteral("tcx"); }
    QString filter() const override { return QStringLiteral("TCX (*.tcx)"); }

  protected:
    void begin(QXmlStreamWriter &xml) const override;
    void writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run) const override;
    void end(QXmlStreamWriter &xml) const override;
};

const TcxFormat &tcxFormat();
