#pragma once
// "Zpracování" → "Exportovat…": the ticked runs into a GPX or TCX file.
#include <QList>
#include <QString>
#include <functional>

class Messenger;
class QWidget;
class Workspace;

// What the save dialog gives back: the path (empty when cancelled) and the
// filter the user chose, which decides the format.
struct ExportTarget {
    QString path;
    QString filter;
};
using ExportFileDialog = std::function<ExportTarget(QWidget *parent, const QStringList &filters)>;

// "Zapsány 2 běhy do /home/…/behy.gpx", the count in its Czech form.
QString exportDoneText(int runs, const QString &path);

// The dialog's filters, in the order shown.
QStringList exportFilters();

// The file dialog of the platform, asking where to save.
ExportTarget askExportTarget(QWidget *parent, const QStringList &filters);

// Writes the runs, in the order given, to the file the dialog names. An empty
// list is an error box; so is a failed write, with its reason, and then no
// file is left under the chosen name. Returns what was done, for the status
// bar: where how many runs were written; empty when nothing was.
QString exportSelectedRuns(QWidget *parent, const Workspace &workspace, const QList<qint32> &runs,
                           Messenger &messenger, const ExportFileDialog &dialog = askExportTarget);
