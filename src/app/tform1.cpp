#include "app/tform1.h"

#include "app/download_progress_dialog.h"
#include "app/export_action.h"
#include "app/tform4.h"
#include "base/app_error.h"
#include "device/block_import.h"
#include "device/device_protocol.h"
#include "store/track_store.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QtDebug>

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
      m_opt(options), m_msg(*options.messenger)
{
    FormCreate();
}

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

    // Port failures and every other exception of a handler reach the hook.
    const auto hook = [this](std::exception_ptr e) { HandleAppException(e); };
    VaComm1.OnException = hook;
    LoadPortSettings();
    // The track point file; a missing one is created empty.
    ClientDataSet1 = std::make_unique<TrackStore>(m_opt.dbPath);

    m_protocol = std::make_unique<DeviceProtocol>(
        VaComm1.VaBuffer1, m_msg, [this](const QByteArray &cmd) { VaComm1.writeText(cmd); },
        [this](const QByteArray &block) { return ImportDownloadedRecords(block); });
    m_stallWatch = std::make_unique<StallWatch>(*m_protocol);
    m_stallWatch->onException = hook;
    m_progress = std::make_unique<DownloadProgressDialog>(
        this, [this] { guard([this] { m_protocol->cancelDownload(); }); });
    m_protocol->setProgress(m_progress.get());
    VaComm1.OnRxBuf = [this] { m_protocol->VaComm1RxBuf(); };

    // The settings dialog (the chart and map windows come with their views).
    Form4 = new TForm4(this, m_msg, [this](const PortSettings &s) {
        ApplyPortSettings(s);
        m_panel[0]->setText(comPanelText(s.com));
    });
    Form4->setSettingsPath(iniPath());
    Form4->setExceptionHandler(hook);

    buildGrid();
    FillRuns();

    // The client area below the menu is fixed; only minimising is offered.
    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(kClientWidth, kClientHeight + menuHeight);
    move(320, 150);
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

    Zpracovani1 = bar->addMenu(QStringLiteral("Zpracování"));
    Zpracovani1->setObjectName(QStringLiteral("Zpracovani1"));
    Graf1 = addItem(Zpracovani1, "Graf1", QStringLiteral("Graf"), [] {});
    Mapa1 = addItem(Zpracovani1, "Mapa1", QStringLiteral("Mapa"), [] {});
    Vloitkoment1 = addItem(Zpracovani1, "Vloitkoment1", QStringLiteral("Vložit komentář"), [] {});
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
    RunGrid = new QTableView(central);
    RunGrid->setObjectName(QStringLiteral("RunGrid"));
    RunGrid->setModel(m_model);
    // The grid starts one pixel left of the client area and reaches under the
    // status bar, as it always has.
    RunGrid->setGeometry(-1, 0, 890, 507);
    RunGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RunGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    RunGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    RunGrid->verticalHeader()->setVisible(false);
    RunGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    RunGrid->verticalHeader()->setMinimumSectionSize(17);
    RunGrid->verticalHeader()->setDefaultSectionSize(17);
    RunGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    RunGrid->horizontalHeader()->setHighlightSections(false);
    RunGrid->horizontalHeader()->setFixedHeight(17);
    RunGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    RunGrid->setWordWrap(false);
    // Texts wider than their column are cut, not elided, as the grid always did.
    RunGrid->setTextElideMode(Qt::ElideNone);
    RunGrid->horizontalHeader()->setTextElideMode(Qt::ElideNone);
    for (int c = 0; c < runtext::ColumnCount; ++c)
        RunGrid->setColumnWidth(c, kColumnWidths[c]);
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
    setStatusBar(StatusBar1);
}

QString TForm1::statusText(int panel) const
{
    return (panel >= 0 && panel < 3) ? m_panel[panel]->text() : QString();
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

void TForm1::Komunikace1Click()
{
    Form4->exec();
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
    VaComm1.open();
}

void TForm1::Odpojitzazen1Click()
{
    setPaired(false);
    VaComm1.close();
    m_protocol->linkClosed();
}

void TForm1::Stazenidat1Click()
{
    m_protocol->downloadNew();
}

void TForm1::Staenvechdat1Click()
{
    m_protocol->downloadAll();
}

void TForm1::Smazanidat1Click()
{
    m_protocol->eraseAll();
}

void TForm1::Exportovat1Click()
{
    exportSelectedRuns(this, *ClientDataSet1, tickedRuns(), m_msg);
}

QList<qint32> TForm1::tickedRuns() const
{
    return {};
}

bool TForm1::ImportDownloadedRecords(const QByteArray &block)
{
    const BlockImportResult r = importDownloadedRecords(*ClientDataSet1, block, m_msg);
    m_model->updateRuns(*ClientDataSet1, r.changedRuns);
    return r.stored;
}

void TForm1::HandleAppException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EVaCommError &e) {
        qWarning("Morvika: serial port: %s", e.what());
        setPaired(false);
        // Closing the port here lets the next pairing open it again; left
        // open, every later pairing would fail until the program restarts.
        VaComm1.close();
        if (m_protocol)
            m_protocol->linkClosed();
        m_msg.error(QStringLiteral("Napodařilo se navázat spojeni!"));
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
    guard([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}

void TForm1::FormClose()
{
    // Every change was committed when it happened, so there is nothing left
    // to save here.
}

void TForm1::Konec1Click()
{
    QApplication::quit();
}
