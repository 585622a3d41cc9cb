#include "app/import_action.h"

#include "app/app_texts.h"
#include "app/import_texts.h"
#include "base/messenger.h"
#include "formats/formats_texts.h"
#include "formats/new_files.h"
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

namespace
{

struct ImportRun {
    std::vector<formats::FileImportResult> results;
    // A folder that went away under the import (a drive pulled out), the
    // file under way then and how many files after it were not tried.
    QString goneFolder;
    QString goneFile;
    int notTried = 0;
};

// The folder among `sources` that holds `path`; empty when none does.
QString sourceOf(const QString &path, const QStringList &sources)
{
    for (const QString &s : sources) {
        const QString prefix = s.endsWith(QLatin1Char('/')) ? s : s + QLatin1Char('/');
        if (path.startsWith(prefix))
            return s;
    }
    return {};
}

ImportRun importWithProgress(QWidget *parent, Workspace &workspace, const QStringList &paths,
                             int showProgressAfterMs, bool skipKnown, const QStringList &sources,
                             const std::function<void(const QString &)> &beforeFile)
{
    ImportRun run;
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
        options.skipKnownFiles = skipKnown;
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
            run.results.push_back(r);
            break;
        }
        if (beforeFile)
            beforeFile(path);
        run.results.push_back(
            workspace.importFile(QFile::encodeName(path), QDir::toNativeSeparators(path), options));
        if (run.results.back().cancelled)
            break;
        // A file that could not be read while its folder is gone: the drive
        // was pulled out, and the files after it are not there either.
        const QString source = sourceOf(path, sources);
        if (run.results.back().failed && !source.isEmpty() && !QFileInfo(source).isDir()) {
            run.goneFolder = source;
            run.goneFile = path;
            run.notTried = n - i - 1;
            break;
        }
    }
    progress.setValue(kSteps);
    progress.close();
    return run;
}

void showSummary(Messenger &messenger, const std::vector<formats::FileImportResult> &results,
                 const QStringList &notes, bool anyProblem)
{
    for (const formats::FileImportResult &r : results)
        anyProblem = anyProblem || r.failed;
    QString summary = formats::importSummary(results);
    if (!notes.isEmpty())
        summary += QStringLiteral("\n\n") + notes.join(QStringLiteral("\n\n"));
    if (anyProblem)
        messenger.warning(summary);
    else
        messenger.information(summary);
}

} // namespace

std::vector<formats::FileImportResult> importFilesWithProgress(QWidget *parent, Workspace &workspace,
                                                               const QStringList &paths, Messenger &messenger,
                                                               int showProgressAfterMs)
{
    if (paths.isEmpty())
        return {};
    ImportRun run = importWithProgress(parent, workspace, paths, showProgressAfterMs, false, {}, {});
    showSummary(messenger, run.results, {}, false);
    return std::move(run.results);
}

std::vector<formats::FileImportResult> importNewFilesWithProgress(QWidget *parent, Workspace &workspace,
                                                                  const QStringList &folders,
                                                                  Messenger &messenger,
                                                                  const NewFilesImportOptions &options)
{
    formats::NewFilesOptions scanOptions;
    scanOptions.maxDepth = 0;
    scanOptions.cachePath = options.hashCachePath;
    scanOptions.settleMs = options.settleMs;
    const formats::NewFilesScan scan =
        formats::findNewFiles(folders, workspace.store().knownFiles(), scanOptions);
    ImportRun run = importWithProgress(parent, workspace, scan.newFiles, options.showProgressAfterMs, true,
                                       folders, options.beforeFile);
    // Copies of a file stored a moment ago in this same import are known
    // by now: they count with the known ones, not as files of their own.
    qint64 known = scan.known;
    std::vector<formats::FileImportResult> results;
    for (formats::FileImportResult &r : run.results) {
        if (r.alreadyKnown)
            ++known;
        else
            results.push_back(std::move(r));
    }
    QStringList notes;
    if (!run.goneFolder.isEmpty())
        notes << QString::fromUtf8(importtext::kSourceGone)
                     .arg(QDir::toNativeSeparators(run.goneFolder), QDir::toNativeSeparators(run.goneFile))
                     .arg(run.notTried);
    for (const QString &folder : scan.inaccessible)
        notes << formats::inaccessibleFolderText(folder);
    for (const QString &file : scan.growing)
        notes << formats::growingFileText(file);
    notes << formats::knownFilesText(known) + QLatin1Char('.');
    showSummary(messenger, results, notes, !run.goneFolder.isEmpty() || !scan.inaccessible.isEmpty());
    return results;
}
