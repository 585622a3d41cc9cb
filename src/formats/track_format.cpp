#include "formats/track_format.h"

#include "base/app_error.h"
#include "formats/formats_texts.h"
#include "formats/gpx_format.h"
#include "formats/tcx_format.h"
#include "formats/xml_track_format.h"
#include "store/track_store.h"

#include <QSaveFile>
#include <QSet>
#include <QXmlStreamWriter>
#include <array>

std::span<const TrackFormat *const> trackFormats()
{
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

bool XmlTrackFormat::write(const TrackStore &store, const std::vector<RunSummary> &runs, QIODevice &out,
                           QTimeZone zone) const
{
    LocalToUtc time(std::move(zone));
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    begin(xml);
    for (const RunSummary &r : runs) {
        writeRun(xml, store, r, time);
        if (xml.hasError())
            break;
    }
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
        if (!s)
            throw AppError(noSuchRunText(r, store.path()));
        out.push_back(std::move(*s));
    }
    return out;
}

void writeRuns(const TrackStore &store, const std::vector<RunSummary> &runs, const TrackFormat &format,
               QIODevice &out, const QString &name, QTimeZone zone)
{
    if (!format.write(store, runs, out, std::move(zone)))
        throw AppError(QString::fromUtf8(formatstext::kWriteFailed).arg(name, out.errorString()));
}

void exportRunsToFile(const TrackStore &store, const QList<qint32> &runs, const TrackFormat &format,
                      const QString &path, QTimeZone zone)
{
    const std::vector<RunSummary> summaries = runsToExport(store, runs);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QString::fromUtf8(formatstext::kCreateFailed).arg(path, file.errorString()));
    writeRuns(store, summaries, format, file, path, std::move(zone));
    if (!file.commit())
        throw AppError(QString::fromUtf8(formatstext::kWriteFailed).arg(path, file.errorString()));
}
