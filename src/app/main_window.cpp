#include "app/main_window.h"

#include "app/app_texts.h"
#include "app/chart_view.h"
#include "app/chart_window.h"
#include "app/comment_dialog.h"
#include "app/dialog_placement.h"
#include "app/download_progress_dialog.h"
#include "app/edit_history_dialog.h"
#include "app/edit_texts.h"
#include "app/export_action.h"
#include "app/import_texts.h"
#include "app/map_window.h"
#include "app/port_settings_dialog.h"
#include "app/run_details_dialog.h"
#include "app/run_grid_view.h"
#include "app/sport_dialog.h"
#include "app/training_overview_dialog.h"
#include "app/window_font.h"
#include "app/window_placement.h"
#include "app/window_texts.h"
#include "app/zone_dialog_texts.h"
#include "app/zone_sets_dialog.h"
#include "base/app_error.h"
#include "base/app_paths.h"
#include "base/ini_file.h"
#include "base/version.h"
#include "device/device_texts.h"
#include "formats/new_files.h"
#include "runs/edit_text.h"
#include "runs/training_texts.h"
#include "runs/zones.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>
#include <future>
#include <limits>
#include <optional>

namespace
{
constexpr int kClientWidth = 889;
constexpr int kClientHeight = 515;
constexpr int kStatusHeight = 19;
constexpr int kPortPanelWidth = 80;
constexpr int kColumnWidths[runtext::ColumnCount] = {70, 79, 77, 83, 126, 126, 106, 211, 0};

// Where the system mounts a user's removable drives.
QStringList defaultDriveRoots()
{
    const QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        return {};
    return {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user};
}
} // namespace

MainWindow::MainWindow(const Options &options, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_device(std::make_unique<DeviceSession>()), serialPort(m_device->port()), m_opt(options),
      m_msg(*options.messenger), m_guard([this](std::exception_ptr e) { handleAppException(e); })
{
    createWindow();
}

// A check still running is stopped by its own destructor; the window does
// not wait for the rest of a long file.
MainWindow::~MainWindow()
{
    // Where the user left the windows, also when the program ends through
    // "Konec" with its windows still open.
    m_placements->saveAll();
}

void MainWindow::createWindow()
{
    // Exceptions below go to the caller: without a usable track point file
    // there is nothing to show, and the program must end before writing.
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Morvika"));
    setFont(windowFont(QStringLiteral("MS Sans Serif")));
    buildMenu();
    buildStatusBar();
    setAcceptDrops(true);
    m_placements = std::make_unique<WindowPlacements>([this] { return iniPath(); });

    // Every exception of the device conversation reaches the hook; a port
    // failure comes as the outcome PortFailed, the port closed already.
    const auto hook = [this](std::exception_ptr e) { handleAppException(e); };
    m_device->onException = hook;
    m_device->onOutcome = [this](const DeviceOutcome &o) { deviceOutcome(o); };
    m_device->onQuestion = [this](DeviceQuestion q, qint64 records) { return askThrough(m_msg, q, records); };
    loadPortSettings();
    watchDriveRoots = defaultDriveRoots();
    watchImportOptions.hashCachePath = userFileHashCachePath();
    // The track point file; a missing one is created empty.
    m_workspace = std::make_unique<Workspace>(m_opt.dbPath, Workspace::Access::Write);
    m_workspace->attachDevice(*m_device);
    // The grid has shown the new runs (by the workspace's notice) before the
    // question about marking them.
    m_device->onImported = [this](const BlockImportResult &r) {
        showArrivedRuns();
        if (!r.skipped.empty())
            m_msg.warning(skippedRecordsWarning(r.skipped, r.recordCount));
    };
    m_progress = std::make_unique<DownloadProgressDialog>(
        this, [this] { guard([this] { m_device->cancelDownload(); }); });
    m_device->setProgress(m_progress.get());

    // The chart and map windows, then the settings dialog.
    m_chartWindow = new ChartWindow(this);
    m_chartWindow->setExceptionHandler(hook);
    // The legend's dates and the numbers in the user's formats, as the run list's.
    m_chartWindow->chart()->drawing().setLocale(m_opt.locale);
    m_mapWindow = new MapWindow(this);
    // An empty path lets each look the file up again at every use.
    m_mapWindow->setSettingsPath(m_opt.iniPath);
    m_settingsDialog = new PortSettingsDialog(this, m_msg, [this](const PortSettings &s) {
        applyPortSettingsToPort(s);
        showPort(s);
    });
    m_settingsDialog->setSettingsPath(m_opt.iniPath);
    m_settingsDialog->setExceptionHandler(hook);

    buildGrid();
    fillRuns();
    refreshEmptyHint();
    // A file created just now needs no check. Otherwise the check reads the
    // whole file: it starts once the window is up, so that neither the grid
    // nor its first painting shares the machine with it.
    QTimer::singleShot(0, this, [this] {
        whenNotPreparing([this] {
            guard([this] { m_workspace->startCheck(this, [this] { guard([this] { waitForCheck(); }); }); });
        });
    });

    m_commentDialog = new CommentDialog(this, *m_workspace, m_msg, m_opt.locale);
    m_commentDialog->setExceptionHandler(hook);
    followWorkspace();
    startWatchedFolder();

    // It opens with the client area it always had below the menu, where it
    // always opened, until the user moves or resizes it.
    const int menuHeight = menuBar()->sizeHint().height();
    resize(kClientWidth, kClientHeight + menuHeight);
    move(320, 150);
    m_placements->restoreNow(this, objectName());
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The grid fills the client area above the status bar, one pixel left of
    // it, so that a horizontal scroll bar, when the user has widened
    // columns, is shown whole.
    if (event->type() == QEvent::Resize && RunGrid && watched == RunGrid->viewport())
        refreshEmptyHint();
    if (event->type() == QEvent::Resize && watched == centralWidget() && RunGrid)
        RunGrid->setGeometry(-1, 0, centralWidget()->width() + 1, centralWidget()->height());
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::waitForCheck()
{
    // The write being prepared takes the verdict itself.
    if (m_preparingWrite)
        return m_workspace->writable();
    // A write that came first has taken the verdict and told it.
    if (const std::optional<QString> failure = m_workspace->takeCheck())
        m_msg.error(*failure);
    return m_workspace->writable();
}

void MainWindow::prepareForWriting()
{
    if (!m_workspace->writePreparationDue()) {
        m_workspace->checkBeforeWriting();
        return;
    }
    QProgressDialog busy(QString::fromUtf8(windowtext::kPreparingWrite), QString(), 0, 0, this);
    busy.setWindowModality(Qt::WindowModal);
    busy.setMinimumDuration(std::numeric_limits<int>::max()); // shown below, after half a second
    std::exception_ptr failure;
    m_preparingWrite = true;
    std::future<void> done = std::async(std::launch::async, [&] {
        try {
            m_workspace->prepareForWriting();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // The window is painted meanwhile, and nothing else runs that could
    // reach the workspace the worker holds: the user's clicks, the serial
    // port and the timers wait until it ends.
    QElapsedTimer waited;
    waited.start();
    constexpr auto kOnlyPainting = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                   QEventLoop::X11ExcludeTimers;
    do {
        if (!busy.isVisible() && waited.elapsed() >= 500)
            busy.show();
        QCoreApplication::processEvents(kOnlyPainting);
    } while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
    m_preparingWrite = false;
    if (failure)
        std::rethrow_exception(failure);
}

void MainWindow::whenNotPreparing(std::function<void()> fn)
{
    if (!m_preparingWrite) {
        fn();
        return;
    }
    // A timer, which waits while the preparation runs.
    QTimer::singleShot(50, this, [this, fn = std::move(fn)]() mutable { whenNotPreparing(std::move(fn)); });
}

void MainWindow::followWorkspace()
{
    // Whatever shows the runs follows the file: a download, an import and a
    // saved comment show in their grid rows at once.
    connect(m_workspace.get(), &Workspace::runsChanged, this, [this](const QList<qint32> &runs) {
        guard([this, &runs] {
            // Runs not listed before are new: what a download or an import
            // then brings into view.
            for (qint32 r : runs)
                if (m_model->rowOfRun(r) < 0)
                    m_arrived.push_back(r);
            m_model->updateRuns(store(), std::vector<qint32>(runs.begin(), runs.end()));
            RunGrid->viewport()->update();
            refreshEditActions();
            followFileInOpenWindows(runs);
        });
    });
    refreshEditActions();
}

void MainWindow::refreshEditActions()
{
    undoAction->setEnabled(!store().edits().empty());
}

void MainWindow::undoLastEdit()
{
    guard([this] {
        prepareForWriting();
        const TrackStore::Edit done = m_workspace->undo();
        m_note->setText(
            QString::fromUtf8(edittext::kUndone).arg(done.id).arg(runtext::editDescription(done)));
        refreshEditActions();
    });
}

void MainWindow::setSportOfTicked()
{
    QList<qint32> runs = tickedRuns();
    // Named in the grid's order, as the deletion names them.
    std::sort(runs.begin(), runs.end());
    if (runs.isEmpty()) {
        m_msg.error(QString::fromUtf8(apptext::kNoRunChosen));
        return;
    }
    guard([this, &runs] {
        prepareForWriting();
        const std::optional<RunSummary> first = store().run(runs.first());
        SportDialog dialog(runs, first ? first->sport : Sport::Running, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (!m_workspace->setSport(std::vector<qint32>(runs.begin(), runs.end()), dialog.chosen()))
            return; // every run had that sport already
        const TrackStore::Edit made = store().edits().front();
        m_note->setText(QString::fromUtf8(edittext::kMade).arg(made.id).arg(runtext::editDescription(made)));
    });
}

void MainWindow::deleteTicked()
{
    QList<qint32> runs = tickedRuns();
    if (runs.isEmpty()) {
        m_msg.error(QString::fromUtf8(apptext::kNoRunChosen));
        return;
    }
    guard([this, &runs] {
        prepareForWriting();
        // Named in the grid's order, which is how the user finds them.
        std::sort(runs.begin(), runs.end());
        const std::vector<qint32> chosen(runs.begin(), runs.end());
        if (!m_msg.confirm(MsgKind::Confirmation,
                           edittext::deleteQuestion(runs.size(), runtext::runList(chosen))))
            return;
        m_workspace->deleteRuns(chosen);
        const TrackStore::Edit made = store().edits().front();
        m_note->setText(QString::fromUtf8(edittext::kMade).arg(made.id).arg(runtext::editDescription(made)));
    });
}

void MainWindow::mergeTicked()
{
    QList<qint32> runs = tickedRuns();
    if (runs.size() < 2) {
        m_msg.error(QString::fromUtf8(edittext::kMergeTooFew));
        return;
    }
    guard([this, &runs] {
        prepareForWriting();
        std::sort(runs.begin(), runs.end());
        const std::vector<qint32> chosen(runs.begin(), runs.end());
        // Refused before the question (overlapping times), with the reason;
        // else the run that starts first keeps its number, comment and sport.
        const qint32 into = store().checkMerge(chosen);
        if (!m_msg.confirm(MsgKind::Confirmation, edittext::mergeQuestion(runtext::runList(chosen), into)))
            return;
        m_workspace->mergeRuns(chosen);
        const TrackStore::Edit made = store().edits().front();
        m_note->setText(QString::fromUtf8(edittext::kMade).arg(made.id).arg(runtext::editDescription(made)));
    });
}

void MainWindow::showEditHistory()
{
    guard([this] {
        // Looking needs no check; each write from the dialog prepares itself.
        EditHistoryDialog dialog(
            *m_workspace, m_msg, m_opt.locale, [this] { prepareForWriting(); }, this);
        dialog.setExceptionHandler([this](std::exception_ptr e) { handleAppException(e); });
        connect(&dialog, &EditHistoryDialog::undone, this,
                [this](const QString &text) { m_note->setText(text); });
        dialog.exec();
        refreshEditActions();
    });
}

namespace
{

// The caption with "&" before its character at `at`, the key that opens the
// menu or chooses the item with Alt or in the open menu. Positions rather
// than letters: a letter may stand twice in a caption, and the key is meant
// to be the one that starts a word.
QString withMnemonic(const QString &caption, qsizetype at)
{
    Q_ASSERT(at >= 0 && at < caption.size());
    return caption.left(at) + QLatin1Char('&') + caption.mid(at);
}

} // namespace

QMenu *MainWindow::addMenu(const char *objectName, const QString &title, qsizetype mnemonicAt)
{
    QMenu *menu = menuBar()->addMenu(withMnemonic(title, mnemonicAt));
    menu->setObjectName(QString::fromLatin1(objectName));
    return menu;
}

void MainWindow::buildMenu()
{
    using windowtext::kHelpMenu;
    const auto text = [](const char *utf8) { return QString::fromUtf8(utf8); };
    programMenu = addMenu("programMenu", text(windowtext::kProgramMenu), 0);
    quitAction = addItem(programMenu, "quitAction", text(windowtext::kQuit), 0, [this] { quit(); });
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    settingsMenu = addMenu("settingsMenu", text(windowtext::kSettingsMenu), 0);
    portSettingsAction = addItem(settingsMenu, "portSettingsAction", text(windowtext::kPortSettings), 0,
                                 [this] { openPortSettings(); });
    zonesAction =
        addItem(settingsMenu, "zonesAction", zonedialogtext::menuItem(), 0, [this] { openZoneSets(); });
    watchedFolderAction = addItem(settingsMenu, "watchedFolderAction", text(importtext::kWatchedItem), 0,
                                  [this] { chooseWatchedFolder(); });

    // "P" is the program's: the transfer takes the "e" of "Přenos".
    transferMenu = addMenu("transferMenu", text(windowtext::kTransferMenu), 2);
    pairAction = addItem(transferMenu, "pairAction", text(windowtext::kPair), 0, [this] { pairDevice(); });
    unpairAction =
        addItem(transferMenu, "unpairAction", text(windowtext::kUnpair), 0, [this] { unpairDevice(); });
    // "n" of "nových" and "v" of "všech", after "Stažení ".
    downloadNewAction = addItem(transferMenu, "downloadNewAction", text(windowtext::kDownloadNew), 8,
                                [this] { downloadNew(); });
    downloadAllAction = addItem(transferMenu, "downloadAllAction", text(windowtext::kDownloadAll), 8,
                                [this] { downloadAll(); });
    eraseAction =
        addItem(transferMenu, "eraseAction", text(windowtext::kErase), 1, [this] { eraseDevice(); });
    for (QAction *a : {unpairAction, downloadNewAction, downloadAllAction, eraseAction})
        a->setEnabled(false);
    // Files need no device, so the item works unpaired as well.
    transferMenu->addSeparator();
    importAction = addItem(transferMenu, "importAction", text(importtext::kImportItem), 0,
                           [this] { importFromFiles(); });
    importAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    // The "h" of "hodinek": the "I" is the files'.
    const QString watchItem = text(importtext::kWatchItem);
    watchImportAction = addItem(transferMenu, "watchImportAction", watchItem,
                                watchItem.indexOf(QLatin1Char('h')), [this] { importFromWatch(); });

    processingMenu = addMenu("processingMenu", text(windowtext::kProcessingMenu), 0);
    chartAction =
        addItem(processingMenu, "chartAction", text(windowtext::kChart), 0, [this] { showChart(); });
    chartAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    mapAction = addItem(processingMenu, "mapAction", text(windowtext::kMap), 0, [this] { showMap(); });
    mapAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // The "k" of "komentář".
    commentAction =
        addItem(processingMenu, "commentAction", text(windowtext::kComment), 7, [this] { editComment(); });
    detailsAction = addItem(processingMenu, "detailsAction", text(windowtext::kDetails), 0,
                            [this] { showCurrentRunDetails(); });
    // Enter on the grid's current row opens its details, from the main
    // keyboard and from the keypad alike.
    detailsAction->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    overviewAction = addItem(processingMenu, "overviewAction", text(trainingtext::kTitle), 0,
                             [this] { showTrainingOverview(); });
    overviewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    exportAction =
        addItem(processingMenu, "exportAction", text(windowtext::kExport), 0, [this] { exportRuns(); });

    // "Ú" is not on every keyboard: the "r" of "Úpravy".
    editMenu = addMenu("editMenu", text(edittext::kMenu), 2);
    undoAction = addItem(editMenu, "undoAction", text(edittext::kUndo), 0, [this] { undoLastEdit(); });
    undoAction->setShortcut(QKeySequence::Undo);
    editMenu->addSeparator();
    sportAction = addItem(editMenu, "sportAction", text(edittext::kSport), 0, [this] { setSportOfTicked(); });
    deleteAction = addItem(editMenu, "deleteAction", text(edittext::kDelete), 1, [this] { deleteTicked(); });
    mergeAction = addItem(editMenu, "mergeAction", text(edittext::kMerge), 1, [this] { mergeTicked(); });
    editMenu->addSeparator();
    historyAction =
        addItem(editMenu, "historyAction", text(edittext::kHistory), 0, [this] { showEditHistory(); });

    // "N" is the settings': the "v" of "Nápověda".
    helpMenu = addMenu("helpMenu", text(kHelpMenu), 4);
    aboutAction = addItem(helpMenu, "aboutAction", text(windowtext::kAbout), 0, [this] { showAbout(); });
}

QAction *MainWindow::addItem(QMenu *menu, const char *objectName, const QString &caption,
                             qsizetype mnemonicAt, std::function<void()> handler)
{
    QAction *a = menu->addAction(withMnemonic(caption, mnemonicAt));
    a->setObjectName(QString::fromLatin1(objectName));
    connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] { guard(handler); });
    return a;
}

QString MainWindow::aboutText() const
{
    return QString::fromUtf8(windowtext::kAboutText)
        .arg(morvikaVersion().toHtmlEscaped(),
             QDir::toNativeSeparators(QFileInfo(m_opt.dbPath).absoluteFilePath()).toHtmlEscaped());
}

void MainWindow::showAbout()
{
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(windowtext::kAbout), aboutText(),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setTextFormat(Qt::RichText);
    // The path can be copied, to find the file or to back it up by hand.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setIconPixmap(windowIcon().pixmap(64, 64));
    box.setEscapeButton(box.addButton(QString::fromUtf8(apptext::kOk), QMessageBox::AcceptRole));
    box.exec();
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
    RunGrid->setGeometry(-1, 0, kClientWidth + 1, kClientHeight - kStatusHeight);
    central->installEventFilter(this);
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
    // A click on a header sorts by its column, a second one the other way;
    // each start lists the runs by number.
    header->setSectionsClickable(true);
    header->setSortIndicator(runtext::Cislo, Qt::AscendingOrder);
    RunGrid->setSortingEnabled(true);
    // Sorting shows the arrow; it waits for the first click (below).
    header->setSortIndicatorShown(false);
    RunGrid->setWordWrap(false);
    RunGrid->setTextElideMode(Qt::ElideRight);
    // The widths were chosen for a narrower font than any of a stock
    // desktop: each column grows until its header fits, and the user can
    // widen it further. The columns keep their widths when the window grows;
    // the last one, the comment, takes what is left.
    const QFontMetrics fm(header->font());
    const int pad = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    header->setMinimumSectionSize(12);
    for (int c = 0; c < runtext::ColumnCount; ++c) {
        const int need = fm.horizontalAdvance(runtext::headers().at(c)) + pad;
        // The sport takes no more than its header; a longer name is cut and
        // shown whole as a tooltip. The comment starts at what its header
        // needs and shrinks, when a scroll bar takes room, rather than push
        // the other columns out of sight.
        RunGrid->setColumnWidth(
            c, c == runtext::Komentar || c == runtext::SportColumn ? need : std::max(kColumnWidths[c], need));
        header->setSectionResizeMode(c, c == runtext::Komentar ? QHeaderView::Stretch
                                                               : QHeaderView::Interactive);
    }
    // The sorted column makes room for its arrow where its header would be
    // cut, and gives it back when another column is sorted (unless the user
    // has resized it since); the comment gives the room.
    const int arrow = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 2;
    const auto roomForArrow = [this, fm, pad, arrow](int section) {
        if (m_arrowRoom.column >= 0 && RunGrid->columnWidth(m_arrowRoom.column) == m_arrowRoom.widened)
            RunGrid->setColumnWidth(m_arrowRoom.column, m_arrowRoom.before);
        m_arrowRoom = {};
        if (section < 0 || section == runtext::Komentar)
            return;
        const int need = fm.horizontalAdvance(runtext::headers().at(section)) + pad + arrow;
        if (RunGrid->columnWidth(section) >= need)
            return;
        m_arrowRoom = {section, RunGrid->columnWidth(section), need};
        RunGrid->setColumnWidth(section, need);
    };
    // The list opens by number, as it always did, without an arrow that
    // would cut a header of the window's tight first width; the arrow shows
    // from the first click on.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [header, roomForArrow](int section) {
        header->setSortIndicatorShown(true);
        roomForArrow(section);
    });
    // The comment, free text of any length, is shown last, so that it is
    // the column that takes what a larger window gives; the short sport
    // label stands before it.
    header->moveSection(header->visualIndex(runtext::SportColumn), header->visualIndex(runtext::Komentar));
    // A file without runs says, where the runs would be, how they get in,
    // over the empty row that the grid keeps under its header.
    m_emptyHint = new QLabel(QString::fromUtf8(windowtext::kNoRunsHint), RunGrid->viewport());
    m_emptyHint->setObjectName(QStringLiteral("NoRunsHint"));
    m_emptyHint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_emptyHint->setAutoFillBackground(true);
    m_emptyHint->setContentsMargins(12, 24, 12, 0);
    // One line at the window's size; a narrower window wraps it.
    m_emptyHint->setWordWrap(true);
    RunGrid->viewport()->installEventFilter(this);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { refreshEmptyHint(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { refreshEmptyHint(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { refreshEmptyHint(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { refreshEmptyHint(); });
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { refreshEmptyHint(); });
    RunGrid->onSelectCell = [this](int row, int column) { guard([=, this] { selectCell(column, row); }); };
    RunGrid->onToggleKey = [this](int row) { guard([=, this] { m_model->toggleRow(row); }); };
    connect(RunGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { guard([this, index] { runDoubleClicked(index); }); });
}

void MainWindow::refreshEmptyHint()
{
    if (!m_emptyHint)
        return;
    const bool empty = m_model->runs().empty();
    if (empty)
        m_emptyHint->setGeometry(RunGrid->viewport()->rect());
    m_emptyHint->setVisible(empty);
}

QString MainWindow::emptyHintText() const
{
    return m_emptyHint && !m_emptyHint->isHidden() ? m_emptyHint->text() : QString();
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
    // The runs ticked now, even when the window is open already.
    m_chartRuns = SelectedRuns.items();
    m_chartWindow->drawGraph(
        [this](ChartQuantity q, ChartAxisX a) { return m_workspace->chartSeries(m_chartRuns, q, a); });
    m_placements->show(m_chartWindow, m_chartWindow->objectName(), [this] { centreOnScreen(m_chartWindow); });
}

void MainWindow::followFileInOpenWindows(const QList<qint32> &changed)
{
    // An open chart or map never shows a run as it no longer is, nor one
    // that is gone: it is drawn again, without the runs deleted, and closes
    // when none of its runs is left.
    if (m_chartWindow->isVisible() &&
        std::any_of(m_chartRuns.begin(), m_chartRuns.end(), [&](qint32 r) { return changed.contains(r); })) {
        std::erase_if(m_chartRuns, [this](qint32 r) { return !store().run(r); });
        if (m_chartRuns.empty())
            m_chartWindow->hide();
        else
            m_chartWindow->drawGraph([this](ChartQuantity q, ChartAxisX a) {
                return m_workspace->chartSeries(m_chartRuns, q, a);
            });
    }
    if (m_mapWindow->isVisible() && changed.contains(m_mapRun)) {
        if (store().run(m_mapRun))
            m_mapWindow->showRoute(m_workspace->route(m_mapRun), m_opt.locale);
        else
            m_mapWindow->hide();
    }
}

void MainWindow::buildStatusBar()
{
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("m_statusBar"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setFixedHeight(kStatusHeight);
    static const int widths[3] = {kPortPanelWidth, 70, 50};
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
    m_model->fillRuns(store());
}

QString MainWindow::iniPath() const
{
    return m_opt.iniPath.isEmpty() ? settingsIniPath() : m_opt.iniPath;
}

void MainWindow::loadPortSettings()
{
    const PortSettings s = readPortSettings(iniPath());
    applyPortSettingsToPort(s);
    showPort(s);
}

void MainWindow::showPort(const PortSettings &settings)
{
    // A device path is longer than "COM: 10": the panel grows to show it
    // whole and keeps its width for the short text.
    const QString text = portPanelText(settings);
    m_panel[0]->setText(text);
    const int frame = 2 * m_panel[0]->frameWidth() + 2 * m_panel[0]->margin() + 8;
    m_panel[0]->setFixedWidth(
        std::max(kPortPanelWidth, m_panel[0]->fontMetrics().horizontalAdvance(text) + frame));
    m_panel[0]->setToolTip(text);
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
    try {
        m_mapWindow->showRoute(m_workspace->route(runs.first()), m_opt.locale);
    } catch (const AppError &e) {
        // A setting that names no address is the user's to mend: say so,
        // and show no empty window.
        m_msg.error(e.userText());
        return;
    }
    m_mapRun = runs.first();
    m_placements->show(m_mapWindow, m_mapWindow->objectName(), [this] { centreOnScreen(m_mapWindow); });
}

void MainWindow::openPortSettings()
{
    m_settingsDialog->exec();
}

void MainWindow::openZoneSets()
{
    guard([this] {
        // The sets are written from the dialog, so the file must pass its check
        // first, as for a comment.
        prepareForWriting();
        ZoneSetsDialog dialog(*m_workspace, m_opt.locale, m_msg, this);
        dialog.setExceptionHandler([this](std::exception_ptr e) { handleAppException(e); });
        dialog.exec();
    });
}

void MainWindow::editComment()
{
    guard([this] {
        prepareForWriting();
        const QModelIndex current = RunGrid->currentIndex();
        const auto &runs = m_model->runs();
        if (current.isValid() && current.row() < int(runs.size()))
            m_commentDialog->openOn(runs[size_t(current.row())].run);
        m_commentDialog->exec();
    });
}

void MainWindow::setPaired(bool paired)
{
    pairAction->setEnabled(!paired);
    for (QAction *a : {unpairAction, downloadNewAction, downloadAllAction, eraseAction})
        a->setEnabled(paired);
    m_panel[1]->setText(paired ? QString::fromUtf8(windowtext::kPaired) : QString());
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
    guard([this] {
        prepareForWriting();
        m_arrived.clear();
        m_device->downloadNew();
    });
}

void MainWindow::downloadAll()
{
    guard([this] {
        prepareForWriting();
        m_arrived.clear();
        m_device->downloadAll();
    });
}

void MainWindow::showArrivedRuns()
{
    // The first new run in the grid's order becomes the current row, with
    // as many of the others in view as fit below it.
    int first = -1, last = -1;
    for (qint32 run : m_arrived) {
        const int row = m_model->rowOfRun(run) - 1;
        if (row < 0)
            continue; // gone again
        first = first < 0 ? row : std::min(first, row);
        last = std::max(last, row);
    }
    m_arrived.clear();
    if (first >= 0) {
        const QModelIndex current = RunGrid->currentIndex();
        const int column = current.isValid() ? current.column() : int(runtext::Cislo);
        // The rows just added are laid out first, or the scroll bar would
        // not reach them yet.
        RunGrid->doItemsLayout();
        RunGrid->scrollTo(m_model->index(last, column));
        RunGrid->setCurrentIndex(m_model->index(first, column));
        RunGrid->scrollTo(m_model->index(first, column));
    }
    m_note->setText(windowtext::runsInFile(qint64(m_model->runs().size())));
}

void MainWindow::eraseDevice()
{
    m_device->erase();
}

void MainWindow::exportRuns()
{
    const QString done = exportSelectedRuns(this, *m_workspace, tickedRuns(), m_msg);
    if (!done.isEmpty())
        m_note->setText(done);
}

void MainWindow::importFromFiles()
{
    importFiles(importDialog(this, importFilters()));
}

void MainWindow::importFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    guard([this, &paths] {
        prepareForWriting();
        m_arrived.clear();
        const QScopedValueRollback busy(m_importing, true);
        importFilesWithProgress(this, *m_workspace, paths, m_msg, importProgressAfterMs);
        showArrivedRuns();
    });
}

namespace
{

const QString kImportSection = QStringLiteral("IMPORT");
const QString kWatchedKey = QStringLiteral("WatchedFolder");

// The folders the user added to the watch import, Folder1, Folder2, … in
// the settings.
QStringList addedWatchFolders(const IniFile &ini)
{
    QStringList out;
    for (int i = 1; ini.hasKey(kImportSection, QStringLiteral("Folder%1").arg(i)); ++i) {
        const QString f = ini.readString(kImportSection, QStringLiteral("Folder%1").arg(i)).trimmed();
        if (!f.isEmpty())
            out << f;
    }
    return out;
}

} // namespace

void MainWindow::importFromWatch()
{
    IniFile ini(iniPath());
    const QStringList added = addedWatchFolders(ini);
    // Each drive is a folder in the roots; the watch keeps its files down
    // to three levels below it (GARMIN/ACTIVITY, for one).
    QStringList drives;
    for (const QString &root : watchDriveRoots)
        for (const QFileInfo &d : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            drives << d.absoluteFilePath();
    QStringList inaccessible;
    QStringList found = formats::foldersWithFitFiles(drives, 3, &inaccessible);
    for (const QString &f : formats::foldersWithFitFiles(added, 3, &inaccessible))
        if (!found.contains(f))
            found << f;
    for (const QString &f : added)
        if (!found.contains(f))
            found << f;

    WatchImportDialog dialog(found, folderDialog, this);
    const bool go = dialog.exec() == QDialog::Accepted;
    if (!dialog.addedFolders().isEmpty()) {
        QStringList keep = added;
        for (const QString &f : dialog.addedFolders())
            if (!keep.contains(f))
                keep << f;
        for (int i = 0; i < keep.size(); ++i)
            ini.writeString(kImportSection, QStringLiteral("Folder%1").arg(i + 1), keep[i]);
        prepareSettingsFolder(ini.path());
        ini.save();
    }
    const QStringList folders = dialog.chosenFolders();
    if (!go || folders.isEmpty())
        return;
    guard([this, &folders] {
        prepareForWriting();
        m_arrived.clear();
        const QScopedValueRollback busy(m_importing, true);
        NewFilesImportOptions options = watchImportOptions;
        options.showProgressAfterMs = importProgressAfterMs;
        importNewFilesWithProgress(this, *m_workspace, folders, m_msg, options);
        showArrivedRuns();
    });
}

void MainWindow::chooseWatchedFolder()
{
    WatchedFolderDialog dialog(m_folderWatch->folder(), folderDialog, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString folder = dialog.folder().isEmpty() ? QString() : QDir(dialog.folder()).absolutePath();
    IniFile ini(iniPath());
    ini.writeString(kImportSection, kWatchedKey, folder);
    prepareSettingsFolder(ini.path());
    ini.save();
    m_folderWatch->setFolder(folder);
}

void MainWindow::startWatchedFolder()
{
    m_folderWatch = new FolderWatch(this);
    connect(m_folderWatch, &FolderWatch::filesReady, this,
            [this](const QStringList &files) { guard([this, &files] { importWatchedFiles(files); }); });
    const QString folder = IniFile(iniPath()).readString(kImportSection, kWatchedKey).trimmed();
    if (!folder.isEmpty())
        m_folderWatch->setFolder(folder);
}

void MainWindow::importWatchedFiles(const QStringList &files)
{
    // A dialog or another import is open: the files wait for it.
    if (m_importing || m_preparingWrite || QApplication::activeModalWidget()) {
        m_folderWatch->offerAgain(files);
        return;
    }
    prepareForWriting();
    m_arrived.clear();
    const QScopedValueRollback busy(m_importing, true);
    QStringList lines;
    for (const QString &path : files) {
        formats::ImportOptions options;
        options.deviceBlocks = false;
        options.skipKnownFiles = true;
        const formats::FileImportResult r =
            m_workspace->importFile(QFile::encodeName(path), QFileInfo(path).fileName(), options);
        if (!r.alreadyKnown)
            lines << r.line();
    }
    showArrivedRuns();
    if (!lines.isEmpty())
        m_note->setText(QString::fromUtf8(importtext::kWatchedStored).arg(lines.join(QLatin1Char(' '))));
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
    QTimer::singleShot(0, this, [this, paths] {
        whenNotPreparing([this, paths] { guard([this, paths] { importFiles(paths); }); });
    });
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
    } catch (...) {
        // Every other failure ends the action with a box that says what
        // went wrong: a damaged or unwritable file, a failed save, and
        // whatever the program did not foresee.
        tellFailure(m_msg, error);
    }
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
    // Looking writes nothing: figures the file lacks are measured here and
    // kept with the next write.
    if (!m_overview) {
        m_overview = new TrainingOverviewDialog(m_workspace->runFigures(), QDate::currentDate(), m_opt.locale,
                                                this, store().zoneSets());
        connect(m_overview, &TrainingOverviewDialog::runRequested, this,
                [this](qint32 run) { guard([this, run] { showRunDetails(run); }); });
        // The overview follows the file while it is open; a hidden one is
        // brought up to date when it is shown again.
        const auto refresh = [this] {
            guard([this] {
                if (m_overview && m_overview->isVisible())
                    m_overview->setData(m_workspace->runFigures(), store().zoneSets());
            });
        };
        connect(m_workspace.get(), &Workspace::runsChanged, m_overview, refresh);
        connect(m_workspace.get(), &Workspace::zoneSetsChanged, m_overview, refresh);
    } else if (!m_overview->isVisible()) {
        m_overview->setData(m_workspace->runFigures(), store().zoneSets());
    }
    m_placements->show(m_overview, m_overview->objectName());
}

void MainWindow::showRunDetails(qint32 run)
{
    if (!store().run(run))
        return;
    // One window of details, showing the run asked for last.
    if (!m_details) {
        // Each edit from the details prepares the file itself, as those of
        // the menu do; only looking needs no check.
        m_details = new RunDetailsDialog(
            *m_workspace, m_msg, run, m_opt.locale, [this] { prepareForWriting(); }, this);
        m_details->setExceptionHandler([this](std::exception_ptr e) { handleAppException(e); });
        m_details->setMapSettingsPath(m_opt.iniPath);
        connect(m_details, &RunDetailsDialog::edited, this,
                [this](const QString &text) { m_note->setText(text); });
        // Ctrl+Z works in the details too, which then show the run as it was.
        m_details->addAction(undoAction);
    } else {
        m_details->showRun(run);
    }
    m_placements->show(m_details, m_details->objectName());
}
