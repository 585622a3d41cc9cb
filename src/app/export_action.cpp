#include "app/export_action.h"

#include "base/app_error.h"
#include "base/messenger.h"
#include "store/track_store.h"
#include "views/track_exporter.h"

#include <QFileDialog>
#include <QFileInfo>

namespace
{
const QString kGpxFilter = QStringLiteral("GPX 1.1 (*.gpx)");
const QString kTcxFilter = QStringLiteral("TCX (*.tcx)");
} // namespace

QStringList exportFilters()
{
    return {kGpxFilter, kTcxFilter};
}

ExportTarget askExportTarget(QWidget *parent, const QStringList &filters)
{
    ExportTarget t;
    t.filter = filters.value(0);
    t.path = QFileDialog::getSaveFileName(parent, QStringLiteral("Exportovat"), QString(),
                                          filters.join(QLatin1String(";;")), &t.filter);
    return t;
}

void exportSelectedRuns(QWidget *parent, TrackStore &store, const QList<qint32> &runs, Messenger &messenger,
                        const ExportFileDialog &dialog)
{
    if (runs.isEmpty()) {
        messenger.error(QStringLiteral("Nabyl zvolen žádný záznam!"));
        return;
    }
    const ExportTarget target = dialog(parent, exportFilters());
    if (target.path.isEmpty())
        return;
    const bool tcx = target.filter == kTcxFilter;
    const QString suffix = tcx ? QStringLiteral("tcx") : QStringLiteral("gpx");
    QString path = target.path;
    // A name typed without its extension gets the one of the chosen format,
    // as the dialog does not add it on every platform.
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + suffix;
    try {
        exportRunsToFile(store, runs, tcx ? ExportFormat::Tcx : ExportFormat::Gpx, path);
    } catch (const AppError &e) {
        messenger.error(e.userText());
    }
}
