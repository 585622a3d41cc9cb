#include "app/tform1.h"

#include "app/app_texts.h"
#include "app/download_progress_dialog.h"
#include "app/export_action.h"
#include "app/import_texts.h"
#include "app/run_details_dialog.h"
#include "app/rungridview.h"
#include "app/tform2.h"
#include "app/tform3.h"
#include "app/tform4.h"
#include "app/tform5.h"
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

TForm1::TForm1(const Options &options, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_device(std::make_unique<DeviceSession>()), VaComm1(m_device->port()), m_opt(options),
      m_msg(*options.messenger)
{
    FormCreate();
}

// A check still running is stopped by its own destructor; the window does
// not wait for the rest of a long file.
TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    // Exceptions below go to the caller: without a usable track point file
    // there is nothing to show, and the program must end before writing.
    setObjectName(QStringLiteral("Form1"));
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
    const auto hook = [this](std::exception_ptr e) { HandleAppException(e); };
    m_device->onException = hook;
    m_device->onOutcome = [this](const DeviceOutcome &o) { deviceOutcome(o); };
    m_device->onQuestion = [this](DeviceQuestion q, qint64 records) { return askThrough(m_msg, q, records); };
    LoadPortSettings();
    // The track point file; a missing one is created empty.
    ClientDataSet1 = std::make_unique<TrackStore>(m_opt.dbPath);
    training::keepFigures(*ClientDataSet1);

    m_device->setStore(ClientDataSet1.get());
    // The grid shows the new runs before the question about marking them.
    m_device->onImported = [this](const BlockImportResult &r) {
        if (!r.skipped.empty())
            m_msg.warning(skippedRecordsWarning(r.skipped, r.recordCount));
        m_model->updateRuns(*ClientDataSet1, r.changedRuns);
    };
    m_progress = std::make_unique<DownloadProgressDialog>(
        this, [this] { guard([this] { m_device->cancelDownload(); }); });
    m_device->setProgress(m_progress.get());

    // The chart and map windows, then the settings dialog.
    Form2 = new TForm2(this);
    Form3 = new TForm3(this);
    // An empty path lets each look the file up again at every use.
    Form3->setSettingsPath(m_opt.iniPath);
    Form4 = new TForm4(this, m_msg, [this](const PortSettings &s) {
        ApplyPortSettings(s);
        m_panel[0]->setText(comPanelText(s.com));
    });
    Form4->setSettingsPath(m_opt.iniPath);
    Form4->setExceptionHandler(hook);

    buildGrid();
    FillRuns();
    // A file created just now needs no check. Otherwise the check reads the
    // whole file: it starts once the window is up, so that neither the grid
    // nor its first painting shares the machine with it.
    if (ClientDataSet1->checkState() == TrackStore::CheckState::Unchecked) {
        m_check = std::make_unique<BackgroundCheck>(ClientDataSet1->path());
        QTimer::singleShot(0, this, [this] { guard([this] { startCheck(); }); });
    }

    // The comment dialog; a saved comment shows in its grid row at once.
    Form5 = new TForm5(this, *ClientDataSet1, m_msg, m_opt.locale,
                       [this](qint32 run) { m_model->updateRuns(*ClientDataSet1, {run}); });
    Form5->setExceptionHandler([this](std::exception_ptr e) { HandleAppException(e); });

    // The client area below the menu is fixed; only minimising is offered.
    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(kClientWidth, kClientHeight + menuHeight);
    move(320, 150);
}

void TForm1::startCheck()
{
    // The check runs in a worker; its result is taken on this thread.
    if (m_check)
        m_check->start(this, [this] { guard([this] { waitForCheck(); }); });
}

bool TForm1::waitForCheck()
{
    if (m_check) {
        // An action that came before the window's first event starts it.
        const std::optional<TrackStore::CheckResult> result = m_check->take();
        m_check.reset();
        // A write that came first has run the check itself and told its
        // outcome; the same file gives the same answer.
        if (result && ClientDataSet1->checkState() == TrackStore::CheckState::Unchecked) {
            ClientDataSet1->acceptCheck(*result);
            if (!result->ok)
                m_msg.error(ClientDataSet1->checkFailureText());
        }
    }
    return ClientDataSet1->checkState() != TrackStore::CheckState::Failed;
}

bool TForm1::mayWrite()
{
    // Told once per action: the wait shows the failure when it is the one
    // that takes the result.
    const bool toldByWait = m_check && ClientDataSet1->checkState() == TrackStore::CheckState::Unchecked;
    if (waitForCheck())
        return true;
    if (!toldByWait)
        m_msg.error(ClientDataSet1->checkFailureText());
    return false;
}

void TForm1::buildMenu()
{
    auto *bar = menuBar();
    Program1 = bar->addMenu(QStringLiteral("Program"));
    Program1->setObjectName(QStringLiteral("Program1"));
    Konec1 = addItem(Program1, "Konec1", QStringLiteral("Konec"), [this] { Konec1Click(); });

    Nastaveni1 = bar->addMenu(QStringLiteral("Nastavení"));
    Nastaveni1->setObjectName(QStringLiteral("Nastaveni1"));
    Komunikace1 =
        addItem(Nastaveni1, "Komunikace1", QStringLiteral("Komunikace"), [this] { Komunikace1Click(); });
    Tepovezony1 =
        addItem(Nastaveni1, "Tepovezony1", zonedialogtext::menuItem(), [this] { Tepovezony1Click(); });

    Prenos1 = bar->addMenu(QStringLiteral("Přenos"));
    Prenos1->setObjectName(QStringLiteral("Prenos1"));
    Sparovatzarizeni1 = addItem(Prenos1, "Sparovatzarizeni1", QStringLiteral("Spárovat zařízení"),
                                [this] { Sparovatzarizeni1Click(); });
    Odpojitzazen1 = addItem(Prenos1, "Odpojitzazen1", QStringLiteral("Odpojit zařízení"),
                            [this] { Odpojitzazen1Click(); });
    Stazenidat1 =
        addItem(Prenos1, "Stazenidat1", QStringLiteral("Stažení nových dat"), [this] { Stazenidat1Click(); });
    Staenvechdat1 = addItem(Prenos1, "Staenvechdat1", QStringLiteral("Stažení všech dat"),
                            [this] { Staenvechdat1Click(); });
    Smazanidat1 =
        addItem(Prenos1, "Smazanidat1", QStringLiteral("Smazání všech dat"), [this] { Smazanidat1Click(); });
    for (QAction *a : {Odpojitzazen1, Stazenidat1, Staenvechdat1, Smazanidat1})
        a->setEnabled(false);
    // Files need no device, so the item works unpaired as well.
    Prenos1->addSeparator();
    Importovatzesouboru1 =
        addItem(Prenos1, "Importovatzesouboru1", QString::fromUtf8(importtext::kImportItem),
                [this] { Importovatzesouboru1Click(); });

    Zpracovani1 = bar->addMenu(QStringLiteral("Zpracování"));
    Zpracovani1->setObjectName(QStringLiteral("Zpracovani1"));
    Graf1 = addItem(Zpracovani1, "Graf1", QStringLiteral("Graf"), [this] { Graf1Click(); });
    Mapa1 = addItem(Zpracovani1, "Mapa1", QStringLiteral("Mapa"), [this] { Mapa1Click(); });
    Vloitkoment1 = addItem(Zpracovani1, "Vloitkoment1", QStringLiteral("Vložit komentář"),
                           [this] { Vloitkoment1Click(); });
    Detailzaznamu1 = addItem(Zpracovani1, "Detailzaznamu1", QStringLiteral("Detail záznamu"),
                             [this] { Detailzaznamu1Click(); });
    Prehledtreninku1 = addItem(Zpracovani1, "Prehledtreninku1", QString::fromUtf8(trainingtext::kTitle),
                               [this] { Prehledtreninku1Click(); });
    Exportovat1 =
        addItem(Zpracovani1, "Exportovat1", QStringLiteral("Exportovat…"), [this] { Exportovat1Click(); });
}

QAction *TForm1::addItem(QMenu *menu, const char *objectName, const QString &caption,
                         std::function<void()> handler)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(objectName));
    connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] { guard(handler); });
    return a;
}

void TForm1::buildGrid()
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
    RunGrid->onSelectCell = [this](int row, int column) {
        guard([=, this] { RunGridSelectCell(column, row); });
    };
    RunGrid->onToggleKey = [this](int row) { guard([=, this] { m_model->toggleRow(row); }); };
    connect(RunGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { guard([this, index] { RunGridDblClick(index); }); });
}

void TForm1::RunGridSelectCell(int column, int row)
{
    if (column == runtext::Vyber && !m_model->toggleRow(row))
        return; // the empty row of an empty table has no run
    RunGrid->viewport()->update();
}

void TForm1::Graf1Click()
{
    if (SelectedRuns.Count() == 0) {
        m_msg.error(QString::fromUtf8(apptext::kNoRunChosen));
        return;
    }
    Form2->DrawGraph(*ClientDataSet1, SelectedRuns);
    Form2->exec();
}

void TForm1::buildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(kStatusHeight);
    static const int widths[3] = {80, 70, 50};
    static const Qt::Alignment align[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft};
    for (int i = 0; i < 3; ++i) {
        m_panel[i] = new QLabel(StatusBar1);
        m_panel[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        m_panel[i]->setFixedWidth(widths[i]);
        m_panel[i]->setAlignment(align[i] | Qt::AlignVCenter);
        m_panel[i]->setFrameShape(QFrame::Panel);
        m_panel[i]->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(m_panel[i]);
    }
    // What the last command did, in the room right of the panels.
    m_note = new QLabel(StatusBar1);
    m_note->setObjectName(QStringLiteral("StatusNote"));
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StatusBar1->addWidget(m_note, 1);
    setStatusBar(StatusBar1);
}

QString TForm1::statusText(int panel) const
{
    return (panel >= 0 && panel < 3) ? m_panel[panel]->text() : QString();
}

QString TForm1::statusNote() const
{
    return m_note->text();
}

void TForm1::FillRuns()
{
    m_model->FillRuns(*ClientDataSet1);
}

QString TForm1::iniPath() const
{
    return m_opt.iniPath.isEmpty() ? settingsIniPath() : m_opt.iniPath;
}

void TForm1::LoadPortSettings()
{
    const PortSettings s = readPortSettings(iniPath());
    ApplyPortSettings(s);
    m_panel[0]->setText(comPanelText(s.com));
}

void TForm1::ApplyPortSettings(const PortSettings &settings)
{
    applyPortSettings(VaComm1, settings);
}

void TForm1::Mapa1Click()
{
    const QList<qint32> runs = tickedRuns();
    if (runs.isEmpty()) {
        m_msg.error(QString::fromUtf8(apptext::kNoRunChosen));
        return;
    }
    const std::vector<TrackPoint> points = ClientDataSet1->points(runs.first());
    const std::vector<ZoneSet> sets = ClientDataSet1->zoneSets();
    const ZoneSet *zoneSet = points.empty() ? nullptr : zones::setOn(sets, points.front().datum);
    Form3->setRouteColours(std::make_shared<const RouteColours>(
        routeColours(points, RouteColouring::None, zoneSet ? &zoneSet->bounds : nullptr)));
    try {
        Form3->GetMap(mapreq::pointList(*ClientDataSet1, runs.first(), m_opt.locale));
    } catch (const AppError &e) {
        // A setting that names no address is the user's to mend: say so,
        // and show no empty window.
        m_msg.error(e.userText());
        return;
    }
    Form3->exec();
}

void TForm1::Komunikace1Click()
{
    Form4->exec();
}

void TForm1::Tepovezony1Click()
{
    // The sets are written from the dialog, so the file must pass its check
    // first, as for a comment.
    if (!mayWrite())
        return;
    ZoneSetsDialog dialog(*ClientDataSet1, m_opt.locale, m_msg, this);
    dialog.exec();
}

void TForm1::Vloitkoment1Click()
{
    if (!mayWrite())
        return;
    Form5->exec();
}

void TForm1::setPaired(bool paired)
{
    Sparovatzarizeni1->setEnabled(!paired);
    for (QAction *a : {Odpojitzazen1, Stazenidat1, Staenvechdat1, Smazanidat1})
        a->setEnabled(paired);
    m_panel[1]->setText(paired ? QStringLiteral("Sparováno") : QString());
}

void TForm1::Sparovatzarizeni1Click()
{
    setPaired(true);
    m_device->open();
}

void TForm1::Odpojitzazen1Click()
{
    setPaired(false);
    m_device->close();
}

void TForm1::Stazenidat1Click()
{
    if (!mayWrite())
        return;
    m_device->downloadNew();
}

void TForm1::Staenvechdat1Click()
{
    if (!mayWrite())
        return;
    m_device->downloadAll();
}

void TForm1::Smazanidat1Click()
{
    m_device->erase();
}

void TForm1::Exportovat1Click()
{
    const QString done = exportSelectedRuns(this, *ClientDataSet1, tickedRuns(), m_msg);
    if (!done.isEmpty())
        m_note->setText(done);
}

void TForm1::Importovatzesouboru1Click()
{
    importFiles(importDialog(this, importFilters()));
}

void TForm1::importFiles(const QStringList &paths)
{
    if (paths.isEmpty() || !mayWrite())
        return;
    importFilesWithProgress(
        this, *ClientDataSet1, paths, m_msg, [this] { FillRuns(); }, importProgressAfterMs);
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

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The drop ends before the import starts, so that the program the files
    // came from is not held waiting for it.
    QTimer::singleShot(0, this, [this, paths] { guard([this, paths] { importFiles(paths); }); });
}

void TForm1::deviceOutcome(const DeviceOutcome &outcome)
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

void TForm1::portFailed()
{
    setPaired(false);
    m_msg.error(QString::fromUtf8(devicetext::kPairingFailed));
}

void TForm1::HandleAppException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EVaCommError &e) {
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

void TForm1::closeEvent(QCloseEvent *event)
{
    // Every change was committed when it happened, so there is nothing left
    // to save here.
    QMainWindow::closeEvent(event);
}

void TForm1::Konec1Click()
{
    QApplication::quit();
}

void TForm1::Detailzaznamu1Click()
{
    const QModelIndex current = RunGrid->currentIndex();
    const auto &runs = m_model->runs();
    if (!current.isValid() || current.row() >= int(runs.size()))
        return;
    ShowRunDetails(runs[size_t(current.row())].run);
}

void TForm1::RunGridDblClick(const QModelIndex &index)
{
    const auto &runs = m_model->runs();
    if (!index.isValid() || index.column() == runtext::Vyber || index.row() >= int(runs.size()))
        return;
    ShowRunDetails(runs[size_t(index.row())].run);
}

void TForm1::Prehledtreninku1Click()
{
    TrainingOverviewDialog dialog(training::allRunFiguresKeepingNew(*ClientDataSet1), QDate::currentDate(),
                                  m_opt.locale, this, ClientDataSet1->zoneSets());
    connect(&dialog, &TrainingOverviewDialog::runRequested, &dialog,
            [this](qint32 run) { ShowRunDetails(run); });
    dialog.exec();
}

void TForm1::ShowRunDetails(qint32 run)
{
    const std::vector<TrackPoint> points = ClientDataSet1->points(run);
    if (points.empty())
        return;
    RunDetailsDialog dialog(RunDetails(points), zones::forRun(points, ClientDataSet1->zoneSets()),
                            m_opt.locale, this);
    dialog.exec();
}
