/*
 * Turns stored runs into a GPX or TCX document. An export goes from exportRunsToFile, which checks
 * the path and looks up the runs, to writeRuns, which drives one exporter over one XML writer:
 * begin opens the outer elements, writeRun adds a run and closes what it opened, end closes the
 * rest. Points go from the store's callback straight into the writer and are not collected here.
 * Their local dates and times pass through the exporter's LocalToUtc, which remembers the offset
 * of the last day asked for, and their values through a ValueText whose buffer each new value
 * overwrites.
 */
#include "views/track_exporter.h"

#include "base/app_error.h"
#include "base/output_file.h"
#include "runs/run_summary_text.h"
#include "store/geo.h"
#include "store/output_guard.h"
#include "store/track_store.h"

#include <QDateTime>
#include <QSet>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cerrno>
#include <charconv>

namespace
{

constexpr qint64 kDayMs = 86400000;
constexpr qint64 kJulianDayOfEpoch = 2440588; // 1970-01-01

// A number or a time as text in a buffer of its own, handed to the writer as
// a QString that borrows the buffer: a point's values then cost no
// allocation of their own.
class ValueText
{
  public:
    // Shortest text that reads back to the same double, never localized.
    const QString &shortest(double v)
    {
        // The shortest form of a double takes at most 24 characters, as in
        // -2.2250738585072014e-308, so it fits.
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return set(buf, r.ptr);
    }
    const QString &fixed(double v, int decimals)
    {
        // The largest double has 309 digits before the point. With a sign, the point and 2
        // decimals that makes 313 characters; up to 89 decimals fit. m_buf has the same length, so
        // set() cannot run past it.
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        return set(buf, r.ptr);
    }
    const QString &integer(qint64 v)
    {
        // The longest qint64, -9223372036854775808, takes 20 characters.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return set(buf, r.ptr);
    }
    const QString &utc(qint64 utcMs)
    {
        // utcText writes into m_buf directly and may use up to kUtcTextMax units, so a larger
        // limit has to stop the build here.
        static_assert(sizeof m_buf / sizeof m_buf[0] >= LocalToUtc::kUtcTextMax);
        return borrow(LocalToUtc::utcText(utcMs, m_buf));
    }

  private:
    // Widens byte by byte, which is enough because to_chars writes ASCII only.
    const QString &set(const char *begin, const char *end)
    {
        qsizetype n = 0;
        for (const char *c = begin; c != end; ++c)
            m_buf[n++] = char16_t(uchar(*c));
        return borrow(n);
    }
    const QString &borrow(qsizetype n)
    {
        // fromRawData copies nothing: the text is good only until the next call on this object,
        // which overwrites the buffer, and no longer than the object itself. So one ValueText
        // cannot supply two arguments of the same call, and a QString copied from it is no way to
        // keep a value.
        m_text = QString::fromRawData(reinterpret_cast<const QChar *>(m_buf), n);
        return m_text;
    }
    char16_t m_buf[400];
    QString m_text;
};

// Writes the value with leading zeros, filling from the right, and returns the place after the
// last digit so that calls can be chained: 7 at width 2 gives 07. The value must not be negative,
// and digits beyond the width are lost: 123 at width 2 gives 23.
char16_t *putDigits(char16_t *out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// A heart rate the device did not record reads 0. Both formats keep it in an
// unsigned byte, so anything outside 1..255 is left out as well rather than
// making the file invalid.
bool hasHeartRate(qint32 tep)
{
    return tep > 0 && tep <= 255;
}

const QString kRunName = QStringLiteral("Záznam č. %1");

// The characters XML 1.0 allows. Below 0x20 only tab, line feed and carriage return pass; 0xFFFE
// and 0xFFFF do not.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

// Puts U+FFFD in place of each character XML forbids, so a, 0x01, b becomes a, U+FFFD, b. The text
// is read as whole code points because a character above 0xFFFF is two surrogates in UTF-16, and
// each of them alone would fail the test.
QString xmlSafeText(const QString &text)
{
    // Almost every comment is clean: it is then handed on without a copy.
    bool clean = true;
    for (char32_t c : QStringView(text).toUcs4())
        if (!isXmlChar(c)) {
            clean = false;
            break;
        }
    if (clean)
        return text;
    QString out;
    out.reserve(text.size());
    for (char32_t c : QStringView(text).toUcs4()) {
        if (!isXmlChar(c))
            c = 0xFFFD;
        out += QStringView(QChar::fromUcs4(c));
    }
    return out;
}

LocalToUtc::LocalToUtc(QTimeZone zone) : m_zone(std::move(zone)) {}

// Reads the date and time as local in m_zone. The zone is asked only when the date differs from
// the last call's, so a run of points from one day costs one lookup. At one hour ahead of UTC,
// 1970-01-02 01:00 is 90000000 ms local, less 3600000 gives 86400000, midnight UTC.
qint64 LocalToUtc::utcMs(const QDate &date, const QTime &time)
{
    const qint64 localMs = stampMs(date, time) - kJulianDayOfEpoch * kDayMs;
    if (date != m_day) {
        m_day = date;
        const QDateTime start(date, QTime(0, 0), m_zone);
        const QDateTime next(date.addDays(1), QTime(0, 0), m_zone);
        m_dayOffsetMs = qint64(start.offsetFromUtc()) * 1000;
        m_dayUniform = start.offsetFromUtc() == next.offsetFromUtc();
        // Equal offsets at both midnights do not prove a steady day, as the clock could move and
        // move back in between. The day counts as uniform only if the next transition is missing
        // or not before the following midnight.
        if (m_dayUniform && m_zone.hasTransitions()) {
            const QTimeZone::OffsetData t = m_zone.nextTransition(start);
            m_dayUniform = !t.atUtc.isValid() || t.atUtc >= next;
        }
    }
    if (m_dayUniform)
        return localMs - m_dayOffsetMs;
    // On a day with a change no single offset fits: when clocks go from +1 h to +2 h, 01:30 is
    // 00:30 UTC but 03:30 is 01:30 UTC. Qt then works out each time by itself.
    return QDateTime(date, time, m_zone).toMSecsSinceEpoch();
}

QString LocalToUtc::utcText(const QDate &date, const QTime &time)
{
    return utcText(utcMs(date, time));
}

QString LocalToUtc::utcText(qint64 utcMs)
{
    char16_t buf[kUtcTextMax];
    const int n = utcText(utcMs, buf);
    // This QString copies the stack buffer, so unlike a ValueText it can be kept.
    return QString(reinterpret_cast<const QChar *>(buf), n);
}

// Writes the time without a closing zero and returns its length; out must have room for
// kUtcTextMax units. Milliseconds appear only when there are some: 1000 gives
// 1970-01-01T00:00:01Z, 1500 gives 1970-01-01T00:00:01.500Z.
int LocalToUtc::utcText(qint64 utcMs, char16_t *out)
{
    qint64 days = utcMs / kDayMs;
    qint64 ms = utcMs % kDayMs;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest. For -1 the day
    // becomes -1 and the rest 86399999, which is 1969-12-31T23:59:59.999Z.
    if (ms < 0) {
        ms += kDayMs;
        --days;
    }
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(days + kJulianDayOfEpoch).getDate(&y, &m, &d);
    if (y < 0 || y > 9999) { // outside what xsd:dateTime's four digits hold plainly
        const QString t = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(Qt::ISODateWithMs);
        // Cut to the size the caller's buffer is required to have.
        const qsizetype n = std::min<qsizetype>(t.size(), kUtcTextMax);
        std::copy_n(t.utf16(), n, out);
        return int(n);
    }
    char16_t *p = out;
    p = putDigits(p, y, 4);
    *p++ = u'-';
    p = putDigits(p, m, 2);
    *p++ = u'-';
    p = putDigits(p, d, 2);
    *p++ = u'T';
    const int secs = int(ms / 1000);
    p = putDigits(p, secs / 3600, 2);
    *p++ = u':';
    p = putDigits(p, secs / 60 % 60, 2);
    *p++ = u':';
    p = putDigits(p, secs % 60, 2);
    if (ms % 1000) {
        *p++ = u'.';
        p = putDigits(p, int(ms % 1000), 3);
    }
    *p++ = u'Z';
    return int(p - out);
}

void GpxExporter::begin(QXmlStreamWriter &xml)
{
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("gpx"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    // writeRun spells this prefix out in its element names, so the two must change together.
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

// Writes the run as one track with one segment. GPX fixes the order of the children: name, desc,
// number, then trkseg, and within a point ele, time, then extensions.
void GpxExporter::writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run)
{
    ValueText text;
    xml.writeStartElement(QStringLiteral("trk"));
    xml.writeTextElement(QStringLiteral("name"), kRunName.arg(run.run));
    if (!run.comment.isEmpty())
        xml.writeTextElement(QStringLiteral("desc"), xmlSafeText(run.comment));
    xml.writeTextElement(QStringLiteral("number"), QString::number(run.run));
    xml.writeStartElement(QStringLiteral("trkseg"));
    store.forEachPoint(run.run, [&](const TrackPoint &p) {
        xml.writeStartElement(QStringLiteral("trkpt"));
        xml.writeAttribute(QStringLiteral("lat"), text.shortest(p.z_sirka));
        xml.writeAttribute(QStringLiteral("lon"), text.shortest(p.z_delka));
        xml.writeTextElement(QStringLiteral("ele"), text.shortest(p.n_vyska));
        xml.writeTextElement(QStringLiteral("time"), text.utc(m_time.utcMs(p.datum, p.cas)));
        // Without a usable heart rate the whole extensions block is left out, not written empty.
        if (hasHeartRate(p.tep)) {
            xml.writeStartElement(QStringLiteral("extensions"));
            xml.writeStartElement(QStringLiteral("gpxtpx:TrackPointExtension"));
            xml.writeTextElement(QStringLiteral("gpxtpx:hr"), text.integer(p.tep));
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement(); // trkpt
    });
    xml.writeEndElement(); // trkseg
    xml.writeEndElement(); // trk
}

void GpxExporter::end(QXmlStreamWriter &xml)
{
    xml.writeEndElement();
    xml.writeEndDocument();
}

// Leaves two elements open, TrainingCenterDatabase and Activities, which end() closes in reverse.
void TcxExporter::begin(QXmlStreamWriter &xml)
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

// Writes the run as one Activity with a single Lap that carries the totals. The TCX schema fixes
// the order of the children, with the totals ahead of Track and Notes after the Lap, so elements
// cannot be moved freely.
void TcxExporter::writeRun(QXmlStreamWriter &xml, const TrackStore &store, const RunSummary &run)
{
    ValueText text;
    // The lap's figures come before its points: SQLite counts them, so
    // memory stays flat however long the run is.
    const TrackStore::RunPeaks peaks = store.runPeaks(run.run);
    const double maxSpeedKmh = peaks.maxSpeed;
    const qint64 hrSum = peaks.hrSum, hrCount = peaks.hrCount;
    const qint32 hrMax = peaks.hrMax;
    // A stamp is the Julian day times kDayMs plus the local milliseconds of that day; quotient and
    // rest give the two back. Going through m_time, as the points do, keeps the lap's times in
    // step with theirs.
    auto utcOfStamp = [&](qint64 stamp) {
        return m_time.utcMs(QDate::fromJulianDay(stamp / kDayMs),
                            QTime::fromMSecsSinceStartOfDay(stamp % kDayMs));
    };
    const qint64 startUtc = utcOfStamp(run.minStampMs);
    const qint64 endUtc = utcOfStamp(run.maxStampMs);
    const QString start = LocalToUtc::utcText(startUtc);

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
    // From km/h to the m/s TCX uses: 36 becomes 10.
    xml.writeTextElement(QStringLiteral("MaximumSpeed"), text.shortest(maxSpeedKmh / 3.6));
    // TCX requires Calories in a Lap, as it does Intensity and TriggerMethod below; these are the
    // same for every run.
    xml.writeTextElement(QStringLiteral("Calories"), QStringLiteral("0"));
    // Guards the division as well: a run with no counted heart rate gets neither element. The
    // average is rounded, so a sum of 301 over 2 values gives 151.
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
    bool first = true;
    geo::LatTrig latPrev;
    double lonPrev = 0, km = 0;
    store.forEachPoint(run.run, [&](const TrackPoint &p) {
        const geo::LatTrig lat = geo::latTrig(p.z_sirka * geo::kDegToRad);
        const double lon = p.z_delka * geo::kDegToRad;
        // The first point has no step before it and gets 0.00. Later ones reuse the previous
        // point's latitude terms, so those are computed once per point.
        if (!first)
            km += geo::stepKm(latPrev, lat, lonPrev, lon);
        first = false;
        latPrev = lat;
        lonPrev = lon;
        xml.writeStartElement(QStringLiteral("Trackpoint"));
        xml.writeTextElement(QStringLiteral("Time"), text.utc(m_time.utcMs(p.datum, p.cas)));
        xml.writeStartElement(QStringLiteral("Position"));
        xml.writeTextElement(QStringLiteral("LatitudeDegrees"), text.shortest(p.z_sirka));
        xml.writeTextElement(QStringLiteral("LongitudeDegrees"), text.shortest(p.z_delka));
        xml.writeEndElement();
        xml.writeTextElement(QStringLiteral("AltitudeMeters"), text.shortest(p.n_vyska));
        // Only the text is rounded, never km, so rounding errors do not add up along the run:
        // 0.0105 km is written as 10.50.
        xml.writeTextElement(QStringLiteral("DistanceMeters"), text.fixed(km * 1000.0, 2));
        if (hasHeartRate(p.tep)) {
            xml.writeStartElement(QStringLiteral("HeartRateBpm"));
            xml.writeTextElement(QStringLiteral("Value"), text.integer(p.tep));
            xml.writeEndElement();
        }
        xml.writeEndElement(); // Trackpoint
    });
    xml.writeEndElement(); // Track
    xml.writeEndElement(); // Lap
    if (!run.comment.isEmpty())
        xml.writeTextElement(QStringLiteral("Notes"), xmlSafeText(run.comment));
    xml.writeEndElement(); // Activity
}

void TcxExporter::end(QXmlStreamWriter &xml)
{
    xml.writeEndElement(); // Activities
    xml.writeEndElement();
    xml.writeEndDocument();
}

std::unique_ptr<TrackExporter> makeTrackExporter(ExportFormat format, QTimeZone zone)
{
    // Every format other than Tcx gets the GPX exporter, so a new one needs its own branch here.
    if (format == ExportFormat::Tcx)
        return std::make_unique<TcxExporter>(std::move(zone));
    return std::make_unique<GpxExporter>(std::move(zone));
}

// Keeps the order of first mention and drops repeats: 3, 1, 3 gives 3, 1. One unknown run fails
// the whole request.
std::vector<RunSummary> runsToExport(const TrackStore &store, const QList<qint32> &runs)
{
    std::vector<RunSummary> out;
    QSet<qint32> seen;
    for (qint32 r : runs) {
        if (seen.contains(r))
            continue;
        seen.insert(r);
        std::optional<RunSummary> s = store.run(r);
        if (!s)
            throw AppError(noSuchRunText(r, store.path()));
        out.push_back(std::move(*s));
    }
    return out;
}

// The caller provides the device; name serves only the error message. An empty list still gives a
// complete document without runs.
void writeRuns(const TrackStore &store, const std::vector<RunSummary> &runs, ExportFormat format,
               QIODevice &out, const QString &name, QTimeZone zone)
{
    std::unique_ptr<TrackExporter> exporter = makeTrackExporter(format, std::move(zone));
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    // Successful calls do not reset errno, so a value left from earlier work could otherwise be
    // reported as the reason.
    errno = 0;
    exporter->begin(xml);
    for (const RunSummary &r : runs) {
        exporter->writeRun(xml, store, r);
        // After a failed write the remaining runs are not read from the store, and the closing
        // elements are skipped too.
        if (xml.hasError())
            break;
    }
    if (!xml.hasError())
        exporter->end(xml);
    // Every text is made fit for XML before it is written, so an error here
    // is the device's, and errno still holds the system's reason.
    if (xml.hasError())
        throw AppError(QStringLiteral("Do souboru %1 se nepodařilo zapsat: %2")
                           .arg(name, writeFailureReason(out, errno)));
}

void exportRunsToFile(const TrackStore &store, const QList<qint32> &runs, ExportFormat format,
                      const QString &path, QTimeZone zone)
{
    refuseOutputOverDataFile(path, store.path());
    // Looked up before writeOutputFile is called, so an unknown run ends the export before any
    // output is begun.
    const std::vector<RunSummary> summaries = runsToExport(store, runs);
    writeOutputFile(path, [&](QIODevice &file) { writeRuns(store, summaries, format, file, path, zone); });
}
