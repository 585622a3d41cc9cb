#include "app/tform1.h"

#include "base/app_error.h"
#include "store/track_store.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <QtDebug>

namespace {
constexpr int kClientWidth = 889;
constexpr int kClientHeight = 515;
constexpr int kStatusHeight = 19;
constexpr int kColumnWidths[runtext::ColumnCount] = {70, 79, 77, 83, 126, 126, 106, 211};
} // namespace

TForm1::TForm1(const Options &options, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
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
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    buildMenu();
    buildStatusBar();

    ClientDataSet1 = std::make_unique<TrackStore>(m_opt.dbPath);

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
    Komunikace1 = addItem(Nastaveni1, "Komunikace1", QStringLiteral("Komunikace"), [] {});

    Prenos1 = bar->addMenu(QStringLiteral("Přenos"));
    Prenos1->setObjectName(QStringLiteral("Prenos1"));
    Sparovatzarizeni1 = addItem(Prenos1, "Sparovatzarizeni1", QStringLiteral("Spárovat zařízení"), [] {});
    Odpojitzazen1 = addItem(Prenos1, "Odpojitzazen1", QStringLiteral("Odpojit zařízení"), [] {});
    Stazenidat1 = addItem(Prenos1, "Stazenidat1", QStringLiteral("Stažení nových dat"), [] {});
    Staenvechdat1 = addItem(Prenos1, "Staenvechdat1", QStringLiteral("Stažení všech dat"), [] {});
    Smazanidat1 = addItem(Prenos1, "Smazanidat1", QStringLiteral("Smazání všech dat"), [] {});
    for (QAction *a : {Odpojitzazen1, Stazenidat1, Staenvechdat1, Smazanidat1})
        a->setEnabled(false);

    Zpracovani1 = bar->addMenu(QStringLiteral("Zpracování"));
    Zpracovani1->setObjectName(QStringLiteral("Zpracovani1"));
    Graf1 = addItem(Zpracovani1, "Graf1", QStringLiteral("Graf"), [] {});
    Mapa1 = addItem(Zpracovani1, "Mapa1", QStringLiteral("Mapa"), [] {});
    Vloitkoment1 = addItem(Zpracovani1, "Vloitkoment1", QStringLiteral("Vložit komentář"), [] {});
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

void TForm1::HandleAppException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EVaCommError &) {
        for (QAction *a : {Smazanidat1, Stazenidat1, Staenvechdat1, Odpojitzazen1})
            a->setEnabled(false);
        Sparovatzarizeni1->setEnabled(true);
        m_panel[1]->clear();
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
