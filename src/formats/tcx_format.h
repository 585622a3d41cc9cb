#pragma once
#include "formats/xml_track_format.h"

// TrainingCenterDatabase v2: one running activity with one lap per run.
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
