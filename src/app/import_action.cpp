#include "app/import_action.h"

#include "app/app_texts.h"
#include "app/import_texts.h"
#include "base/messenger.h"
#include "formats/formats_texts.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

namespace
{

constexpr int kSteps = 1000;

} // namespace

QStringList importFilters()
{
    return {QString::fromUtf8(formatstext::kImportFilter), QString::fromUtf8(formatstext::kAllFilesFilter)};
}

QStringList askImportFiles(QWidget *parent, const QStringList &filters)
{
    return QFileDialog::getOpenFileNames(parent, QString::fromUtf8(importtext::kImportTitle), QString(),
                                         filters.join(QStringLiteral(";;")));
}

std::vector<formats::FileImportResult> importFilesWithProgress(QWidget *parent, Workspace &workspace,
                                                               const QStringList &paths, Messenger &messenger,
                                                               int showProgressAfterMs)
{
    std::vector<formats::FileImportResult> results;
    if (paths.isEmpty())
        return results;
    QProgressDialog progress(parent);
    progress.setWindowTitle(QString::fromUtf8(importtext::kImportTitle));
    progress.setCancelButtonText(QString::fromUtf8(apptext::kCancel));
    // Every window waits, also those beside the main one (the details could
    // otherwise start an edit while a file is being stored).
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setRange(0, kSteps);
    progress.setMinimumDuration(showProgressAfterMs);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumWidth(420);

    const int n = int(paths.size());
    for (int i = 0; i < n; ++i) {
        const QString &path = paths[i];
        progress.setLabelText(
            QString::fromUtf8(importtext::kProgressLabel).arg(QFileInfo(path).fileName()).arg(i + 1).arg(n));
        progress.setValue(i * kSteps / n);
        formats::ImportOptions options;
        options.deviceBlocks = false;
        // The reading runs on this thread; the dialog's events are handled
        // between points so that "Storno" is seen at once.
        options.progress = [&](qint64 done, qint64 total) {
            const double part = total > 0 ? double(done) / double(total) : 0.0;
            progress.setValue(int((double(i) + std::min(part, 1.0)) * kSteps / n));
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        };
        if (progress.wasCanceled()) {
            formats::FileImportResult r;
            r.name = QDir::toNativeSeparators(path);
            r.cancelled = true;
            results.push_back(r);
            break;
        }
        results.push_back(
            workspace.importFile(QFile::encodeName(path), QDir::toNativeSeparators(path), options));
        if (results.back().cancelled)
            break;
    }
    progress.setValue(kSteps);
    progress.close();

    bool anyFailed = false;
    for (const formats::FileImportResult &r : results)
        anyFailed = anyFailed || r.failed;
    const QString summary = formats::importSummary(results);
    if (anyFailed)
        messenger.warning(summary);
    else
        messenger.information(summary);
    return results;
}
