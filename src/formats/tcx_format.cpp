#include "formats/tcx_format.h"

#include "formats/xml_values.h"
#include "runs/run_summary_text.h"
#include "store/geo.h"
#include "store/track_store.h"

#include <QXmlStreamWriter>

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

void TcxFormat::writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run) const
{
    xmlvalues::ValueText text;
    // The lap's figures come before its points: SQLite counts them, so
    // memory stays flat however long the run is.
    const TrackStore::RunPeaks peaks = store.runPeaks(run.run);
    const double maxSpeedKmh = peaks.maxSpeed;
    const qint64 hrSum = peaks.hrSum, hrCount = peaks.hrCount;
    const qint32 hrMax = peaks.hrMax;
    const qint64 startUtc = utctext::epochMs(run.minStampMs);
    const qint64 endUtc = utctext::epochMs(run.maxStampMs);
    const QString start = utctext::text(startUtc);

    xml.writeStartElement(QStringLiteral("Activity"));
    xml.writeAttribute(QStringLiteral("Sport"), QStringLiteral("Running"));
    xml.writeTextElement(QStringLiteral("Id"), start);
    xml.writeStartElement(QStringLiteral("Lap"));
    xml.writeAttribute(QStringLiteral("StartTime"), start);
    // The real time between the first and the last point, also across a
    // change of summer time.
    xml.writeTextElement(QStringLiteral("TotalTimeSeconds"),
                         text.shortest(double(endUtc - startUtc) / 1000.0));
    // The route length the run list shows, which is whole metres.
    xml.writeTextElement(QStringLiteral("DistanceMeters"),
                         QString::number(qRound64(runtext::roundRouteKm(run.routeKm) * 1000.0)));
    xml.writeTextElement(QStringLiteral("MaximumSpeed"), text.shortest(maxSpeedKmh / 3.6));
    xml.writeTextElement(QStringLiteral("Calories"), QStringLiteral("0"));
    if (hrCount > 0) {
        xml.writeStartElement(QStringLiteral("AverageHeartRateBpm"));
        xml.writeTextElement(QStringLiteral("Value"),
                             QString::number(qRound64(double(hrSum) / double(hrCount))));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("MaximumHeartRateBpm"));
        xml.writeTextElement(QStringLiteral("Value"), QString::number(hrMax));
        xml.writeEndElement();
    }
    xml.writeTextElement(QStringLiteral("Intensity"), QStringLiteral("Active"));
    xml.writeTextElement(QStringLiteral("TriggerMethod"), QStringLiteral("Manual"));
    xml.writeStartElement(QStringLiteral("Track"));
    // The cumulative distance is the same great-circle sum, in the same
    // order, as the route length of the run list.
    geo::Route route;
    store.forEachPoint(run.run, [&](const TrackPoint &p) {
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
        xml.writeEndElement(); // Trackpoint
    });
    xml.writeEndElement(); // Track
    xml.writeEndElement(); // Lap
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
