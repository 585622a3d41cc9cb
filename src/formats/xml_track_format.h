#pragma once
// The part every XML format shares: one document, one element per run.
#include "formats/track_format.h"
#include "formats/utc_text.h"

class QXmlStreamWriter;

class XmlTrackFormat : public TrackFormat
{
  public:
    bool write(const TrackStore &store, const std::vector<RunSummary> &runs, QIODevice &out) const override;

  protected:
    virtual void begin(QXmlStreamWriter &xml) const = 0;
    virtual void writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run) const = 0;
    virtual void end(QXmlStreamWriter &xml) const = 0;
};
