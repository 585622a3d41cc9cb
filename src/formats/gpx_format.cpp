#include "formats/gpx_format.h"

#include "formats/xml_values.h"
#include "runs/run_comment.h"
#include "store/track_store.h"

#include <QXmlStreamWriter>

void GpxFormat::begin(QXmlStreamWriter &xml) const
{
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("gpx"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    xml.writeNamespace(QStringLiteral("http://www.garmin.com/xmlschemas/TrackPointExtension/v1"),
                       QStringLiteral("gpxtpx"));
    xml.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Morvika"));
    xml.writeAttribute(
        QStringLiteral("xsi:schemaLocation"),
        QStringLiteral("http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd "
                       "http://www.garmin.com/xmlschemas/TrackPointExtension/v1 "
                       "http://www.garmin.com/xmlschemas/TrackPointExtensionv1.xsd"));
}

void GpxFormat::writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run) const
{
    xmlvalues::ValueText text;
    xml.writeStartElement(QStringLiteral("trk"));
    xml.writeTextElement(QStringLiteral("name"), runcomment::runItemText(run.run));
    if (!run.comment.isEmpty())
        xml.writeTextElement(QStringLiteral("desc"), xmlvalues::xmlSafeText(run.comment));
    xml.writeTextElement(QStringLiteral("number"), QString::number(run.run));
    xml.writeStartElement(QStringLiteral("trkseg"));
    store.forEachPoint(run.run, [&](const TrackPoint &p) {
        xml.writeStartElement(QStringLiteral("trkpt"));
        xml.writeAttribute(QStringLiteral("lat"), text.shortest(p.lat));
        xml.writeAttribute(QStringLiteral("lon"), text.shortest(p.lon));
        xml.writeTextElement(QStringLiteral("ele"), text.shortest(p.alt));
        xml.writeTextElement(QStringLiteral("time"), text.utc(utctext::epochMs(p.instantMs())));
        if (xmlvalues::hasHeartRate(p.hr)) {
            xml.writeStartElement(QStringLiteral("extensions"));
            xml.writeStartElement(QStringLiteral("gpxtpx:TrackPointExtension"));
            xml.writeTextElement(QStringLiteral("gpxtpx:hr"), text.integer(p.hr));
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement(); // trkpt
    });
    xml.writeEndElement(); // trkseg
    xml.writeEndElement(); // trk
}

void GpxFormat::end(QXmlStreamWriter &xml) const
{
    xml.writeEndElement();
    xml.writeEndDocument();
}

const GpxFormat &gpxFormat()
{
    static const GpxFormat format;
    return format;
}
