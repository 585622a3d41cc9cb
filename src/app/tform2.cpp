/*
 * Lays out a fixed-size window with a chart and a print button, and prints that chart. DrawGraph
 * turns the store's runs into series and hands them to the view, which keeps them for both screen
 * and paper. Button1Click opens a preview that calls back into printChart for its pages, so paper
 * shows what the view holds at that moment.
 */
#include "app/tform2.h"

#include "app/speedchartview.h"
#include "chart/speed_series.h"
#include "runs/tintlist.h"

#include <QApplication>
#include <QDateTimeAxis>
#include <QFontDatabase>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QValueAxis>

namespace
{
constexpr int kClientWidth = 1018;
constexpr int kClientHeight = 612;

// Works on a copy, so base stays usable for the other sizes. Pixel sizes keep the text in step
// with the fixed pixel geometry of the window.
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

    Chart1 = new SpeedChartView(this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    // Leaves 8 pixels on either side (8 + 1002 + 8 = 1018); the chart ends at 569, ten pixels
    // above the button, which itself ends at 604 of 612.
    Chart1->setGeometry(8, 8, 1002, 561);
    const QString title = QStringLiteral("Časový záznam rychlosti pohybu");
    Chart1->setAccessibleName(title);
    QChart *c = Chart1->chart();
    c->setTitle(title);
    c->setTitleBrush(Qt::red);
    c->setTitleFont(pixelFont(base, 15, true));
    c->setBackgroundBrush(palette().color(QPalette::Button));
    c->setBackgroundRoundness(0);
    // Speeds with the user's decimal separator, as in the run list.
    c->setLocalizeNumbers(true);
    Chart1->setBackgroundBrush(palette().color(QPalette::Button));
    Chart1->axisX()->setTitleText(QStringLiteral("Čas záznamu"));
    Chart1->axisY()->setTitleText(QStringLiteral("Rychlost pohybu [km/h]"));
    for (QAbstractAxis *a :
         {static_cast<QAbstractAxis *>(Chart1->axisX()), static_cast<QAbstractAxis *>(Chart1->axisY())}) {
        a->setTitleBrush(Qt::red);
        a->setTitleFont(pixelFont(base, 12));
        a->setLabelsFont(pixelFont(base, 11));
    }

    Button1 = new QPushButton(QStringLiteral("Tisk"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setAccessibleName(Button1->text());
    Button1->setGeometry(935, 579, 75, 25);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm2::DrawGraph(const TrackStore &store, const TIntList &runs)
{
    Chart1->setSeries(buildSpeedSeries(store, runs));
}

void TForm2::Button1Click()
{
    QPrinter printer(QPrinter::HighResolution);
    // The margins are drawn by printChart in per cent of the whole sheet.
    printer.setFullPage(true);
    // The preview keeps a pointer to the printer, so the printer is declared first and destroyed
    // last.
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(windowTitle());
    // Emitted whenever the preview needs its pages again, for instance after a change of
    // orientation, so printChart measures the paper on every call.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { printChart(p); });
    preview.exec();
    Chart1->update();
}

void TForm2::printChart(QPrinter *printer)
{
    QPainter painter(printer);
    if (!painter.isActive())
        return;
    // A sheet of 5000 by 7000 pixels gives a room of 3500 by 4200 starting at (750, 1400).
    const QRectF page = printer->paperRect(QPrinter::DevicePixel);
    const QRectF room(page.width() * kMarginLeft / 100, page.height() * kMarginTop / 100,
                      page.width() * (100 - kMarginLeft - kMarginRight) / 100,
                      page.height() * (100 - kMarginTop - kMarginBottom) / 100);
    // The chart keeps its proportions and is centred in what the margins
    // leave, in portrait and in landscape alike.
    const QRect source = Chart1->viewport()->rect();
    // The tighter direction decides: a 1000 by 500 view in a room of 3500 by 4200 grows 3.5 times,
    // to 3500 by 1750.
    QSizeF size = QSizeF(source.size()).scaled(room.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(room.center());
    Chart1->render(&painter, target, source, Qt::IgnoreAspectRatio);
}
