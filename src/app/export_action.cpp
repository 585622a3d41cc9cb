/*
 * Exports chosen runs to a file the user names. The registered formats supply the dialog's
 * filters, and the filter that comes back selects the format that writes the file. The result is a
 * sentence for the user, or an empty string when nothing was chosen, the dialog was cancelled or
 * the export failed with an AppError.
 */
#include "app/export_action.h"

#include "app/app_texts.h"
#include "app/window_texts.h"
#include "base/app_error.h"
#include "base/messenger.h"
#include "formats/track_format.h"
#include "workspace/workspace.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QStringList exportFilters()
{
    QStringList filters;
    for (const TrackFormat *f : trackFormats())
        filters.append(f->filter());
    return filters;
}

ExportTarget askExportTarget(QWidget *parent, const QStringList &filters)
{
    ExportTarget t;
    // The first filter is preselected; the dialog replaces it with the one the user picks.
    t.filter = filters.value(0);
    t.path = QFileDialog::getSaveFileName(parent, QString::fromUtf8(windowtext::kExportTitle), QString(),
                                          filters.join(QLatin1String(";;")), &t.filter);
    return t;
}

QString exportDoneText(int runs, const QString &path)
{
    const QString where = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    return windowtext::exported(runs, where);
}

QString exportSelectedRuns(QWidget *parent, const Workspace &workspace, const QList<qint32> &runs,
                           Messenger &messenger, const ExportFileDialog &dialog)
{
    if (runs.isEmpty()) {
        messenger.error(QString::fromUtf8(apptext::kNoRunChosen));
        return {};
    }
    const ExportTarget target = dialog(parent, exportFilters());
    if (target.path.isEmpty())
        return {};
    // A filter the dialog did not offer (none chosen) means the first one.
    const TrackFormat *chosen = trackFormatOfFilter(target.filter);
    const TrackFormat &format = chosen ? *chosen : *trackFormats().front();
    const QString suffix = format.suffix();
    // With the suffix "gpx", "run.v2" becomes "run.v2.gpx", while "run.GPX" stays as typed.
    QString path = target.path;
    // A name typed without its extension gets the one of the chosen format,
    // as the dialog does not add it on every platform.
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + suffix;
    // Only an AppError is reported here; other exceptions pass on to the caller.
    try {
        workspace.exportRuns(runs, format, path);
    } catch (const AppError &e) {
        messenger.error(e.userText());
        return {};
    }
    return exportDoneText(int(runs.size()), path);
}
