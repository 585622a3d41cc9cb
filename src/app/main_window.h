#pragma once
// The main window: menus, the run grid and the status bar. It owns the
// workspace of the track point file, writes only through it, and follows
// its notices of what changed.
#include "app/import_action.h"
#include "app/run_grid_view.h"
#include "app/slot_guard.h"
#include "app/watch_dialogs.h"
#include "base/messenger.h"
#include "device/device_session.h"
#include "device/port_settings.h"
#include "runs/run_grid_model.h"
#include "runs/ticked_runs.h"
#include "workspace/folder_watch.h"
#include "workspace/workspace.h"

#include <QList>
#include <QLocale>
#include <QMainWindow>
#include <exception>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTableView;
class ChartWindow;
class MapWindow;
class PortSettingsDialog;
class CommentDialog;
class DownloadProgressDialog;
class WindowPlacements;
class RunDetailsDialog;
class TrainingOverviewDialog;

class MainWindow : public QMainWindow
{
    Q_OBJECT
    // First, so that it exists before serialPort names its port.
    std::unique_ptr<DeviceSession> m_device;

  public:
    struct Options {
        QString dbPath;  // behy.cds in the working directory
        QString iniPath; // empty: settingsIniPath(), looked up at every use
        QLocale locale = QLocale();
        Messenger *messenger = nullptr;
    };

    // Throws StoreError when the track point file cannot be used; the caller
    // tells the user and ends the program.
    explicit MainWindow(const Options &options, QWidget *parent = nullptr);
    ~MainWindow() override;

    void fillRuns();
    void handleAppException(std::exception_ptr error);

    // Every entry point Qt calls runs through here, so that no exception
    // ever leaves a slot.
    template <typename Fn> void guard(Fn &&fn) { m_guard(std::forward<Fn>(fn)); }
    const SlotGuard &slotGuard() const { return m_guard; }

    const TrackStore &store() const { return m_workspace->store(); }
    Workspace &workspace() { return *m_workspace; }
    // The check of the file started with the window runs in a worker thread;
    // this waits for it and takes its result (showing a failure once).
    // Returns whether the file may be written: false after a failed check,
    // until the program is started again.
    bool waitForCheck();
    // Before a write: the file's check and the day's backup (seconds on a
    // long history) run in a worker thread while the window stays painted
    // and, after half a second, says what it waits for. Throws what they
    // throw.
    void prepareForWriting();
    RunGridModel &gridModel() { return *m_model; }
    QTableView *grid() const { return RunGrid; }
    QString statusText(int panel) const;
    // What the grid says in place of runs when the file has none; empty
    // while it shows runs.
    QString emptyHintText() const;
    // The status bar's note right of the panels (a finished export).
    QString statusNote() const;
    PortSettingsDialog *settingsDialog() const { return m_settingsDialog; }
    CommentDialog *commentDialog() const { return m_commentDialog; }
    DeviceSession &device() { return *m_device; }
    ChartWindow *chartWindow() const { return m_chartWindow; }
    MapWindow *mapWindow() const { return m_mapWindow; }
    // The windows made at their first showing; null until then.
    RunDetailsDialog *detailsWindow() const { return m_details; }
    TrainingOverviewDialog *overviewWindow() const { return m_overview; }
    DownloadProgressDialog &progress() { return *m_progress; }

    SerialPort &serialPort;

    // Menu handlers, public so that tests can drive them as a click would;
    // those that write run through the guard themselves.
    void openPortSettings();
    // "Tepové zóny…": the zone sets and their valid-from dates.
    void openZoneSets();
    void pairDevice();
    void unpairDevice();
    void downloadNew();
    void downloadAll();
    void eraseDevice();
    void editComment();
    // "Detail záznamu": the details of the run in the grid's current row.
    void showCurrentRunDetails();
    // A double click on a run's row opens its details, except in the tick
    // column, whose clicks tick.
    void runDoubleClicked(const QModelIndex &index);
    // Shows "Detail záznamu č. N", with the edits of the run, in the one
    // window of details, brought to the front; nothing for a run without
    // points.
    void showRunDetails(qint32 run);
    void showChart();
    // "Přehled tréninku": totals per period and personal bests of every run;
    // a double click on a best opens its run's details.
    void showTrainingOverview();

    // The ticked runs, in the order they were ticked; never saved.
    TickedRuns SelectedRuns;
    // A cell becomes current by a plain click, a key or a wheel notch
    // (model row, 0-based); in column 0 it toggles the row's run.
    void selectCell(int column, int row);
    void showMap();
    // The ticked runs in the order of ticking.
    QList<qint32> tickedRuns() const
    {
        return QList<qint32>(SelectedRuns.items().begin(), SelectedRuns.items().end());
    }
    void exportRuns();
    // "O programu": the name, version and licence, and which data file the
    // window works on.
    void showAbout();
    QString aboutText() const;
    // "Úpravy": each edit is kept in the file and can be undone, after a
    // restart too. "Zpět" undoes the newest edit.
    void undoLastEdit();
    // "Sport…": a sport for the ticked runs.
    void setSportOfTicked();
    // "Smazat zaškrtnuté běhy…", after a confirmation that names them.
    void deleteTicked();
    // "Sloučit zaškrtnuté běhy…": at least two, into the one that starts
    // first, after a confirmation that names them and it.
    void mergeTicked();
    // "Historie úprav…": the edits, undoing any that can be, and emptying them.
    void showEditHistory();
    // "Importovat ze souborů…": the files the dialog gives, as a drop would.
    void importFromFiles();
    // Imports files (chosen or dropped) and shows the new runs at once.
    void importFiles(const QStringList &paths);
    // The open dialog; tests put their own answer here.
    ImportFileDialog importDialog = askImportFiles;
    // When the progress dialog of an import shows; tests show it at once.
    int importProgressAfterMs = kImportProgressAfterMs;

    // "Importovat z hodinek…": the folders with FIT files on the mounted
    // drives and in the folders added before, then every file in the ticked
    // ones not imported before.
    void importFromWatch();
    // Where drives are mounted: /media/$USER and /run/media/$USER; tests put
    // a folder of their own here.
    QStringList watchDriveRoots;
    // The folder dialog of "Přidat složku…" and of the watched folder.
    FolderChooser folderDialog = askFolder;
    // The watch import's options (the hash cache; tests pull a drive out
    // before a file).
    NewFilesImportOptions watchImportOptions;
    // "Sledovaná složka…": the folder whose new files are imported while the
    // window is open, kept in the settings.
    void chooseWatchedFolder();
    FolderWatch &folderWatch() { return *m_folderWatch; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    void createWindow();
    void quit();
    void buildMenu();
    void buildGrid();
    void buildStatusBar();
    void loadPortSettings();
    void applyPortSettingsToPort(const PortSettings &settings);
    // The port in the first panel of the status bar.
    void showPort(const PortSettings &settings);
    void setPaired(bool paired);
    void deviceOutcome(const DeviceOutcome &outcome);
    void portFailed();
    QString iniPath() const;
    void followWorkspace();
    void followFileInOpenWindows(const QList<qint32> &changed);
    // After a download or an import: the first new run becomes the current
    // row, in view, and the status bar says how many runs the file holds.
    void showArrivedRuns();
    void importWatchedFiles(const QStringList &files);
    void startWatchedFolder();
    // "Zpět" is offered while the history holds an edit.
    void refreshEditActions();
    void refreshEmptyHint();
    // A menu and an item, each with "&" before its character at
    // `mnemonicAt`; the visible text without "&" stays the accessible name.
    QMenu *addMenu(const char *objectName, const QString &title, qsizetype mnemonicAt);
    QAction *addItem(QMenu *menu, const char *objectName, const QString &caption, qsizetype mnemonicAt,
                     std::function<void()> handler);

    Options m_opt;
    Messenger &m_msg;
    SlotGuard m_guard;
    std::unique_ptr<Workspace> m_workspace;
    bool m_preparingWrite = false; // the workspace is in a worker thread
    // Runs fn now, or once the write being prepared may go on: for what
    // the window posts to itself, which runs even while it waits.
    void whenNotPreparing(std::function<void()> fn);
    RunGridModel *m_model = nullptr;
    RunGridView *RunGrid = nullptr;
    // The sorted column widened for its arrow: its width before and after.
    struct ArrowRoom {
        int column = -1;
        int before = 0;
        int widened = 0;
    } m_arrowRoom;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_panel[3] = {};
    QLabel *m_note = nullptr;
    FolderWatch *m_folderWatch = nullptr;
    bool m_importing = false; // an import with its progress is under way
    QLabel *m_emptyHint = nullptr;
    ChartWindow *m_chartWindow = nullptr;
    std::vector<qint32> m_chartRuns; // what the chart window shows
    MapWindow *m_mapWindow = nullptr;
    qint32 m_mapRun = 0;                   // whose route the map window shows
    std::vector<qint32> m_arrived;         // runs new to the grid since a download or an import began
    RunDetailsDialog *m_details = nullptr; // made at its first showing, then kept
    TrainingOverviewDialog *m_overview = nullptr;
    PortSettingsDialog *m_settingsDialog = nullptr;
    CommentDialog *m_commentDialog = nullptr;
    std::unique_ptr<DownloadProgressDialog> m_progress;
    // Made before the windows it follows and gone before them.
    std::unique_ptr<WindowPlacements> m_placements;

  public:
    QMenu *programMenu = nullptr, *settingsMenu = nullptr, *transferMenu = nullptr, *processingMenu = nullptr,
          *editMenu = nullptr, *helpMenu = nullptr;
    QAction *quitAction = nullptr, *portSettingsAction = nullptr, *pairAction = nullptr,
            *unpairAction = nullptr, *downloadNewAction = nullptr, *downloadAllAction = nullptr,
            *eraseAction = nullptr, *chartAction = nullptr, *mapAction = nullptr, *commentAction = nullptr;
    QAction *detailsAction = nullptr, *exportAction = nullptr, *importAction = nullptr,
            *zonesAction = nullptr, *overviewAction = nullptr;
    QAction *undoAction = nullptr, *sportAction = nullptr, *deleteAction = nullptr, *mergeAction = nullptr,
            *historyAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *watchImportAction = nullptr, *watchedFolderAction = nullptr;
};
