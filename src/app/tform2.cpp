#include "app/tform2.h"

#include "app/chart_view.h"
#include "chart/chart_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

namespace
{
constexpr int kClientWidth = 1018;
constexpr int kClientHeight = 612;

QFont pixelFont(const QFont &base, int px, bool bold = false)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}
} // namespace

TForm2::TForm2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Porovnání běhů"));
    const QString family = QStringLiteral("Tahoma");
    const QFont base = QFontDatabase::hasFamily(family) ? QFont(family) : QApplication::font();
    setFont(pixelFont(base, 11));
    setFixedSize(kClientWidth, kClientHeight);

    Chart1 = new ChartView(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setGeometry(8, 8, 1002, 561);
    Chart1->drawing().setBackground(palette().color(QPalette::Button));
    Chart1->setAccessibleName(Chart1->drawing().title());

    // The choices, in the free strip left of "Tisk".
    Label1 = new QLabel(charttexts::quantityLabel(), this);
    Label1->setGeometry(8, 579, 52, 25);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(62, 581, 170, 21);
    for (ChartQuantity q :
         {ChartQuantity::Speed, ChartQuantity::Pace, ChartQuantity::HeartRate, ChartQuantity::Altitude})
        ComboBox1->addItem(charttexts::quantityName(q), int(q));
    Label1->setBuddy(ComboBox1);
    ComboBox1->setAccessibleName(Label1->text());

    Label2 = new QLabel(charttexts::axisLabel(), this);
    Label2->setGeometry(252, 579, 40, 25);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(294, 581, 130, 21);
    for (ChartAxisX a : {ChartAxisX::Time, ChartAxisX::Distance})
        ComboBox2->addItem(charttexts::axisName(a), int(a));
    Label2->setBuddy(ComboBox2);
    ComboBox2->setAccessibleName(Label2->text());

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { redraw(); });

    Button1 = new QPushButton(QStringLiteral("Tisk"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(Button1->text());
    Button1->setGeometry(935, 579, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

ChartQuantity TForm2::quantity() const
{
    return ChartQuantity(ComboBox1->currentData().toInt());
}

ChartAxisX TForm2::axis() const
{
    return ChartAxisX(ComboBox2->currentData().toInt());
}

void TForm2::DrawGraph(const TrackStore &store, const TIntList &runs)
{
    m_store = &store;
    m_runs = runs;
    redraw();
}

void TForm2::redraw()
{
    if (!m_store)
        return;
    Chart1->setSeries(buildChartSeries(*m_store, m_runs, quantity(), axis()), quantity(), axis());
    Chart1->setAccessibleName(Chart1->drawing().title());
}

void TForm2::Button1Click()
{
    QPrinter printer(QPrinter::HighResolution);
    // The margins are drawn by printChart in per cent of the whole sheet.
    printer.setFullPage(true);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(windowTitle());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { printChart(p); });
    preview.exec();
    Chart1->update();
}

void TForm2::printChart(QPrinter *printer)
{
    QPainter painter(printer);
    if (!painter.isActive())
        return;
    const QRectF page = printer->paperRect(QPrinter::DevicePixel);
    const QRectF room(page.width() * kMarginLeft / 100, page.height() * kMarginTop / 100,
                      page.width() * (100 - kMarginLeft - kMarginRight) / 100,
                      page.height() * (100 - kMarginTop - kMarginBottom) / 100);
    // The chart keeps its proportions and is centred in what the margins
    // leave, in portrait and in landscape alike; it is the drawing the
    // window shows, at the window's layout, with its visible range.
    const QSizeF source(Chart1->size());
    QSizeF size = source.scaled(room.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(room.center());
    Chart1->drawing().paint(painter, source, target);
}
