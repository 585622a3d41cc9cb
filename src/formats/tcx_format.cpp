#include "formats/tcx_format.h"

#include "formats/xml_values.h"
#include "runs/run_summary_text.h"
#include "store/geo.h"
#include "store/track_store.h"

#include "store/watch_data.h"

#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

void TcxFormat::begin(QXmlStreamWriter &xml) const
{
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("TrainingCenterDatabase"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2"));
    xml.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    xml.writeAttribute(QStringLiteral("xsi:schemaLocation"),
                       QStringLiteral("http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2 "
                                      "http://www.garmin.com/xmlschemas/TrainingCenterDatabasev2.xsd"));
    xml.writeStartElement(QStringLiteral("Activities"));
}

namespace
{

// TCX's word for why a lap ended; it has none for the end of the recording
// or for a reason not known, and its schema takes no other word than these.
QString triggerWord(LapTrigger t)
{
    switch (t) {
    case LapTrigger::Distance:
        return QStringLiteral("Distance");
    case LapTrigger::Time:
        return QStringLiteral("Time");
    case LapTrigger::Position:
        return QStringLiteral("Location");
    case LapTrigger::HeartRate:
        return QStringLiteral("HeartRate");
    case LapTrigger::Manual:
    case LapTrigger::SessionEnd:
    case LapTrigger::Unknown:
        break;
    }
    return QStringLiteral("Manual");
}

// TCX's schema knows these three; a walk or a hike goes as a run, whose
// cadence is counted the same way.
QString sportWord(Sport s)
{
    switch (s) {
    case Sport::Cycling:
        return QStringLiteral("Biking");
    case Sport::Other:
        return QStringLiteral("Other");
    case Sport::Running:
    case Sport::Walking:
    case Sport::Hiking:
        break;
    }
    return QStringLiteral("Running");
}

// What a lap element says before its points.
struct LapHead {
    qint64 startUtcMs = 0;
    qint64 durationMs = 0;
    QString distanceM;
    double maxSpeedKmh = 0;
    qint64 hrSum = 0, hrCount = 0;
    qint32 hrMax = 0;
    QString trigger;
};

// The lap whose points a point belongs to: from a lap's start to the next
// one's, the first lap also taking the points before it. Never moves back,
// so a point out of time order stays in the lap it came in.
class LapCursor
{
  public:
    explicit LapCursor(const std::vector<Lap> &laps) : m_laps(laps) {}
    size_t of(qint64 instantMs)
    {
        while (m_at + 1 < m_laps.size() && instantMs >= m_laps[m_at + 1].startMs)
            ++m_at;
        return m_at;
    }

  private:
    const std::vector<Lap> &m_laps;
    size_t m_at = 0;
};

void writeLapHead(QXmlStreamWriter &xml, xmlvalues::ValueText &text, const LapHead &lap)
{
    xml.writeStartElement(QStringLiteral("Lap"));
    xml.writeAttribute(QStringLiteral("StartTime"), utctext::text(lap.startUtcMs));
    xml.writeTextElement(QStringLiteral("TotalTimeSeconds"), text.shortest(double(lap.durationMs) / 1000.0));
    xml.writeTextElement(QStringLiteral("DistanceMeters"), lap.distanceM);
    xml.writeTextElement(QStringLiteral("MaximumSpeed"), text.shortest(lap.maxSpeedKmh / 3.6));
    xml.writeTextElement(QStringLiteral("Calories"), QStringLiteral("0"));
    if (lap.hrCount > 0) {
        xml.writeStartElement(QStringLiteral("AverageHeartRateBpm"));
        xml.writeTextElement(QStringLiteral("Value"),
                             QString::number(qRound64(double(lap.hrSum) / double(lap.hrCount))));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("MaximumHeartRateBpm"));
        xml.writeTextElement(QStringLiteral("Value"), QString::number(lap.hrMax));
        xml.writeEndElement();
    }
    xml.writeTextElement(QStringLiteral("Intensity"), QStringLiteral("Active"));
    xml.writeTextElement(QStringLiteral("TriggerMethod"), lap.trigger);
}

// The figures of each watch lap over its points, in one pass before any is
// written: a lap's head comes before its points. A lap the watch measured
// keeps its own distance; one without is given the route of its points.
std::vector<LapHead> watchLapHeads(const TrackStore &store, qint32 run, const std::vector<Lap> &laps)
{
    xmlvalues::ValueText text;
    std::vector<LapHead> heads(laps.size());
    std::vector<double> routeKm(laps.size(), 0);
    LapCursor cursor(laps);
    geo::Route route;
    size_t previous = 0;
    store.forEachPoint(run, [&](const TrackPoint &p) {
        const size_t i = cursor.of(p.instantMs());
        // A leg ends where the lap of its first point ends.
        routeKm[previous] += route.add(p.lat, p.lon);
        previous = i;
        LapHead &h = heads[i];
        h.maxSpeedKmh = std::max(h.maxSpeedKmh, p.speed);
        if (xmlvalues::hasHeartRate(p.hr)) {
            h.hrSum += p.hr;
            ++h.hrCount;
            h.hrMax = std::max(h.hrMax, p.hr);
        }
    });
    for (size_t i = 0; i < laps.size(); ++i) {
        LapHead &h = heads[i];
        h.startUtcMs = utctext::epochMs(laps[i].startMs);
        h.durationMs = laps[i].durationMs;
        const double m = std::isnan(laps[i].distanceM) ? routeKm[i] * 1000.0 : laps[i].distanceM;
        // The text borrows the buffer of `text`: the head keeps a copy.
        const QString &metres = text.shortest(m);
        h.distanceM = QString(metres.constData(), metres.size());
        h.trigger = triggerWord(laps[i].trigger);
    }
    return heads;
}

// A point's cadence and power: a bike's revolutions in the trackpoint's own
// Cadence, the strides on foot and the power in the activity extension.
// Temperature has no place in TCX.
void writeExtras(QXmlStreamWriter &xml, xmlvalues::ValueText &text, const PointExtras &e, bool onFoot)
{
    const int cadence = xmlvalues::cadenceInFile(e.cadence, onFoot);
    const int watts = xmlvalues::wattsInFile(e.power);
    if (cadence >= 0 && !onFoot)
        xml.writeTextElement(QStringLiteral("Cadence"), text.integer(cadence));
    if ((cadence >= 0 && onFoot) || watts >= 0) {
        xml.writeStartElement(QStringLiteral("Extensions"));
        xml.writeStartElement(QStringLiteral("TPX"));
        xml.writeDefaultNamespace(QStringLiteral("http://www.garmin.com/xmlschemas/ActivityExtension/v2"));
        if (cadence >= 0 && onFoot)
            xml.writeTextElement(QStringLiteral("RunCadence"), text.integer(cadence));
        if (watts >= 0)
            xml.writeTextElement(QStringLiteral("Watts"), text.integer(watts));
        xml.writeEndElement(); // TPX
        xml.writeEndElement(); // Extensions
    }
}

} // namespace

void TcxFormat::writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run) const
{
    xmlvalues::ValueText text;
    const qint64 startUtc = utctext::epochMs(run.minStampMs);
    const QString start = utctext::text(startUtc);
    const std::vector<Lap> laps = store.laps(run.run);
    std::vector<LapHead> heads;
    if (laps.empty()) {
        // One lap of the whole run. Its figures come before its points:
        // SQLite counts them, so memory stays flat however long the run is.
        const TrackStore::RunPeaks peaks = store.runPeaks(run.run);
        LapHead h;
        h.startUtcMs = startUtc;
        // The real time between the first and the last point, also across
        // a change of summer time.
        h.durationMs = utctext::epochMs(run.maxStampMs) - startUtc;
        // The route length the run list shows, which is whole metres.
        h.distanceM = QString::number(qRound64(runtext::roundRouteKm(run.routeKm) * 1000.0));
        h.maxSpeedKmh = peaks.maxSpeed;
        h.hrSum = peaks.hrSum;
        h.hrCount = peaks.hrCount;
        h.hrMax = peaks.hrMax;
        h.trigger = QStringLiteral("Manual");
        heads.push_back(std::move(h));
    } else {
        heads = watchLapHeads(store, run.run, laps);
    }

    xml.writeStartElement(QStringLiteral("Activity"));
    xml.writeAttribute(QStringLiteral("Sport"), sportWord(run.sport));
    xml.writeTextElement(QStringLiteral("Id"), start);
    const bool onFoot = xmlvalues::isOnFoot(run.sport);
    // Laps are written as their points arrive; one whose points are all
    // ahead of it (or that has none) gets no Track, as the schema wants.
    LapCursor cursor(laps);
    size_t open = 0;
    bool inTrack = false;
    writeLapHead(xml, text, heads[0]);
    auto closeLap = [&] {
        if (inTrack)
            xml.writeEndElement(); // Track
        inTrack = false;
        xml.writeEndElement(); // Lap
    };
    // The cumulative distance is the same great-circle sum, in the same
    // order, as the route length of the run list.
    geo::Route route;
    store.forEachPointWithExtras(run.run, [&](const TrackPoint &p, const PointExtras *e) {
        if (!laps.empty()) {
            for (const size_t lap = cursor.of(p.instantMs()); open < lap;) {
                closeLap();
                writeLapHead(xml, text, heads[++open]);
            }
        }
        if (!inTrack) {
            xml.writeStartElement(QStringLiteral("Track"));
            inTrack = true;
        }
        route.add(p.lat, p.lon);
        xml.writeStartElement(QStringLiteral("Trackpoint"));
        xml.writeTextElement(QStringLiteral("Time"), text.utc(utctext::epochMs(p.instantMs())));
        xml.writeStartElement(QStringLiteral("Position"));
        xml.writeTextElement(QStringLiteral("LatitudeDegrees"), text.shortest(p.lat));
        xml.writeTextElement(QStringLiteral("LongitudeDegrees"), text.shortest(p.lon));
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("AltitudeMeters"), text.shortest(p.alt));
        xml.writeTextElement(QStringLiteral("DistanceMeters"), text.fixed(route.km() * 1000.0, 2));
        if (xmlvalues::hasHeartRate(p.hr)) {
            xml.writeStartElement(QStringLiteral("HeartRateBpm"));
            xml.writeTextElement(QStringLiteral("Value"), text.integer(p.hr));
            xml.writeEndElement();
        }
        if (e)
            writeExtras(xml, text, *e, onFoot);
        xml.writeEndElement(); // Trackpoint
    });
    closeLap();
    while (open + 1 < heads.size()) {
        writeLapHead(xml, text, heads[++open]);
        closeLap();
    }
    if (!run.comment.isEmpty())
        xml.writeTextElement(QStringLiteral("Notes"), xmlvalues::xmlSafeText(run.comment));
    xml.writeEndElement(); // Activity
}

void TcxFormat::end(QXmlStreamWriter &xml) const
{
    xml.writeEndElement(); // Activities
    xml.writeEndElement();
    xml.writeEndDocument();
}

const TcxFormat &tcxFormat()
{
    static const TcxFormat format;
    return format;
}
