#include "app/export_action.h"

#include "base/app_error.h"
#include "base/messenger.h"
#include "formats/track_format.h"
#include "store/track_store.h"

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
    // A filter the dialog did not offer (none chosen) means the first one.
    const TrackFormat *chosen = trackFormatOfFilter(target.filter);
    const TrackFormat &format = chosen ? *chosen : *trackFormats().front();
    const QString suffix = format.suffix();
    QString path = target.path;
    // A name typed without its extension gets the one of the chosen format,
    // as the dialog does not add it on every platform.
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + suffix;
    try {
        exportRunsToFile(store, runs, format, path);
    } catch (const AppError &e) {
        messenger.error(e.userText());
    }
}
