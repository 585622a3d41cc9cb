/*
 * Turns a list of run numbers into a file of a chosen format. An export checks the output path,
 * then loads the summary of each run, and only then opens the output, so a run the store does not
 * hold stops it before a byte is written. The chosen format gets the summaries and streams to the
 * device. XML formats share one write loop, which drives their begin, writeRun and end in that
 * order on a single writer.
 */
#include "formats/track_format.h"

#include "base/app_error.h"
#include "base/output_file.h"
#include "formats/formats_texts.h"
#include "formats/gpx_format.h"
#include "formats/tcx_format.h"
#include "formats/xml_track_format.h"
#include "formats/xml_values.h"
#include "store/output_guard.h"
#include "store/track_store.h"

#include <QSet>
#include <QXmlStreamWriter>
#include <array>
#include <cerrno>

namespace
{

// Below 0x20 just tab, line feed and carriage return pass; surrogates, 0xFFFE and 0xFFFF do not.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

QString xmlvalues::xmlSafeText(const QString &text)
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
        // A character above 0xFFFF, such as 0x1F600, goes back as two UTF-16 units and a replaced
        // one takes a single unit, so the result fits the reserved size.
        out += QStringView(QChar::fromUcs4(c));
    }
    return out;
}

std::span<const TrackFormat *const> trackFormats()
{
    // Static, because the returned span only points into this array and callers keep using it
    // after the return.
    static const std::array<const TrackFormat *, 2> table = {&gpxFormat(), &tcxFormat()};
    return table;
}

const TrackFormat *trackFormatNamed(const QString &name)
{
    for (const TrackFormat *f : trackFormats()) {
        if (f->name() == name)
            return f;
    }
    return nullptr;
}

const TrackFormat *trackFormatOfFilter(const QString &filter)
{
    for (const TrackFormat *f : trackFormats()) {
        if (f->filter() == filter)
            return f;
    }
    return nullptr;
}

bool XmlTrackFormat::write(const TrackStore &store, const std::vector<RunSummary> &runs, QIODevice &out) const
{
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    begin(xml);
    for (const RunSummary &r : runs) {
        writeRun(xml, store, r);
        if (xml.hasError())
            break;
    }
    // After a device error the closing elements are skipped, and the caller learns of it from the
    // result.
    if (!xml.hasError())
        end(xml);
    return !xml.hasError();
}

std::vector<RunSummary> runsToExport(const TrackStore &store, const QList<qint32> &runs)
{
    std::vector<RunSummary> out;
    QSet<qint32> seen;
    for (qint32 r : runs) {
        if (seen.contains(r))
            continue;
        seen.insert(r);
        std::optional<RunSummary> s = store.run(r);
        // One unknown run throws away the whole list: nothing is exported in part.
        if (!s)
            throw noSuchRunError(r, store.path());
        out.push_back(std::move(*s));
    }
    return out;
}

void writeRuns(const TrackStore &store, const std::vector<RunSummary> &runs, const TrackFormat &format,
               QIODevice &out, const QString &name)
{
    // Every text is made fit for XML before it is written, so a failure is
    // the device's, and errno still holds the system's reason.
    errno = 0;
    // errno was zeroed just before, so a value left by an earlier call cannot pass as the reason
    // for this failure.
    if (!format.write(store, runs, out))
        throw AppError(
            QString::fromUtf8(formatstext::kWriteFailed).arg(name, writeFailureReason(out, errno)));
}

void exportRunsToFile(const TrackStore &store, const QList<qint32> &runs, const TrackFormat &format,
                      const QString &path)
{
    refuseOutputOverDataFile(path, store.path());
    const std::vector<RunSummary> summaries = runsToExport(store, runs);
    writeOutputFile(path, [&](QIODevice &file) { writeRuns(store, summaries, format, file, path); });
}
