#include "formats/xml_track_reader.h"

#include "base/app_error.h"
#include "formats/formats_texts.h"

#include "formats/xml_stream.h"

#include <QIODevice>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace formats
{
namespace
{

using runimport::ImportedPoint;

constexpr int kProgressEvery = 1024; // points

// Text of either width as UTF-16 code units: the times and numbers read
// straight from the file's bytes and from a QString alike.
template <typename View> char16_t unit(View s, qsizetype i)
{
    if constexpr (std::is_same_v<View, QStringView>)
        return s[i].unicode();
    else
        return char16_t(uchar(s[i]));
}

bool isXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

template <typename View> View trimmed(View s)
{
    while (!s.isEmpty() && isXmlSpace(unit(s, 0)))
        s = s.sliced(1);
    while (!s.isEmpty() && isXmlSpace(unit(s, s.size() - 1)))
        s.chop(1);
    return s;
}

// Digits in [i, i + n) as a number; -1 when any is not a digit.
template <typename View> int digits(View s, qsizetype i, qsizetype n)
{
    if (i + n > s.size())
        return -1;
    int v = 0;
    for (qsizetype k = i; k < i + n; ++k) {
        const char16_t c = unit(s, k);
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

template <typename View> std::optional<qint64> parseDateTime(View s)
{
    // YYYY-MM-DDThh:mm:ss
    if (s.size() < 19 || unit(s, 4) != u'-' || unit(s, 7) != u'-' || unit(s, 10) != u'T' ||
        unit(s, 13) != u':' || unit(s, 16) != u':')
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
    if (i < s.size() && unit(s, i) == u'.') {
        ++i;
        int scale = 100, n = 0;
        while (i < s.size() && unit(s, i) >= u'0' && unit(s, i) <= u'9') {
            ms += (unit(s, i) - u'0') * scale;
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
        const char16_t c = unit(s, i);
        if (c == u'Z' && i + 1 == s.size()) {
            ++i;
        } else if ((c == u'+' || c == u'-') && i + 6 == s.size() && unit(s, i + 3) == u':') {
            const int oh = digits(s, i + 1, 2), om = digits(s, i + 4, 2);
            if (oh < 0 || oh > 14 || om < 0 || om > 59)
                return std::nullopt;
            offsetMin = (oh * 60 + om) * (c == u'-' ? -1 : 1);
            i += 6;
        } else {
            return std::nullopt;
        }
    }
    const qint64 days = daysFromCivil(y, mo, d);
    return ((days * 24 + h) * 60 + mi - offsetMin) * 60000 + qint64(sec) * 1000 + ms;
}

QString shown(QByteArrayView text)
{
    return QString::fromUtf8(text.first(std::min<qsizetype>(text.size(), 40)));
}

// The names of the elements that differ between the two formats; the rest of
// the reading is the same for both.
struct Names {
    QByteArrayView part, note;
    QByteArrayView sport; // the child element naming the sport; TCX names it in an attribute
};

struct SportWord {
    QByteArrayView word;
    Sport sport;
};

// GPX leaves the track's type free: these are the words (and the numbers
// of some services' exports) that writers use for the sports a run may be.
constexpr SportWord kGpxTypes[] = {
    {"running", Sport::Running}, {"run", Sport::Running},     {"9", Sport::Running},
    {"cycling", Sport::Cycling}, {"biking", Sport::Cycling},  {"ride", Sport::Cycling},
    {"1", Sport::Cycling},       {"walking", Sport::Walking}, {"10", Sport::Walking},
    {"hiking", Sport::Hiking},
};

// The values of a point's extensions, found by their local names.
enum class Extra : quint8 { HeartRate, Speed, Cadence, Power, Temperature };
struct ExtraName {
    QByteArrayView name;
    Extra extra;
};

// GPX: Garmin's TrackPointExtension (v1: atemp, hr, cad; v2 adds speed),
// and the power that services write beside it, bare (<power>) or in
// Garmin's power extension (<pwr:PowerInWatts>).
constexpr ExtraName kGpxExtras[] = {
    {"hr", Extra::HeartRate},      {"speed", Extra::Speed}, {"cad", Extra::Cadence},
    {"atemp", Extra::Temperature}, {"power", Extra::Power}, {"PowerInWatts", Extra::Power},
};
// TCX: the activity extension's TPX.
constexpr ExtraName kTcxExtras[] = {
    {"Speed", Extra::Speed}, {"RunCadence", Extra::Cadence}, {"Watts", Extra::Power}};

struct TriggerWord {
    QByteArrayView word;
    LapTrigger trigger;
};
// TCX's words for why a lap ended.
constexpr TriggerWord kTcxTriggers[] = {{"Manual", LapTrigger::Manual},
                                        {"Distance", LapTrigger::Distance},
                                        {"Location", LapTrigger::Position},
                                        {"Time", LapTrigger::Time},
                                        {"HeartRate", LapTrigger::HeartRate}};

// TCX's schema knows Running, Biking and Other; the MultiSport that gpsbabel
// may write there is no single sport, and reads as other.
constexpr SportWord kTcxSports[] = {{"Running", Sport::Running}, {"Biking", Sport::Cycling}};

// The sport a file's word names: any word outside `words` is other, and
// blank text names none. Writers differ in case and may pad the text.
template <size_t N> std::optional<Sport> sportNamed(QByteArrayView text, const SportWord (&words)[N])
{
    const QByteArrayView t = trimmed(text);
    if (t.isEmpty())
        return std::nullopt;
    for (const SportWord &w : words)
        if (t.compare(w.word, Qt::CaseInsensitive) == 0)
            return w.sport;
    return Sport::Other;
}

class Reader
{
  public:
    Reader(QIODevice &in, runimport::ActivitySink &sink, const ReadProgress &progress)
        : m_in(in), m_xml(in), m_sink(sink), m_progress(progress)
    {
    }

    void read(XmlTrackKind kind)
    {
        if (m_xml.readNextStartElement()) {
            if (kind == XmlTrackKind::Gpx) {
                // Routes and waypoints are plans and places, not runs.
                eachChild("trk", [&] { readActivity({"trkseg", "desc", "type"}, &Reader::readTrkseg); });
            } else {
                // Courses are plans, not runs.
                eachChild("Activities", [&] {
                    eachChild("Activity", [&] {
                        const auto sport = m_xml.attribute("Sport");
                        readActivity({"Lap", "Notes", {}}, &Reader::readLap,
                                     sport ? sportNamed(*sport, kTcxSports) : std::nullopt);
                    });
                });
            }
        }
        // Whatever follows the root must still be well-formed.
        m_xml.readToEnd();
    }

  private:
    bool is(QByteArrayView name) const { return m_xml.name() == name; }

    // Reads each child element called `name` with `readOne`, and passes over
    // the others.
    template <typename F> void eachChild(QByteArrayView name, F &&readOne)
    {
        while (m_xml.readNextStartElement()) {
            if (is(name))
                readOne();
            else
                m_xml.skipCurrentElement();
        }
    }

    // A GPX trk or a TCX Activity: its parts (segments, laps) in order, its
    // note and its sport (`sport` when its start tag names it).
    void readActivity(const Names &names, void (Reader::*readPart)(), std::optional<Sport> sport = {})
    {
        m_sink.beginActivity();
        if (sport)
            m_sink.setSport(*sport);
        while (m_xml.readNextStartElement()) {
            if (is(names.part)) {
                (this->*readPart)();
            } else if (is(names.note)) {
                m_sink.setComment(QString::fromUtf8(m_xml.readElementText()));
            } else if (!names.sport.isEmpty() && is(names.sport)) {
                if (const std::optional<Sport> named = sportNamed(m_xml.readElementText(), kGpxTypes))
                    m_sink.setSport(*named);
            } else {
                m_xml.skipCurrentElement();
            }
        }
        m_sink.endActivity();
    }

    // ---- GPX ----
    void readTrkseg()
    {
        eachChild("trkpt", [&] { readTrkpt(); });
    }

    void readTrkpt()
    {
        ImportedPoint p;
        if (const auto lat = m_xml.attribute("lat"))
            p.lat = number(*lat, "lat");
        if (const auto lon = m_xml.attribute("lon"))
            p.lon = number(*lon, "lon");
        while (m_xml.readNextStartElement()) {
            if (is("time"))
                p.utcMs = time(m_xml.readElementText());
            else if (is("ele"))
                p.altitude = number(m_xml.readElementText(), "ele");
            else if (is("speed"))
                p.speedMs = number(m_xml.readElementText(), "speed");
            else if (is("extensions"))
                readExtensions(p, kGpxExtras);
            else
                m_xml.skipCurrentElement();
        }
        addPoint(p);
    }

    // ---- TCX ----
    // A lap's own figures are the watch's; a lap without a start it can be
    // placed by is left out, its points kept.
    void readLap()
    {
        std::optional<qint64> start;
        if (const auto t = m_xml.attribute("StartTime"))
            start = parseDateTime(trimmed(*t));
        runimport::ImportedLap lap;
        while (m_xml.readNextStartElement()) {
            if (is("Track")) {
                eachChild("Trackpoint", [&] { readTrackpoint(); });
            } else if (is("TotalTimeSeconds")) {
                const double s = quietNumber(m_xml.readElementText());
                if (s >= 0 && s < 1e9)
                    lap.durationMs = std::llround(s * 1000);
            } else if (is("DistanceMeters")) {
                lap.distanceM = quietNumber(m_xml.readElementText());
            } else if (is("TriggerMethod")) {
                const QByteArrayView word = trimmed(m_xml.readElementText());
                for (const TriggerWord &w : kTcxTriggers)
                    if (word == w.word)
                        lap.trigger = w.trigger;
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (start) {
            lap.startUtcMs = *start;
            m_sink.addLap(lap);
        }
    }

    void readTrackpoint()
    {
        ImportedPoint p;
        while (m_xml.readNextStartElement()) {
            if (is("Time")) {
                p.utcMs = time(m_xml.readElementText());
            } else if (is("Position")) {
                while (m_xml.readNextStartElement()) {
                    if (is("LatitudeDegrees"))
                        p.lat = number(m_xml.readElementText(), "LatitudeDegrees");
                    else if (is("LongitudeDegrees"))
                        p.lon = number(m_xml.readElementText(), "LongitudeDegrees");
                    else
                        m_xml.skipCurrentElement();
                }
            } else if (is("AltitudeMeters")) {
                p.altitude = number(m_xml.readElementText(), "AltitudeMeters");
            } else if (is("HeartRateBpm")) {
                eachChild("Value", [&] { p.heartRate = heartRate(m_xml.readElementText(), "HeartRateBpm"); });
            } else if (is("Cadence")) {
                p.cadence = quietNumber(m_xml.readElementText());
            } else if (is("Extensions")) {
                readExtensions(p, kTcxExtras);
            } else {
                m_xml.skipCurrentElement();
            }
        }
        addPoint(p);
    }

    // The values of a point's extensions, found by their local names at any
    // depth, so that neither the prefix nor other extensions around them
    // matter. Cadence, power and temperature, which older versions passed
    // over, never refuse a file: a value that is no number is none.
    template <size_t N> void readExtensions(ImportedPoint &p, const ExtraName (&names)[N])
    {
        for (int depth = 1; depth > 0;) {
            switch (m_xml.next()) {
            case XmlStream::Token::StartElement: {
                const ExtraName *found = nullptr;
                for (const ExtraName &n : names)
                    if (is(n.name)) {
                        found = &n;
                        break;
                    }
                if (!found) {
                    ++depth;
                    break;
                }
                const QByteArrayView text = m_xml.readElementText();
                switch (found->extra) {
                case Extra::HeartRate:
                    p.heartRate = heartRate(text, found->name);
                    break;
                case Extra::Speed:
                    p.speedMs = number(text, found->name);
                    break;
                case Extra::Cadence:
                    p.cadence = quietNumber(text);
                    break;
                case Extra::Power:
                    p.powerW = quietNumber(text);
                    break;
                case Extra::Temperature:
                    p.temperatureC = quietNumber(text);
                    break;
                }
                break;
            }
            case XmlStream::Token::EndElement:
                --depth;
                break;
            case XmlStream::Token::EndDocument:
                return;
            }
        }
    }

    // ---- values ----
    void addPoint(const ImportedPoint &p)
    {
        m_sink.addPoint(p);
        if (m_progress && ++m_points % kProgressEvery == 0 && !m_progress(m_in.pos()))
            throw AppError(FaultKind::Cancelled, QString::fromUtf8(formatstext::kCancelled));
    }

    double number(QByteArrayView text, QByteArrayView element)
    {
        const QByteArrayView t = trimmed(text);
        double v = 0;
        bool ok = !t.isEmpty();
        if (ok) {
            // from_chars takes no leading "+"; XML numbers may have one.
            const char *b = t.data() + (t.startsWith('+') ? 1 : 0);
            const char *e = t.data() + t.size();
            const auto r = std::from_chars(b, e, v);
            ok = r.ec == std::errc() && r.ptr == e && std::isfinite(v);
        }
        if (!ok)
            m_xml.refuse(QString::fromUtf8(formatstext::kBadNumber)
                             .arg(shown(text), QString::fromLatin1(element))
                             .arg(m_xml.lineNumber()));
        return v;
    }

    // A number, or missing when the text is none.
    static double quietNumber(QByteArrayView text)
    {
        const QByteArrayView t = trimmed(text);
        if (t.isEmpty())
            return runimport::kMissing;
        const char *b = t.data() + (t.startsWith('+') ? 1 : 0);
        const char *e = t.data() + t.size();
        double v = 0;
        const auto r = std::from_chars(b, e, v);
        return r.ec == std::errc() && r.ptr == e && std::isfinite(v) ? v : runimport::kMissing;
    }

    int heartRate(QByteArrayView text, QByteArrayView element)
    {
        const double v = number(text, element);
        // A rate the device could not have measured reads as none.
        return (v >= 0 && v <= 255) ? int(std::lround(v)) : -1;
    }

    qint64 time(QByteArrayView text)
    {
        const std::optional<qint64> t = parseDateTime(trimmed(text));
        if (!t)
            m_xml.refuse(QString::fromUtf8(formatstext::kBadTime).arg(shown(text)).arg(m_xml.lineNumber()));
        return *t;
    }

    QIODevice &m_in;
    XmlStream m_xml;
    runimport::ActivitySink &m_sink;
    const ReadProgress &m_progress;
    qint64 m_points = 0;
};

} // namespace

std::optional<qint64> parseXmlDateTime(QStringView text)
{
    return parseDateTime(text);
}

void readXmlTracks(QIODevice &in, XmlTrackKind kind, runimport::ActivitySink &sink,
                   const ReadProgress &progress)
{
    Reader(in, sink, progress).read(kind);
}

} // namespace formats
