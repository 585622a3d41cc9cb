#include "app/chart_window.h"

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

ChartWindow::ChartWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ChartWindow"));
    setWindowTitle(QStringLiteral("Porovnání běhů"));
    const QString family = QStringLiteral("Tahoma");
    const QFont base = QFontDatabase::hasFamily(family) ? QFont(family) : QApplication::font();
    setFont(pixelFont(base, 11));
    setFixedSize(kClientWidth, kClientHeight);

    m_chart = new ChartView(this);
    m_chart->setObjectName(QStringLiteral("m_chart"));
    m_chart->setGeometry(8, 8, 1002, 561);
    m_chart->drawing().setBackground(palette().color(QPalette::Button));
    m_chart->setAccessibleName(m_chart->drawing().title());

    // The choices, in the free strip left of "Tisk".
    m_quantityLabel = new QLabel(charttexts::quantityLabel(), this);
    m_quantityLabel->setGeometry(8, 579, 52, 25);
    m_quantityBox = new QComboBox(this);
    m_quantityBox->setObjectName(QStringLiteral("m_quantityBox"));
    m_quantityBox->setGeometry(62, 581, 170, 21);
    for (ChartQuantity q :
         {ChartQuantity::Speed, ChartQuantity::Pace, ChartQuantity::HeartRate, ChartQuantity::Altitude})
        m_quantityBox->addItem(charttexts::quantityName(q), int(q));
    m_quantityLabel->setBuddy(m_quantityBox);
    m_quantityBox->setAccessibleName(m_quantityLabel->text());

    m_axisLabel = new QLabel(charttexts::axisLabel(), this);
    m_axisLabel->setGeometry(252, 579, 40, 25);
    m_axisBox = new QComboBox(this);
    m_axisBox->setObjectName(QStringLiteral("m_axisBox"));
    m_axisBox->setGeometry(294, 581, 130, 21);
    for (ChartAxisX a : {ChartAxisX::Time, ChartAxisX::Distance})
        m_axisBox->addItem(charttexts::axisName(a), int(a));
    m_axisLabel->setBuddy(m_axisBox);
    m_axisBox->setAccessibleName(m_axisLabel->text());

    connect(m_quantityBox, &QComboBox::currentIndexChanged, this, [this] { redraw(); });
    connect(m_axisBox, &QComboBox::currentIndexChanged, this, [this] { redraw(); });

    m_printButton = new QPushButton(QStringLiteral("Tisk"), this);
    m_printButton->setObjectName(QStringLiteral("m_printButton"));
    m_printButton->setAccessibleName(m_printButton->text());
    m_printButton->setGeometry(935, 579, 75, 25);
    connect(m_printButton, &QPushButton::clicked, this, [this] { printPreview(); });
}

ChartQuantity ChartWindow::quantity() const
{
    return ChartQuantity(m_quantityBox->currentData().toInt());
}

ChartAxisX ChartWindow::axis() const
{
    return ChartAxisX(m_axisBox->currentData().toInt());
}

void ChartWindow::drawGraph(const TrackStore &store, const TickedRuns &runs)
{
    m_store = &store;
    m_runs = runs;
    redraw();
}

void ChartWindow::redraw()
{
    if (!m_store)
        return;
    m_chart->setSeries(buildChartSeries(*m_store, m_runs, quantity(), axis()), quantity(), axis());
    m_chart->setAccessibleName(m_chart->drawing().title());
}

void ChartWindow::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    // The margins are drawn by printChart in per cent of the whole sheet.
    printer.setFullPage(true);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(windowTitle());
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { printChart(p); });
    preview.exec();
    m_chart->update();
}

void ChartWindow::printChart(QPrinter *printer)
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
    const QSizeF source(m_chart->size());
    QSizeF size = source.scaled(room.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(room.center());
    m_chart->drawing().paint(painter, source, target);
}
