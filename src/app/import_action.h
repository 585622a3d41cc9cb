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
