#include "formats/xml_track_reader.h"

#include "base/app_error.h"
#include "formats/formats_texts.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <charconv>

namespace formats
{
namespace
{

using runimport::ImportedPoint;

constexpr int kProgressEvery = 1024; // points

bool isXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

QStringView trimmed(QStringView s)
{
    while (!s.isEmpty() && isXmlSpace(s.front().unicode()))
        s = s.mid(1);
    while (!s.isEmpty() && isXmlSpace(s.back().unicode()))
        s.chop(1);
    return s;
}

// Digits in [i, i + n) as a number; -1 when any is not a digit.
int digits(QStringView s, qsizetype i, qsizetype n)
{
    if (i + n > s.size())
        return -1;
    int v = 0;
    for (qsizetype k = i; k < i + n; ++k) {
        const char16_t c = s[k].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

class Reader
{
  public:
    Reader(QIODevice &in, runimport::ActivitySink &sink, const ReadProgress &progress)
        : m_in(in), m_xml(&in), m_sink(sink), m_progress(progress)
    {
    }

    void read(XmlTrackKind kind)
    {
        if (m_xml.readNextStartElement()) {
            if (kind == XmlTrackKind::Gpx)
                readGpx();
            else
                readTcx();
        }
        // Whatever follows the root must still be well-formed.
        while (!m_xml.atEnd() && !m_xml.hasError())
            m_xml.readNext();
        checkXml();
    }

  private:
    bool is(QLatin1StringView name) const { return m_xml.name() == name; }

    void checkXml()
    {
        if (m_xml.hasError())
            throw AppError(FaultKind::DataFormat, QString::fromUtf8(formatstext::kXmlError)
                                                      .arg(m_xml.lineNumber())
                                                      .arg(m_xml.columnNumber())
                                                      .arg(m_xml.errorString()));
    }

    // ---- GPX ----
    void readGpx()
    {
        while (m_xml.readNextStartElement()) {
            if (is(QLatin1StringView("trk")))
                readTrk();
            else
                m_xml.skipCurrentElement();
        }
    }

    void readTrk()
    {
        m_sink.beginActivity();
        while (m_xml.readNextStartElement()) {
            if (is(QLatin1StringView("trkseg")))
                readTrkseg();
            else if (is(QLatin1StringView("desc")))
                m_sink.setComment(m_xml.readElementText());
            else
                m_xml.skipCurrentElement();
        }
        checkXml();
        m_sink.endActivity();
    }

    void readTrkseg()
    {
        while (m_xml.readNextStartElement()) {
            if (is(QLatin1StringView("trkpt")))
                readTrkpt();
            else
                m_xml.skipCurrentElement();
        }
    }

    void readTrkpt()
    {
        ImportedPoint p;
        const QXmlStreamAttributes attrs = m_xml.attributes();
        for (const QXmlStreamAttribute &a : attrs) {
            if (a.name() == QLatin1StringView("lat"))
                p.lat = number(a.value(), u"lat");
            else if (a.name() == QLatin1StringView("lon"))
                p.lon = number(a.value(), u"lon");
        }
        while (m_xml.readNextStartElement()) {
            if (is(QLatin1StringView("time")))
                p.utcMs = time(elementText());
            else if (is(QLatin1StringView("ele")))
                p.altitude = number(elementText(), u"ele");
            else if (is(QLatin1StringView("speed")))
                p.speedMs = number(elementText(), u"speed");
            else if (is(QLatin1StringView("extensions")))
                readExtensions(p);
            else
                m_xml.skipCurrentElement();
        }
        addPoint(p);
    }

    // The heart rate and speed of a TrackPointExtension (v1 has hr, v2 hr and
    // speed), found by their local names at any depth, so that neither the
    // prefix nor other extensions around them matter.
    void readExtensions(ImportedPoint &p)
    {
        int depth = 1;
        while (depth > 0 && !m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (is(QLatin1StringView("hr")))
                    p.heartRate = heartRate(elementText(), u"hr");
                else if (is(QLatin1StringView("speed")))
                    p.speedMs = number(elementText(), u"speed");
                else
                    ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
            }
        }
    }

    // ---- TCX ----
    void readTcx()
    {
        while (m_xml.readNextStartElement()) {
            if (is(QLatin1StringView("Activities")))
                readActivities();
            else
                m_xml.skipCurrentElement(); // Courses are plans, not runs
        }
    }

    void readActivities()
    {
        while (m_xml.readNextStartElement()) {
            if (is(QLatin1StringView("Activity")))
                readActivity();
            else
                m_xml.skipCurrentElement();
        }
    }

    void readActivity()
    {
        m_sink.beginActivity();
        while (m_xml.readNextStartElement()) {
            if (is(QLatin1StringView("Lap")))
                readLap();
            else if (is(QLatin1StringView("Notes")))
                m_sink.setComment(m_xml.readElementText());
            else
                m_xml.skipCurrentElement();
        }
        checkXml();
        m_sink.endActivity();
    }

    void readLap()
    {
        while (m_xml.readNextStartElement()) {
            if (is(QLatin1StringView("Track")))
                readTrack();
            else
                m_xml.skipCurrentElement();
        }
    }

    void readTrack()
    {
        while (m_xml.readNextStartElement()) {
            if (is(QLatin1StringView("Trackpoint")))
                readTrackpoint();
            else
                m_xml.skipCurrentElement();
        }
    }

    void readTrackpoint()
    {
        ImportedPoint p;
        while (m_xml.readNextStartElement()) {
            if (is(QLatin1StringView("Time"))) {
                p.utcMs = time(elementText());
            } else if (is(QLatin1StringView("Position"))) {
                while (m_xml.readNextStartElement()) {
                    if (is(QLatin1StringView("LatitudeDegrees")))
                        p.lat = number(elementText(), u"LatitudeDegrees");
                    else if (is(QLatin1StringView("LongitudeDegrees")))
                        p.lon = number(elementText(), u"LongitudeDegrees");
                    else
                        m_xml.skipCurrentElement();
                }
            } else if (is(QLatin1StringView("AltitudeMeters"))) {
                p.altitude = number(elementText(), u"AltitudeMeters");
            } else if (is(QLatin1StringView("HeartRateBpm"))) {
                while (m_xml.readNextStartElement()) {
                    if (is(QLatin1StringView("Value")))
                        p.heartRate = heartRate(elementText(), u"HeartRateBpm");
                    else
                        m_xml.skipCurrentElement();
                }
            } else if (is(QLatin1StringView("Extensions"))) {
                readTpx(p);
            } else {
                m_xml.skipCurrentElement();
            }
        }
        addPoint(p);
    }

    void readTpx(ImportedPoint &p)
    {
        int depth = 1;
        while (depth > 0 && !m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (is(QLatin1StringView("Speed")))
                    p.speedMs = number(elementText(), u"Speed");
                else
                    ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
            }
        }
    }

    // ---- values ----
    // The text of a value element, as readElementText() gives it, but in a
    // buffer that is reused from point to point: a value costs no
    // allocation. Valid until the next call.
    QStringView elementText()
    {
        m_text.resize(0);
        for (bool done = false; !done;) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                m_text.append(m_xml.text());
                break;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::StartElement:
                m_xml.raiseError(QStringLiteral("Expected character data."));
                done = true;
                break;
            default: // the end tag, or an error
                done = true;
                break;
            }
        }
        checkXml();
        return m_text;
    }

    void addPoint(const ImportedPoint &p)
    {
        checkXml();
        m_sink.addPoint(p);
        if (m_progress && ++m_points % kProgressEvery == 0 && !m_progress(m_in.pos()))
            throw AppError(FaultKind::Cancelled, QString::fromUtf8(formatstext::kCancelled));
    }

    double number(QStringView text, QStringView element)
    {
        const QStringView t = trimmed(text);
        char buf[64] = {};
        double v = 0;
        bool ok = !t.isEmpty() && t.size() < qsizetype(sizeof buf);
        if (ok) {
            for (qsizetype i = 0; i < t.size(); ++i) {
                const char16_t c = t[i].unicode();
                ok = ok && c < 128;
                buf[i] = char(c);
            }
            // from_chars takes no leading "+"; XML numbers may have one.
            const char *b = buf + (buf[0] == '+' ? 1 : 0);
            const char *e = buf + t.size();
            const auto r = std::from_chars(b, e, v);
            ok = ok && r.ec == std::errc() && r.ptr == e && std::isfinite(v);
        }
        if (!ok)
            throw AppError(FaultKind::DataFormat, QString::fromUtf8(formatstext::kBadNumber)
                                                      .arg(text.left(40).toString(), element.toString())
                                                      .arg(m_xml.lineNumber()));
        return v;
    }

    int heartRate(QStringView text, QStringView element)
    {
        const double v = number(text, element);
        // A rate the device could not have measured reads as none.
        return (v >= 0 && v <= 255) ? int(std::lround(v)) : -1;
    }

    qint64 time(QStringView text)
    {
        const std::optional<qint64> t = parseXmlDateTime(trimmed(text));
        if (!t)
            throw AppError(FaultKind::DataFormat, QString::fromUtf8(formatstext::kBadTime)
                                                      .arg(text.left(40).toString())
                                                      .arg(m_xml.lineNumber()));
        return *t;
    }

    QIODevice &m_in;
    QXmlStreamReader m_xml;
    runimport::ActivitySink &m_sink;
    const ReadProgress &m_progress;
    qint64 m_points = 0;
    QString m_text;
};

} // namespace

std::optional<qint64> parseXmlDateTime(QStringView s)
{
    // YYYY-MM-DDThh:mm:ss
    if (s.size() < 19 || s[4] != u'-' || s[7] != u'-' || s[10] != u'T' || s[13] != u':' || s[16] != u':')
        return std::nullopt;
    const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
    const int h = digits(s, 11, 2), mi = digits(s, 14, 2), sec = digits(s, 17, 2);
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 24 || mi < 0 || mi > 59 || sec < 0 || sec > 60)
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d > kDays[mo - 1] + (mo == 2 && isLeap(y)))
        return std::nullopt;
    qsizetype i = 19;
    int ms = 0;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        int scale = 100, n = 0;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            ms += (s[i].unicode() - u'0') * scale;
            scale /= 10;
            ++i;
            ++n;
        }
        if (n == 0)
            return std::nullopt;
    }
    // 24:00:00 is the end of the day; a leap second is taken as the next one.
    if (h == 24 && (mi != 0 || sec != 0 || ms != 0))
        return std::nullopt;
    qint64 offsetMin = 0;
    if (i < s.size()) {
        if (s[i] == u'Z' && i + 1 == s.size()) {
            ++i;
        } else if ((s[i] == u'+' || s[i] == u'-') && i + 6 == s.size() && s[i + 3] == u':') {
            const int oh = digits(s, i + 1, 2), om = digits(s, i + 4, 2);
            if (oh < 0 || oh > 14 || om < 0 || om > 59)
                return std::nullopt;
            offsetMin = (oh * 60 + om) * (s[i] == u'-' ? -1 : 1);
            i += 6;
        } else {
            return std::nullopt;
        }
    }
    const qint64 days = daysFromCivil(y, mo, d);
    return ((days * 24 + h) * 60 + mi - offsetMin) * 60000 + qint64(sec) * 1000 + ms;
}

void readXmlTracks(QIODevice &in, XmlTrackKind kind, runimport::ActivitySink &sink,
                   const ReadProgress &progress)
{
    Reader(in, sink, progress).read(kind);
}

} // namespace formats
