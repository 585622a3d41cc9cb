/*
 * Writes runs as a GPX 1.1 document through a stream writer that the caller passes in. The root
 * element opened by begin stays open until end, so the order is begin, then writeRun for each run,
 * then end. Each run becomes one track with one segment, and its points go from the store straight
 * to the writer inside a callback, without a list of them being built here. The three steps share
 * nothing but the writer and the elements it holds open.
 */
#include "formats/gpx_format.h"

#include "formats/xml_values.h"
#include "runs/run_comment.h"
#include "store/track_store.h"
#include "store/watch_data.h"

#include <QXmlStreamWriter>

void GpxFormat::begin(QXmlStreamWriter &xml) const
{
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("gpx"));
    // Declarations and attributes attach to the start tag while it is still open, so they all have
    // to come before the first child element.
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
    // The schema fixes the order name, desc, number, type, trkseg; a run without a comment gets no
    // desc at all.
    if (!run.comment.isEmpty())
        xml.writeTextElement(QStringLiteral("desc"), xmlvalues::xmlSafeText(run.comment));
    xml.writeTextElement(QStringLiteral("number"), QString::number(run.run));
    // A run is what a track that names no sport reads as; any other sport is
    // named, so that a ride's cadence reads back as revolutions.
    if (run.sport != Sport::Running)
        xml.writeTextElement(QStringLiteral("type"), sportKey(run.sport));
    const bool onFoot = xmlvalues::isOnFoot(run.sport);
    xml.writeStartElement(QStringLiteral("trkseg"));
    store.forEachPointWithExtras(run.run, [&](const TrackPoint &p, const PointExtras *e) {
        xml.writeStartElement(QStringLiteral("trkpt"));
        xml.writeAttribute(QStringLiteral("lat"), text.shortest(p.lat));
        xml.writeAttribute(QStringLiteral("lon"), text.shortest(p.lon));
        xml.writeTextElement(QStringLiteral("ele"), text.shortest(p.alt));
        xml.writeTextElement(QStringLiteral("time"), text.utc(utctext::epochMs(p.instantMs())));
        const bool hr = xmlvalues::hasHeartRate(p.hr);
        // The extras pointer is null for a point without any, and NaN marks a missing temperature.
        // A true flag therefore also means that e can be dereferenced below.
        const bool temperature = e && !std::isnan(e->temperature);
        // -1 stands for a missing value here and in watts, and the tests below are >= 0, so a 0
        // from the helpers is still written.
        const int cadence = e ? xmlvalues::cadenceInFile(e->cadence, onFoot) : -1;
        const int watts = e ? xmlvalues::wattsInFile(e->power) : -1;
        if (hr || temperature || cadence >= 0 || watts >= 0) {
            xml.writeStartElement(QStringLiteral("extensions"));
            // Tested again without the power: a point with only 250 W gets extensions holding
            // PowerInWatts, not an empty TrackPointExtension beside it.
            if (hr || temperature || cadence >= 0) {
                // The extension's schema fixes this order.
                xml.writeStartElement(QStringLiteral("gpxtpx:TrackPointExtension"));
                if (temperature)
                    xml.writeTextElement(QStringLiteral("gpxtpx:atemp"), text.shortest(e->temperature));
                if (hr)
                    xml.writeTextElement(QStringLiteral("gpxtpx:hr"), text.integer(p.hr));
                if (cadence >= 0)
                    xml.writeTextElement(QStringLiteral("gpxtpx:cad"), text.integer(cadence));
                xml.writeEndElement();
            }
            if (watts >= 0) {
                // GPX takes extensions of other namespaces only; the power
                // extension's is declared where it is used, so a file
                // without power keeps the root it always had.
                xml.writeStartElement(QStringLiteral("pwr:PowerInWatts"));
                // Must stand before writeCharacters, which closes the start tag that carries this
                // declaration.
                xml.writeNamespace(QStringLiteral("http://www.garmin.com/xmlschemas/PowerExtension/v1"),
                                   QStringLiteral("pwr"));
                xml.writeCharacters(text.integer(watts));
                xml.writeEndElement();
            }
            xml.writeEndElement(); // extensions
        }
        xml.writeEndElement(); // trkpt
    });
    xml.writeEndElement(); // trkseg
    xml.writeEndElement(); // trk
}

void GpxFormat::end(QXmlStreamWriter &xml) const
{
    // Closes gpx, the one element still open, since writeRun closes all it opens.
    xml.writeEndElement();
    xml.writeEndDocument();
}

const GpxFormat &gpxFormat()
{
    static const GpxFormat format;
    return format;
}
