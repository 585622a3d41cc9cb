/*
 * Builds the comparison dialog around a ChartView, fills it from a stored function and prints the
 * same drawing. drawGraph keeps the function; redraw calls it with the current choice of both
 * boxes, at once and again after each change of either. Printing runs from printPreview through
 * the preview's paintRequested to printChart, which scales the chart from its size in the window
 * to the sheet. The slots that ask for series or print run inside m_guard, which takes their
 * failures.
 */
#include "app/chart_window.h"

#include "app/dialog_placement.h"
#include "app/window_font.h"
#include "app/window_texts.h"

#include "app/chart_view.h"
#include "chart/chart_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

ChartWindow::ChartWindow(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ChartWindow"));
    setWindowTitle(QString::fromUtf8(windowtext::kChartTitle));
    setFont(windowFont(QStringLiteral("Tahoma")));
    // It opens at the size it always had; the user may make it larger to
    // read a long run, and the chart fills whatever it gets.
    resize(kViewWindowSize);
    setMinimumSize(kViewWindowMinimumSize);

    m_chart = new ChartView(this);
    m_chart->setObjectName(QStringLiteral("chart"));
    m_chart->drawing().setBackground(palette().color(QPalette::Button));
    m_chart->setAccessibleName(m_chart->drawing().title());

    // The choices, in the strip left of "Tisk".
    m_quantityLabel = new QLabel(charttexts::quantityLabel(), this);
    m_quantityBox = new QComboBox(this);
    m_quantityBox->setObjectName(QStringLiteral("quantityBox"));
    m_quantityBox->setFixedWidth(170);
    // Each item carries its enum value as data, and quantity() reads that back, so neither the
    // order nor the wording of the items matters to the rest of the window.
    for (ChartQuantity q : kChartQuantities)
        m_quantityBox->addItem(charttexts::quantityName(q), int(q));
    m_quantityLabel->setBuddy(m_quantityBox);
    m_quantityBox->setAccessibleName(m_quantityLabel->text());

    m_axisLabel = new QLabel(charttexts::axisLabel(), this);
    m_axisBox = new QComboBox(this);
    m_axisBox->setObjectName(QStringLiteral("axisBox"));
    m_axisBox->setFixedWidth(130);
    for (ChartAxisX a : {ChartAxisX::Time, ChartAxisX::Distance})
        m_axisBox->addItem(charttexts::axisName(a), int(a));
    m_axisLabel->setBuddy(m_axisBox);
    m_axisBox->setAccessibleName(m_axisLabel->text());

    // Connected after both boxes are filled, because the first item added to an empty box becomes
    // current and emits this signal.
    connect(m_quantityBox, &QComboBox::currentIndexChanged, this, [this] { m_guard([this] { redraw(); }); });
    connect(m_axisBox, &QComboBox::currentIndexChanged, this, [this] { m_guard([this] { redraw(); }); });

    m_legendBox = new QCheckBox(charttexts::legendToggle(), this);
    m_legendBox->setObjectName(QStringLiteral("legendBox"));
    m_legendBox->setAccessibleName(m_legendBox->text());
    // Checked before the connection below, so the chart is not told; the two agree only as long as
    // the drawing starts with its legend shown.
    m_legendBox->setChecked(true);
    connect(m_legendBox, &QCheckBox::toggled, this, [this](bool on) { m_chart->setLegendVisible(on); });

    m_printButton = new QPushButton(QString::fromUtf8(windowtext::kPrint), this);
    m_printButton->setObjectName(QStringLiteral("printButton"));
    m_printButton->setAccessibleName(m_printButton->text());
    m_printButton->setFixedSize(75, 25);
    connect(m_printButton, &QPushButton::clicked, this, [this] { m_guard([this] { printPreview(); }); });

    auto *choices = new QHBoxLayout;
    choices->setSpacing(2);
    choices->addWidget(m_quantityLabel);
    choices->addWidget(m_quantityBox);
    choices->addSpacing(20);
    choices->addWidget(m_axisLabel);
    choices->addWidget(m_axisBox);
    choices->addSpacing(20);
    choices->addWidget(m_legendBox);
    choices->addStretch(1);
    choices->addWidget(m_printButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(10);
    // The stretch of 1 gives the chart the height left over by the row of choices.
    layout->addWidget(m_chart, 1);
    layout->addLayout(choices);
    // Placed now, not at the first showing: the print reads the chart's size.
    layout->activate();
}

ChartQuantity ChartWindow::quantity() const
{
    return ChartQuantity(m_quantityBox->currentData().toInt());
}

ChartAxisX ChartWindow::axis() const
{
    return ChartAxisX(m_axisBox->currentData().toInt());
}

void ChartWindow::drawGraph(SeriesSource source)
{
    // Kept for later choices, so whatever the function refers to has to stay valid until the next
    // drawGraph or the end of the window.
    m_source = std::move(source);
    redraw();
}

void ChartWindow::redraw()
{
    // A choice made before the first drawGraph has nothing to ask and leaves the chart as it is.
    if (!m_source)
        return;
    // The function runs before setSeries is entered, so if it throws, the chart keeps the series
    // it had.
    m_chart->setSeries(m_source(quantity(), axis()), quantity(), axis());
    m_chart->setAccessibleName(m_chart->drawing().title());
}

void ChartWindow::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    // The margins are drawn by printChart in per cent of the whole sheet.
    printer.setFullPage(true);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(windowTitle());
    // Emitted whenever the preview needs its pages anew, for instance after the user turns the
    // sheet, so printChart must read the page from the printer each time and keep nothing between
    // calls.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { printChart(p); });
    preview.exec();
    m_chart->update();
}

void ChartWindow::printChart(QPrinter *printer)
{
    QPainter painter(printer);
    // The painter stays inactive when printing could not be started on this printer, and there is
    // no page to measure or paint.
    if (!painter.isActive())
        return;
    // The whole sheet, not the printable part, is the base of the percentages. A sheet of 3000 by
    // 2000 pixels leaves a room of 2100 by 1200 that starts at (450, 400).
    const QRectF page = printer->paperRect(QPrinter::DevicePixel);
    const QRectF room(page.width() * kMarginLeft / 100, page.height() * kMarginTop / 100,
                      page.width() * (100 - kMarginLeft - kMarginRight) / 100,
                      page.height() * (100 - kMarginTop - kMarginBottom) / 100);
    // The chart keeps its proportions and is centred in what the margins
    // leave, in portrait and in landscape alike; it is the drawing the
    // window shows, at the window's layout, with its visible range.
    const QSizeF source(m_chart->size());
    // A chart of 800 by 600 in a room of 2100 by 1200 grows by the smaller factor, 2, to 1600 by
    // 1200, and centring leaves 250 pixels free on either side.
    QSizeF size = source.scaled(room.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(room.center());
    m_chart->drawing().paint(painter, source, target);
}
