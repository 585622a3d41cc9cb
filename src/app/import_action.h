#pragma once
// "Přenos" → "Importovat ze souborů…" and files dropped on the main window:
// runs from GPX, TCX and FIT files, with a progress dialog and one summary.
#include "formats/file_import.h"

#include <QStringList>
#include <functional>
#include <vector>

class Messenger;
class QWidget;
class Workspace;

// What the open dialog gives back: the chosen files, none when cancelled.
using ImportFileDialog = std::function<QStringList(QWidget *parent, const QStringList &filters)>;

// The dialog's filters, in the order shown.
QStringList importFilters();

// The file dialog of the platform, several files at once.
QStringList askImportFiles(QWidget *parent, const QStringList &filters);

// How long an import runs before its progress dialog shows: a short one
// finishes without it.
inline constexpr int kImportProgressAfterMs = 400;

// Imports the files one by one, each in its own transaction, with a progress
// dialog whose "Storno" stops the file under way (nothing of it is stored)
// and leaves the rest; then shows one summary. The runs of each file show at
// once, by the workspace's notice. Files that are not GPX, TCX or FIT are
// refused: device blocks come from the device. Returns the result of each
// file tried.
std::vector<formats::FileImportResult>
importFilesWithProgress(QWidget *parent, Workspace &workspace, const QStringList &paths, Messenger &messenger,
                        int showProgressAfterMs = kImportProgressAfterMs);

struct NewFilesImportOptions {
    int showProgressAfterMs = kImportProgressAfterMs;
    // Where the hashes of files read before are kept; empty keeps none.
    QString hashCachePath;
    qint64 settleMs = 2000;
    // Called before each file is read; tests pull the drive out here.
    std::function<void(const QString &path)> beforeFile;
};

// The import of the track files in `folders` (not below them) that were not
// imported before, known by their content: with the progress and the
// summary of importFilesWithProgress, which adds how many files were known,
// which are still being written (left for the next time), which folders
// could not be read, and where a folder that went away (a drive pulled out)
// stopped the import. Returns the result of each file tried, known ones left
// out.
std::vector<formats::FileImportResult> importNewFilesWithProgress(QWidget *parent, Workspace &workspace,
                                                                  const QStringList &folders,
                                                                  Messenger &messenger,
                                                                  const NewFilesImportOptions &options);
