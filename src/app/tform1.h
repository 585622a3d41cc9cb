#pragma once
// The main window: menus, the run grid and the status bar. It owns the track
// point file and, through the core, everything the menus act on.
#include "app/import_action.h"
#include "app/rungridview.h"
#include "base/messenger.h"
#include "device/device_session.h"
#include "device/port_settings.h"
#include "runs/run_grid_model.h"
#include "runs/tintlist.h"
#include "store/track_store.h"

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
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class DownloadProgressDialog;
class BackgroundCheck;

class TForm1 : public QMainWindow
{
    Q_OBJECT
    // First, so that it exists before VaComm1 names its port.
    std::unique_ptr<DeviceSession> m_device;

  public:
    struct Options {
        QString dbPath;  // behy.cds in the working directory
        QString iniPath; // empty: settingsIniPath(), looked up at every use
        QLocale locale = QLocale();
        Messenger *messenger = nullptr;
    };

    // Runs FormCreate. Throws StoreError when the track point file cannot be
    // used; the caller tells the user and ends the program.
    explicit TForm1(const Options &options, QWidget *parent = nullptr);
    ~TForm1() override;

    void FillRuns();
    void HandleAppException(std::exception_ptr error);

    // Every entry point Qt calls runs through here, so that no exception
    // ever leaves a slot.
    template <typename Fn> void guard(Fn &&fn)
    {
        try {
            fn();
        } catch (...) {
            HandleAppException(std::current_exception());
        }
    }

    TrackStore &store() { return *ClientDataSet1; }
    // The check of the file started with the window runs in a worker thread;
    // this waits for it and takes its result (showing a failure once).
    // Returns whether the file may be written: false after a failed check,
    // until the program is started again.
    bool waitForCheck();
    RunGridModel &gridModel() { return *m_model; }
    QTableView *grid() const { return RunGrid; }
    QString statusText(int panel) const;
    // The status bar's note right of the panels (a finished export).
    QString statusNote() const;
    TForm4 *settingsDialog() const { return Form4; }
    TForm5 *commentDialog() const { return Form5; }
    DeviceSession &device() { return *m_device; }
    TForm2 *chartWindow() const { return Form2; }
    TForm3 *mapWindow() const { return Form3; }
    DownloadProgressDialog &progress() { return *m_progress; }

    TVaComm &VaComm1;

    // Menu handlers, public so that tests can drive them as a click would.
    void Komunikace1Click();
    // "Tepové zóny…": the zone sets and their valid-from dates.
    void Tepovezony1Click();
    void Sparovatzarizeni1Click();
    void Odpojitzazen1Click();
    void Stazenidat1Click();
    void Staenvechdat1Click();
    void Smazanidat1Click();
    void Vloitkoment1Click();
    // "Detail záznamu": the details of the run in the grid's current row.
    void Detailzaznamu1Click();
    // A double click on a run's row opens its details, except in the tick
    // column, whose clicks tick.
    void RunGridDblClick(const QModelIndex &index);
    // Opens "Detail záznamu č. N" modally; nothing for a run without points.
    void ShowRunDetails(qint32 run);
    void Graf1Click();
    // "Přehled tréninku": totals per period and personal bests of every run;
    // a double click on a best opens its run's details.
    void Prehledtreninku1Click();

    // The ticked runs, in the order they were ticked; never saved.
    TIntList SelectedRuns;
    // A cell becomes current by a plain click, a key or a wheel notch
    // (model row, 0-based); in column 0 it toggles the row's run.
    void RunGridSelectCell(int column, int row);
    void Mapa1Click();
    // The ticked runs in the order of ticking.
    QList<qint32> tickedRuns() const
    {
        return QList<qint32>(SelectedRuns.items().begin(), SelectedRuns.items().end());
    }
    void Exportovat1Click();
    // "Importovat ze souborů…": the files the dialog gives, as a drop would.
    void Importovatzesouboru1Click();
    // Imports files (chosen or dropped) and shows the new runs at once.
    void importFiles(const QStringList &paths);
    // The open dialog; tests put their own answer here.
    ImportFileDialog importDialog = askImportFiles;
    // When the progress dialog of an import shows; tests show it at once.
    int importProgressAfterMs = kImportProgressAfterMs;

  protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    void FormCreate();
    void Konec1Click();
    void buildMenu();
    void buildGrid();
    void buildStatusBar();
    void LoadPortSettings();
    void ApplyPortSettings(const PortSettings &settings);
    void setPaired(bool paired);
    void deviceOutcome(const DeviceOutcome &outcome);
    void portFailed();
    QString iniPath() const;
    void startCheck();
    // Before an action that writes: waits for the check; after a failed one
    // tells the user again why nothing can be stored, and returns false.
    bool mayWrite();
    QAction *addItem(QMenu *menu, const char *objectName, const QString &caption,
                     std::function<void()> handler);

    Options m_opt;
    Messenger &m_msg;
    std::unique_ptr<TrackStore> ClientDataSet1;
    RunGridModel *m_model = nullptr;
    RunGridView *RunGrid = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *m_panel[3] = {};
    QLabel *m_note = nullptr;
    TForm2 *Form2 = nullptr;
    TForm3 *Form3 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm5 *Form5 = nullptr;
    std::unique_ptr<DownloadProgressDialog> m_progress;
    // The check started with the window, until its result is taken.
    std::unique_ptr<BackgroundCheck> m_check;

  public:
    QMenu *Program1 = nullptr, *Nastaveni1 = nullptr, *Prenos1 = nullptr, *Zpracovani1 = nullptr;
    QAction *Konec1 = nullptr, *Komunikace1 = nullptr, *Sparovatzarizeni1 = nullptr, *Odpojitzazen1 = nullptr,
            *Stazenidat1 = nullptr, *Staenvechdat1 = nullptr, *Smazanidat1 = nullptr, *Graf1 = nullptr,
            *Mapa1 = nullptr, *Vloitkoment1 = nullptr;
    QAction *Detailzaznamu1 = nullptr, *Exportovat1 = nullptr, *Importovatzesouboru1 = nullptr,
            *Tepovezony1 = nullptr, *Prehledtreninku1 = nullptr;
};
