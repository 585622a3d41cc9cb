#include "app/main_window.h"

#include "app/app_texts.h"
#include "app/chart_window.h"
#include "app/comment_dialog.h"
#include "app/download_progress_dialog.h"
#include "app/export_action.h"
#include "app/import_texts.h"
#include "app/map_window.h"
#include "app/port_settings_dialog.h"
#include "app/run_details_dialog.h"
#include "app/run_grid_view.h"
#include "app/training_overview_dialog.h"
#include "app/zone_dialog_texts.h"
#include "app/zone_sets_dialog.h"
#include "base/app_error.h"
#include "device/device_texts.h"
#include "map/map_request.h"
#include "map/route_colours.h"
#include "runs/training.h"
#include "runs/training_texts.h"
#include "runs/zones.h"
#include "store/background_check.h"
#include "store/track_store.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>
#include <optional>

namespace
{
constexpr int kClientWidth = 889;
constexpr int kClientHeight = 515;
constexpr int kStatusHeight = 19;
constexpr int kColumnWidths[runtext::ColumnCount] = {70, 79, 77, 83, 126, 126, 106, 211};
} // namespace

MainWindow::MainWindow(const Options &options, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_device(std::make_unique<DeviceSession>()), serialPort(m_device->port()), m_opt(options),
      m_msg(*options.messenger)
{
    createWindow();
}

// A check still running is stopped by its own destructor; the window does
// not wait for the rest of a long file.
MainWindow::~MainWindow() = default;

void MainWindow::createWindow()
{
    // Exceptions below go to the caller: without a usable track point file
    // there is nothing to show, and the program must end before writing.
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Morvika"));
    // Where MS Sans Serif is missing, the platform's own font is used: a
    // substitute found through fallback costs far more for every painted cell.
    const QString family = QStringLiteral("MS Sans Serif");
    QFont f = QFontDatabase::hasFamily(family) ? QFont(family) : QApplication::font();
    f.setPixelSize(11);
    setFont(f);
    buildMenu();
    buildStatusBar();
    setAcceptDrops(true);

    // Every exception of the device conversation reaches the hook; a port
    // failure comes as the outcome PortFailed, the port closed already.
    const auto hook = [this](std::exception_ptr e) { handleAppException(e); };
    m_device->onException = hook;
    m_device->onOutcome = [this](const DeviceOutcome &o) { deviceOutcome(o); };
    m_device->onQuestion = [this](DeviceQuestion q, qint64 records) { return askThrough(m_msg, q, records); };
    loadPortSettings();
    // The track point file; a missing one is created empty.
    m_store = std::make_unique<TrackStore>(m_opt.dbPath);
    training::keepFigures(*m_store);

    m_device->setStore(m_store.get());
    // The grid shows the new runs before the question about marking them.
    m_device->onImported = [this](const BlockImportResult &r) {
        if (!r.skipped.empty())
            m_msg.warning(skippedRecordsWarning(r.skipped, r.recordCount));
        m_model->updateRuns(*m_store, r.changedRuns);
    };
    m_progress = std::make_unique<DownloadProgressDialog>(
        this, [this] { guard([this] { m_device->cancelDownload(); }); });
    m_device->setProgress(m_progress.get());

    // The chart and map windows, then the settings dialog.
    m_chartWindow = new ChartWindow(this);
    m_mapWindow = new MapWindow(this);
    // An empty path lets each look the file up again at every use.
    m_mapWindow->setSettingsPath(m_opt.iniPath);
    m_settingsDialog = new PortSettingsDialog(this, m_msg, [this](const PortSettings &s) {
        applyPortSettingsToPort(s);
        m_panel[0]->setText(comPanelText(s.com));
    });
    m_settingsDialog->setSettingsPath(m_opt.iniPath);
    m_settingsDialog->setExceptionHandler(hook);

    buildGrid();
    fillRuns();
    // A file created just now needs no check. Otherwise the check reads the
    // whole file: it starts once the window is up, so that neither the grid
    // nor its first painting shares the machine with it.
    if (m_store->checkState() == TrackStore::CheckState::Unchecked) {
        m_check = std::make_unique<BackgroundCheck>(m_store->path());
        QTimer::singleShot(0, this, [this] { guard([this] { startCheck(); }); });
    }

    // The comment dialog; a saved comment shows in its grid row at once.
    m_commentDialog = new CommentDialog(this, *m_store, m_msg, m_opt.locale,
                                        [this](qint32 run) { m_model->updateRuns(*m_store, {run}); });
    m_commentDialog->setExceptionHandler([this](std::exception_ptr e) { handleAppException(e); });

    // The client area below the menu is fixed; only minimising is offered.
    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(kClientWidth, kClientHeight + menuHeight);
    move(320, 150);
}

void MainWindow::startCheck()
{
    // The check runs in a worker; its result is taken on this thread.
    if (m_check)
        m_check->start(this, [this] { guard([this] { waitForCheck(); }); });
}

bool MainWindow::waitForCheck()
{
    if (m_check) {
        // An action that came before the window's first event starts it.
        const std::optional<TrackStore::CheckResult> result = m_check->take();
        m_check.reset();
        // A write that came first has run the check itself and told its
        // outcome; the same file gives the same answer.
        if (result && m_store->checkState() == TrackStore::CheckState::Unchecked) {
            m_store->acceptCheck(*result);
            if (!result->ok)
                m_msg.error(m_store->checkFailureText());
        }
    }
    return m_store->checkState() != TrackStore::CheckState::Failed;
}

bool MainWindow::mayWrite()
{
    // Told once per action: the wait shows the failure when it is the one
    // that takes the result.
    const bool toldByWait = m_check && m_store->checkState() == TrackStore::CheckState::Unchecked;
    if (waitForCheck())
        return true;
    if (!toldByWait)
        m_msg.error(m_store->checkFailureText());
    return false;
}

void MainWindow::buildMenu()
{
    auto *bar = menuBar();
    programMenu = bar->addMenu(QStringLiteral("Program"));
    programMenu->setObjectName(QStringLiteral("programMenu"));
    quitAction = addItem(programMenu, "quitAction", QStringLiteral("Konec"), [this] { quit(); });

    settingsMenu = bar->addMenu(QStringLiteral("Nastavení"));
    settingsMenu->setObjectName(QStringLiteral("settingsMenu"));
    portSettingsAction = addItem(settingsMenu, "portSettingsAction", QStringLiteral("Komunikace"),
                                 [this] { openPortSettings(); });
    zonesAction =
        addItem(settingsMenu, "zonesAction", zonedialogtext::menuItem(), [this] { openZoneSets(); });

    transferMenu = bar->addMenu(QStringLiteral("Přenos"));
    transferMenu->setObjectName(QStringLiteral("transferMenu"));
    pairAction =
        addItem(transferMenu, "pairAction", QStringLiteral("Spárovat zařízení"), [this] { pairDevice(); });
    unpairAction =
        addItem(transferMenu, "unpairAction", QStringLiteral("Odpojit zařízení"), [this] { unpairDevice(); });
    downloadNewAction = addItem(transferMenu, "downloadNewAction", QStringLiteral("Stažení nových dat"),
                                [this] { downloadNew(); });
    downloadAllAction = addItem(transferMenu, "downloadAllAction", QStringLiteral("Stažení všech dat"),
                                [this] { downloadAll(); });
    eraseAction =
        addItem(transferMenu, "eraseAction", QStringLiteral("Smazání všech dat"), [this] { eraseDevice(); });
    for (QAction *a : {unpairAction, downloadNewAction, downloadAllAction, eraseAction})
        a->setEnabled(false);
    // Files need no device, so the item works unpaired as well.
    transferMenu->addSeparator();
    importAction = addItem(transferMenu, "importAction", QString::fromUtf8(importtext::kImportItem),
                           [this] { importFromFiles(); });

    processingMenu = bar->addMenu(QStringLiteral("Zpracování"));
    processingMenu->setObjectName(QStringLiteral("processingMenu"));
    chartAction = addItem(processingMenu, "chartAction", QStringLiteral("Graf"), [this] { showChart(); });
    mapAction = addItem(processingMenu, "mapAction", QStringLiteral("Mapa"), [this] { showMap(); });
    commentAction = addItem(processingMenu, "commentAction", QStringLiteral("Vložit komentář"),
                            [this] { editComment(); });
    detailsAction = addItem(processingMenu, "detailsAction", QStringLiteral("Detail záznamu"),
                            [this] { showCurrentRunDetails(); });
    overviewAction = addItem(processingMenu, "overviewAction", QString::fromUtf8(trainingtext::kTitle),
                             [this] { showTrainingOverview(); });
    exportAction =
        addItem(processingMenu, "exportAction", QStringLiteral("Exportovat…"), [this] { exportRuns(); });
}

QAction *MainWindow::addItem(QMenu *menu, const char *objectName, const QString &caption,
                             std::function<void()> handler)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(objectName));
    connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] { guard(handler); });
    return a;
}

void MainWindow::buildGrid()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(central);
    m_model = new RunGridModel(m_opt.locale, this);
    m_model->setTicks(&SelectedRuns);
    RunGrid = new RunGridView(central);
    RunGrid->setObjectName(QStringLiteral("RunGrid"));
    RunGrid->setModel(m_model);
    RunGrid->setItemDelegate(new RunGridDelegate(RunGrid));
    // The grid starts one pixel left of the client area and ends at the
    // status bar, so that a horizontal scroll bar, when the user has widened
    // columns, is shown whole.
    RunGrid->setGeometry(-1, 0, kClientWidth + 1, kClientHeight - kStatusHeight);
    RunGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RunGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RunGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    RunGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    RunGrid->verticalHeader()->setVisible(false);
    RunGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    RunGrid->verticalHeader()->setMinimumSectionSize(17);
    RunGrid->verticalHeader()->setDefaultSectionSize(17);
    QHeaderView *header = RunGrid->horizontalHeader();
    header->setHighlightSections(false);
    header->setFixedHeight(17);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setTextElideMode(Qt::ElideRight);
    header->setSectionsClickable(false);
    RunGrid->setWordWrap(false);
    RunGrid->setTextElideMode(Qt::ElideRight);
    // The widths were chosen for a narrower font than any of a stock
    // desktop: each column grows until its header fits, the user can widen
    // it further, and the comment column takes what is left of the window.
    const QFontMetrics fm(header->font());
    const int pad = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    header->setMinimumSectionSize(12);
    for (int c = 0; c < runtext::ColumnCount; ++c) {
        const int need = fm.horizontalAdvance(runtext::headers().at(c)) + pad;
        // The stretched last column never shrinks below the width it had
        // before, so it starts at what its header needs.
        RunGrid->setColumnWidth(c, c == runtext::Komentar ? need : std::max(kColumnWidths[c], need));
        header->setSectionResizeMode(c, QHeaderView::Interactive);
    }
    header->setStretchLastSection(true);
    RunGrid->onSelectCell = [this](int row, int column) { guard([=, this] { selectCell(column, row); }); };
    RunGrid->onToggleKey = [this](int row) { guard([=, this] { m_model->toggleRow(row); }); };
    connect(RunGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { guard([this, index] { runDoubleClicked(index); }); });
}

void MainWindow::selectCell(int column, int row)
{
    if (column == runtext::Vyber && !m_model->toggleRow(row))
        return; // the empty row of an empty table has no run
    RunGrid->viewport()->update();
}

void MainWindow::showChart()
{
    if (SelectedRuns.count() == 0) {
        m_msg.error(QString::fromUtf8(apptext::kNoRunChosen));
        return;
    }
    m_chartWindow->drawGraph(*m_store, SelectedRuns);
    m_chartWindow->exec();
}

void MainWindow::buildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("m_statusBar"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setFixedHeight(kStatusHeight);
    static const int widths[3] = {80, 70, 50};
    static const Qt::Alignment align[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft};
    for (int i = 0; i < 3; ++i) {
        m_panel[i] = new QLabel(m_statusBar);
        m_panel[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        m_panel[i]->setFixedWidth(widths[i]);
        m_panel[i]->setAlignment(align[i] | Qt::AlignVCenter);
        m_panel[i]->setFrameShape(QFrame::Panel);
        m_panel[i]->setFrameShadow(QFrame::Sunken);
        m_statusBar->addWidget(m_panel[i]);
    }
    // What the last command did, in the room right of the panels.
    m_note = new QLabel(m_statusBar);
    m_note->setObjectName(QStringLiteral("StatusNote"));
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusBar->addWidget(m_note, 1);
    setStatusBar(m_statusBar);
}

QString MainWindow::statusText(int panel) const
{
    return (panel >= 0 && panel < 3) ? m_panel[panel]->text() : QString();
}

QString MainWindow::statusNote() const
{
    return m_note->text();
}

void MainWindow::fillRuns()
{
    m_model->fillRuns(*m_store);
}

QString MainWindow::iniPath() const
{
    return m_opt.iniPath.isEmpty() ? settingsIniPath() : m_opt.iniPath;
}

void MainWindow::loadPortSettings()
{
    const PortSettings s = readPortSettings(iniPath());
    applyPortSettingsToPort(s);
    m_panel[0]->setText(comPanelText(s.com));
}

void MainWindow::applyPortSettingsToPort(const PortSettings &settings)
{
    applyPortSettings(serialPort, settings);
}

void MainWindow::showMap()
{
    const QList<qint32> runs = tickedRuns();
    if (runs.isEmpty()) {
        m_msg.error(QString::fromUtf8(apptext::kNoRunChosen));
        return;
    }
    const std::vector<TrackPoint> points = m_store->points(runs.first());
    const std::vector<ZoneSet> sets = m_store->zoneSets();
    const ZoneSet *zoneSet = points.empty() ? nullptr : zones::setOn(sets, points.front().date);
    m_mapWindow->setRouteColours(std::make_shared<const RouteColours>(
        routeColours(points, RouteColouring::None, zoneSet ? &zoneSet->bounds : nullptr)));
    try {
        m_mapWindow->showRoute(mapreq::pointList(*m_store, runs.first(), m_opt.locale));
    } catch (const AppError &e) {
        // A setting that names no address is the user's to mend: say so,
        // and show no empty window.
        m_msg.error(e.userText());
        return;
    }
    m_mapWindow->exec();
}

void MainWindow::openPortSettings()
{
    m_settingsDialog->exec();
}

void MainWindow::openZoneSets()
{
    // The sets are written from the dialog, so the file must pass its check
    // first, as for a comment.
    if (!mayWrite())
        return;
    ZoneSetsDialog dialog(*m_store, m_opt.locale, m_msg, this);
    dialog.exec();
}

void MainWindow::editComment()
{
    if (!mayWrite())
        return;
    m_commentDialog->exec();
}

void MainWindow::setPaired(bool paired)
{
    pairAction->setEnabled(!paired);
    for (QAction *a : {unpairAction, downloadNewAction, downloadAllAction, eraseAction})
        a->setEnabled(paired);
    m_panel[1]->setText(paired ? QStringLiteral("Sparováno") : QString());
}

void MainWindow::pairDevice()
{
    setPaired(true);
    m_device->open();
}

void MainWindow::unpairDevice()
{
    setPaired(false);
    m_device->close();
}

void MainWindow::downloadNew()
{
    if (!mayWrite())
        return;
    m_device->downloadNew();
}

void MainWindow::downloadAll()
{
    if (!mayWrite())
        return;
    m_device->downloadAll();
}

void MainWindow::eraseDevice()
{
    m_device->erase();
}

void MainWindow::exportRuns()
{
    const QString done = exportSelectedRuns(this, *m_store, tickedRuns(), m_msg);
    if (!done.isEmpty())
        m_note->setText(done);
}

void MainWindow::importFromFiles()
{
    importFiles(importDialog(this, importFilters()));
}

void MainWindow::importFiles(const QStringList &paths)
{
    if (paths.isEmpty() || !mayWrite())
        return;
    importFilesWithProgress(
        this, *m_store, paths, m_msg, [this] { fillRuns(); }, importProgressAfterMs);
}

namespace
{

QStringList localFiles(const QMimeData *mime)
{
    QStringList paths;
    if (mime && mime->hasUrls())
        for (const QUrl &url : mime->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The drop ends before the import starts, so that the program the files
    // came from is not held waiting for it.
    QTimer::singleShot(0, this, [this, paths] { guard([this, paths] { importFiles(paths); }); });
}

void MainWindow::deviceOutcome(const DeviceOutcome &outcome)
{
    // A failed port unpairs; a reply that never came leaves the link paired,
    // so that the user can try again.
    if (outcome.kind == DeviceOutcomeKind::PortFailed)
        setPaired(false);
    // The user's own "Storno" in the box just closed needs no box of its own.
    if (outcome.kind == DeviceOutcomeKind::Declined)
        return;
    for (const DeviceMessage &m : deviceOutcomeMessages(outcome))
        m_msg.show(m.kind, m.text, MsgButtons::Ok);
}

void MainWindow::portFailed()
{
    setPaired(false);
    m_msg.error(QString::fromUtf8(devicetext::kPairingFailed));
}

void MainWindow::handleAppException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SerialPortError &e) {
        qWarning("Morvika: serial port: %s", e.what());
        // Closing the port here lets the next pairing open it again; left
        // open, every later pairing would fail until the program restarts.
        m_device->close();
        portFailed();
    } catch (const AppError &e) {
        // Failures the user can act on (a damaged or unwritable file, a
        // failed save) are shown in plain words rather than swallowed.
        m_msg.error(e.userText());
    } catch (const std::exception &e) {
        qWarning("Morvika: action ended by an unexpected error: %s", e.what());
    } catch (...) {
        qWarning("Morvika: action ended by an unexpected error");
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Every change was committed when it happened, so there is nothing left
    // to save here.
    QMainWindow::closeEvent(event);
}

void MainWindow::quit()
{
    QApplication::quit();
}

void MainWindow::showCurrentRunDetails()
{
    const QModelIndex current = RunGrid->currentIndex();
    const auto &runs = m_model->runs();
    if (!current.isValid() || current.row() >= int(runs.size()))
        return;
    showRunDetails(runs[size_t(current.row())].run);
}

void MainWindow::runDoubleClicked(const QModelIndex &index)
{
    const auto &runs = m_model->runs();
    if (!index.isValid() || index.column() == runtext::Vyber || index.row() >= int(runs.size()))
        return;
    showRunDetails(runs[size_t(index.row())].run);
}

void MainWindow::showTrainingOverview()
{
    TrainingOverviewDialog dialog(training::allRunFiguresKeepingNew(*m_store), QDate::currentDate(),
                                  m_opt.locale, this, m_store->zoneSets());
    connect(&dialog, &TrainingOverviewDialog::runRequested, &dialog,
            [this](qint32 run) { showRunDetails(run); });
    dialog.exec();
}

void MainWindow::showRunDetails(qint32 run)
{
    const std::vector<TrackPoint> points = m_store->points(run);
    if (points.empty())
        return;
    RunDetailsDialog dialog(RunDetails(points), zones::forRun(points, m_store->zoneSets()), m_opt.locale,
                            this);
    dialog.exec();
}
