#pragma once
// The main window: menus, the run grid and the status bar. It owns the track
// point file and, through the core, everything the menus act on.
#include "base/messenger.h"
#include "device/port_settings.h"
#include "device/tvacomm.h"
#include "runs/run_grid_model.h"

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
class TrackStore;
class TForm4;
class DeviceProtocol;
class StallWatch;
class DownloadProgressDialog;

class TForm1 : public QMainWindow
{
    Q_OBJECT
  public:
    struct Options {
        QString dbPath;  // behy.cds in the working directory
        QString iniPath; // setting.ini beside the executable; empty: AppDir()
        QLocale locale = QLocale();
        Messenger *messenger = nullptr;
    };

    // Runs FormCreate. Throws StoreError when the track point file cannot be
    // used; the caller tells the user and ends the program.
    explicit TForm1(const Options &options, QWidget *parent = nullptr);
    ~TForm1() override;

    void FillRuns();
    void HandleAppException(std::exception_ptr error);
    // Stores a downloaded block and shows its runs; true when a point was stored.
    bool ImportDownloadedRecords(const QByteArray &block);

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
    RunGridModel &gridModel() { return *m_model; }
    QTableView *grid() const { return RunGrid; }
    QString statusText(int panel) const;
    TForm4 *settingsDialog() const { return Form4; }
    DeviceProtocol &protocol() { return *m_protocol; }
    DownloadProgressDialog &progress() { return *m_progress; }

    TVaComm VaComm1;

    // Menu handlers, public so that tests can drive them as a click would.
    void Komunikace1Click();
    void Sparovatzarizeni1Click();
    void Odpojitzazen1Click();
    void Stazenidat1Click();
    void Staenvechdat1Click();
    void Smazanidat1Click();
    void Exportovat1Click();
    // The ticked runs in the order of ticking.
    QList<qint32> tickedRuns() const;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void FormCreate();
    void FormClose();
    void Konec1Click();
    void buildMenu();
    void buildGrid();
    void buildStatusBar();
    void LoadPortSettings();
    void ApplyPortSettings(const PortSettings &settings);
    void setPaired(bool paired);
    QString iniPath() const;
    QAction *addItem(QMenu *menu, const char *objectName, const QString &caption,
                     std::function<void()> handler);

    Options m_opt;
    Messenger &m_msg;
    std::unique_ptr<TrackStore> ClientDataSet1;
    RunGridModel *m_model = nullptr;
    QTableView *RunGrid = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *m_panel[3] = {};
    TForm4 *Form4 = nullptr;
    std::unique_ptr<DeviceProtocol> m_protocol;
    std::unique_ptr<StallWatch> m_stallWatch;
    std::unique_ptr<DownloadProgressDialog> m_progress;

  public:
    QMenu *Program1 = nullptr, *Nastaveni1 = nullptr, *Prenos1 = nullptr, *Zpracovani1 = nullptr;
    QAction *Konec1 = nullptr, *Komunikace1 = nullptr, *Sparovatzarizeni1 = nullptr, *Odpojitzazen1 = nullptr,
            *Stazenidat1 = nullptr, *Staenvechdat1 = nullptr, *Smazanidat1 = nullptr, *Graf1 = nullptr,
            *Mapa1 = nullptr, *Vloitkoment1 = nullptr, *Exportovat1 = nullptr;
};
