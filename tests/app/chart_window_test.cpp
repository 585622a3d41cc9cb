#include "app/chart_view.h"
#include "app/chart_window.h"
#include "app/main_window.h"
#include "chart/chart_texts.h"
#include "runs/ticked_runs.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

using testsupport::TempDir;
using testsupport::trackPoint;

namespace
{

// The window's runs, read from `store` at each choice, as the main window
// hands them over from its workspace.
void drawRuns(ChartWindow &f, const TrackStore &store, const TickedRuns &runs)
{
    f.drawGraph([&store, list = runs.items()](ChartQuantity q, ChartAxisX a) {
        return buildChartSeries(store, list, q, a);
    });
}
// Runs 1 to 9 of a minute each, every point 10 seconds after the last; the
// speed rises and falls so that the lines can be told apart.
void writeNineRuns(const QString &path)
{
    TrackStore s(path);
    std::vector<TrackPoint> pts;
    qint32 id = 0;
    for (qint32 run = 1; run <= 9; ++run)
        for (int i = 0; i <= 60; ++i)
            pts.push_back(trackPoint(++id, run, QDate(2024, 5, run), QTime(7 + run, 0).addSecs(i * 10), 49,
                                     16, 300, 5 + run + 4 * std::sin(i / 6.0 + run)));
    s.appendPoints(pts);
}

QString axisText(double ms)
{
    return QTime(0, 0).addMSecs(int(ms)).toString(QStringLiteral("hh:mm:ss"));
}

int countColour(const QImage &img, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}

// Where a rendered page has ink (anything not near white).
QRect inkBounds(const QImage &img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 200)
                r = r.united(QRect(x, y, 1, 1));
    return r;
}
} // namespace

TEST(SpeedChart, WindowLayout)
{
    ChartWindow f;
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Porovnání běhů"));
    // It opens at its designed size and may grow: not a modal dialog.
    EXPECT_EQ(f.size(), QSize(1018, 612));
    EXPECT_NE(f.minimumSize(), f.maximumSize());
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(f.isModal());
    EXPECT_EQ(f.chart()->geometry(), QRect(8, 8, 1002, 561));
    EXPECT_EQ(f.printButton()->geometry(), QRect(935, 579, 75, 25));
    EXPECT_EQ(f.printButton()->text(), "Tisk");
    EXPECT_EQ(f.printButton()->accessibleName(), "Tisk");
    const ChartDrawing &c = f.chart()->drawing();
    EXPECT_EQ(c.title(), QString::fromUtf8("Časový záznam rychlosti pohybu"));
    EXPECT_EQ(f.chart()->accessibleName(), c.title());
    EXPECT_TRUE(c.titleFont().bold());
    EXPECT_EQ(c.titleFont().pixelSize(), 15);
    EXPECT_EQ(c.xTitle(), QString::fromUtf8("Čas záznamu"));
    EXPECT_EQ(c.yTitle(), "Rychlost pohybu [km/h]");
    EXPECT_EQ(c.axisTitleFont().pixelSize(), 12);
    EXPECT_EQ(c.labelFont().pixelSize(), 11);
    // The choices sit in the strip left of "Tisk", the defaults first.
    for (QComboBox *box : {f.quantityBox(), f.axisBox()}) {
        EXPECT_GE(box->geometry().top(), 569);
        EXPECT_LE(box->geometry().bottom(), 604);
        EXPECT_LT(box->geometry().right(), f.printButton()->geometry().left());
    }
    EXPECT_EQ(f.quantityBox()->currentText(), "Rychlost [km/h]");
    EXPECT_EQ(f.axisBox()->currentText(), QString::fromUtf8("Čas"));
    const QStringList quantities = {"Rychlost [km/h]",     "Tempo [min/km]",
                                    "Tep [1/min]",         QString::fromUtf8("Nadmořská výška [m]"),
                                    "Kadence [kroky/min]", QString::fromUtf8("Výkon [W]")};
    ASSERT_EQ(f.quantityBox()->count(), quantities.size());
    for (int i = 0; i < quantities.size(); ++i)
        EXPECT_EQ(f.quantityBox()->itemText(i), quantities[i]);
    EXPECT_EQ(f.axisBox()->itemText(1), "Vzdálenost [km]");
}

TEST(SpeedChart, ThreeTickedRunsInTheirColoursFromZero)
{
    TempDir dir;
    writeNineRuns(dir.file("behy.cds"));
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    for (int row : {6, 1, 8}) // runs 7, 2, 9
        w.gridModel().toggleRow(row);
    w.grid()->viewport()->update();
    QTest::qWait(20);
    w.grab().save(QDir::current().filePath("main_window_three_ticked.png"));

    w.showChart();
    ChartWindow *f = w.chartWindow();
    EXPECT_TRUE(f->isVisible());
    QTest::qWait(50); // the chart lays out its axes once shown
    f->grab().save(QDir::current().filePath("chart_window_three_runs.png"));
    f->accept();
    EXPECT_TRUE(msg.shown().empty());

    ChartView *chart = w.chartWindow()->chart();
    const auto &series = chart->seriesData();
    ASSERT_EQ(series.size(), 3u);
    const QColor colors[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0)};
    const qint32 runs[] = {7, 2, 9};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(QColor(QRgb(series[i].color)), colors[i]) << i;
        EXPECT_EQ(series[i].run, runs[i]);
        ASSERT_EQ(series[i].x.size(), 61u);
        EXPECT_EQ(series[i].x.front(), 0) << i;
    }
    EXPECT_EQ(axisText(chart->visibleRange().left()), "00:00:00");
    EXPECT_EQ(axisText(chart->visibleRange().right()), "00:10:00");

    // The grabbed chart shows all three colours, and the time labels under
    // the plot, even though the main window was grabbed (and so laid out)
    // before the chart window was ever shown.
    const QImage img = chart->grab().toImage();
    const QRectF plot = chart->plotArea();
    EXPECT_LT(plot.bottom(), img.height() - 30);
    int labelInk = 0;
    for (int y = int(plot.bottom()) + 4; y < img.height(); ++y)
        for (int x = int(plot.left()); x < int(plot.right()); ++x)
            labelInk += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(labelInk, 100);
    for (const QColor &c : colors)
        EXPECT_GT(countColour(img, c), 50) << c.name().toStdString();

    // Opened again with one run: one red line, not four.
    w.SelectedRuns.remove(0);
    w.SelectedRuns.remove(0);
    w.showChart();
    w.chartWindow()->accept();
    ASSERT_EQ(chart->seriesData().size(), 1u);
    EXPECT_EQ(QColor(QRgb(chart->seriesData()[0].color)), colors[0]);
    EXPECT_EQ(chart->seriesData()[0].run, 9);
}

TEST(SpeedChart, AxisEndsAtTheRunsElapsedTime)
{
    struct Case {
        const char *name;
        QDateTime start;
        int minutes;
        const char *last;
    } cases[] = {
        {"25 minutes", QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC), 25, "00:25:00"},
        {"23:50 to 00:20", QDateTime(QDate(2024, 5, 1), QTime(23, 50), Qt::UTC), 30, "00:30:00"},
    };
    for (const Case &c : cases) {
        TempDir dir;
        TrackStore s(dir.file("behy.cds"));
        std::vector<TrackPoint> pts;
        for (int m = 0; m <= c.minutes; ++m) {
            const QDateTime t = c.start.addSecs(m * 60);
            pts.push_back(trackPoint(m + 1, 1, t.date(), t.time(), 49, 16, 300, 10 + m % 3));
        }
        s.appendPoints(pts);
        TickedRuns runs;
        runs.add(1);
        ChartWindow f;
        drawRuns(f, s, runs);
        EXPECT_EQ(axisText(f.chart()->visibleRange().left()), "00:00:00") << c.name;
        EXPECT_EQ(axisText(f.chart()->visibleRange().right()), c.last) << c.name;
        const auto &x = f.chart()->seriesData().at(0).x;
        for (size_t i = 1; i < x.size(); ++i)
            EXPECT_GT(x[i], x[i - 1]) << c.name;
    }
}

TEST(SpeedChart, MouseZoomReturnAndScroll)
{
    TempDir dir;
    writeNineRuns(dir.file("behy.cds"));
    TrackStore s(dir.file("behy.cds"));
    TickedRuns runs;
    runs.add(1);
    ChartWindow f;
    drawRuns(f, s, runs);
    f.show();
    QTest::qWait(20);
    ChartView *v = f.chart();
    const QRectF whole = v->visibleRange();
    EXPECT_EQ(whole, v->wholeRange());
    QWidget *vp = v;
    const QRectF plot = v->plotArea();
    const QPoint a = (plot.topLeft() + QPointF(100, 50)).toPoint();
    const QPoint b = (plot.topLeft() + QPointF(400, 300)).toPoint();

    // Down and to the right: into the rectangle, animated.
    QTest::mousePress(vp, Qt::LeftButton, {}, a);
    QTest::mouseMove(vp, b);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->visibleRange().width() < whole.width() * 0.5; }, 2000));
    QTest::qWait(400);
    const QRectF zoomed = v->visibleRange();
    EXPECT_NEAR(zoomed.width(), whole.width() * 300 / plot.width(), whole.width() * 0.01);
    EXPECT_NEAR(zoomed.left(), whole.width() * 100 / plot.width(), whole.width() * 0.01);
    // The segment across the right edge is still there.
    const auto &drawn = v->drawing().drawnPoints(0, QSizeF(v->size()));
    EXPECT_GT(drawn.back().x, zoomed.right());
    EXPECT_LT(drawn.front().x, zoomed.left());

    // The right button scrolls: the range moves by what the mouse moved.
    QTest::mousePress(vp, Qt::RightButton, {}, b);
    QTest::mouseMove(vp, b - QPoint(100, 0));
    QTest::mouseRelease(vp, Qt::RightButton, {}, b - QPoint(100, 0));
    EXPECT_NEAR(v->visibleRange().left(), zoomed.left() + zoomed.width() * 100 / plot.width(),
                zoomed.width() * 0.02);
    EXPECT_NEAR(v->visibleRange().width(), zoomed.width(), 1);

    // Up and to the left: the whole chart again.
    QTest::mousePress(vp, Qt::LeftButton, {}, b);
    QTest::mouseMove(vp, a);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->visibleRange() == whole; }, 2000));
}

TEST(SpeedChart, PrintedPageKeepsTheMargins)
{
    TempDir dir;
    writeNineRuns(dir.file("behy.cds"));
    TrackStore s(dir.file("behy.cds"));
    TickedRuns runs;
    runs.add(3);
    runs.add(5);
    ChartWindow f;
    drawRuns(f, s, runs);
    f.show();
    QTest::qWait(20);
    for (QPageLayout::Orientation o : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        const QString pdf = dir.file(o == QPageLayout::Portrait ? "portrait.pdf" : "landscape.pdf");
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setFullPage(true);
            printer.setPageOrientation(o);
            f.printChart(&printer);
        }
        QPdfDocument doc;
        ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
        ASSERT_EQ(doc.pageCount(), 1);
        const QSizeF pt = doc.pagePointSize(0);
        const QSize px = (pt * 1.5).toSize();
        EXPECT_EQ(pt.width() > pt.height(), o == QPageLayout::Landscape);
        // The page comes back transparent where nothing is drawn: on paper
        // that is white.
        QImage page(px, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter(&page).drawImage(0, 0, doc.render(0, px));
        const QRect ink = inkBounds(page);
        ASSERT_FALSE(ink.isEmpty());
        const double W = px.width(), H = px.height();
        EXPECT_GE(ink.left(), 0.15 * W - 2);
        EXPECT_LE(ink.right(), 0.85 * W + 2);
        EXPECT_GE(ink.top(), 0.20 * H - 2);
        EXPECT_LE(ink.bottom(), 0.80 * H + 2);
        // The chart fills the room in one direction at least.
        EXPECT_TRUE(ink.width() > 0.6 * W || ink.height() > 0.5 * H) << ink.width() << "x" << ink.height();
        // Both lines' colours reach the paper.
        int red = 0;
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        EXPECT_GT(red, 20);
        page.save(QDir::current().filePath(o == QPageLayout::Portrait ? "chart_window_print_portrait.png"
                                                                      : "chart_window_print_landscape.png"));
    }
}

TEST(SpeedChart, PrintPreviewOpensAndReturnsToTheChartUnchanged)
{
    TempDir dir;
    writeNineRuns(dir.file("behy.cds"));
    TrackStore s(dir.file("behy.cds"));
    TickedRuns runs;
    runs.add(4);
    ChartWindow f;
    drawRuns(f, s, runs);
    f.show();
    QTest::qWait(20);
    const QRectF before = f.chart()->visibleRange();
    QString title;
    int pages = -1;
    std::optional<QPageLayout::Orientation> orientation;
    QTimer::singleShot(100, [&] {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        title = preview->windowTitle();
        if (auto *w = preview->findChild<QPrintPreviewWidget *>()) {
            pages = w->pageCount();
            orientation = w->orientation();
        }
        preview->resize(1000, 750);
        if (auto *w = preview->findChild<QPrintPreviewWidget *>())
            w->fitInView();
        QTest::qWait(50);
        saveGrab(*preview, QStringLiteral("chart_print_preview.png"));
        preview->reject();
    });
    f.printPreview();
    EXPECT_EQ(title, f.windowTitle());
    EXPECT_EQ(pages, 1);
    // The page is turned to the chart's shape, landscape.
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    EXPECT_EQ(f.chart()->visibleRange(), before);
    EXPECT_EQ(f.chart()->seriesData().size(), 1u);
    EXPECT_TRUE(f.isVisible());
}

namespace
{
TickedRuns runList(std::initializer_list<qint32> runs)
{
    TickedRuns l;
    for (qint32 r : runs)
        l.add(r);
    return l;
}
} // namespace

TEST(SpeedChart, ASecondOpeningIsPixelForPixelAFirstOne)
{
    TempDir dir;
    writeNineRuns(dir.file("behy.cds"));
    TrackStore s(dir.file("behy.cds"));
    // Run 3, closed; then run 5 alone: nothing of run 3's axes may stay.
    ChartWindow reopened;
    drawRuns(reopened, s, runList({3}));
    reopened.show();
    QTest::qWait(20);
    reopened.grab();
    reopened.hide();
    drawRuns(reopened, s, runList({5}));
    reopened.show();
    QTest::qWait(20);
    ChartWindow first;
    drawRuns(first, s, runList({5}));
    first.show();
    QTest::qWait(20);
    const QImage a = reopened.grab().toImage(), b = first.grab().toImage();
    EXPECT_EQ(a, b);
    saveGrab(reopened, QStringLiteral("chart_window_reopened.png"));
}

TEST(SpeedChart, EveryPaletteColourShowsOnThePlotArea)
{
    TempDir dir;
    {
        TrackStore s(dir.file("behy.cds"));
        std::vector<TrackPoint> pts;
        qint32 id = 0;
        // Twenty flat lines one above the other.
        for (qint32 run = 1; run <= 20; ++run)
            for (int i = 0; i <= 30; ++i)
                pts.push_back(trackPoint(++id, run, QDate(2024, 6, 1),
                                         QTime(6, 0).addSecs(run * 3600 + i * 10), 49, 16, 300, run));
        s.appendPoints(pts);
    }
    TrackStore s(dir.file("behy.cds"));
    TickedRuns runs;
    for (qint32 run = 1; run <= 20; ++run)
        runs.add(run);
    ChartWindow f;
    drawRuns(f, s, runs);
    f.show();
    QTest::qWait(20);
    const QImage img = f.chart()->grab().toImage();
    saveGrab(*f.chart(), QStringLiteral("chart_window_twenty_runs.png"));
    // The plot area with its frame: the slowest and fastest lines lie on it.
    const QRect plot = f.chart()->plotArea().toRect().adjusted(-1, -1, 1, 1);
    const QImage inside = img.copy(plot);
    // The plot area is silver, so white and cream show as well as the rest.
    EXPECT_EQ(inside.pixelColor(5, 5), QColor(192, 192, 192));
    for (int i = 0; i < 19; ++i) {
        const QColor c(QRgb(chartpalette::colorAt(i)));
        EXPECT_GT(countColour(inside, c), 100) << i << " " << c.name().toStdString();
    }
}

TEST(SpeedChart, EachQuantityAndAxisDrawnWithItsTitles)
{
    TempDir dir;
    {
        // Run 1 steady at 10 km/h, run 2 faster at 12 km/h, northwards;
        // run 2 stands for a while and has no heart rate there. Run 1 has
        // a watch's cadence and power, run 2 neither.
        TrackStore s(dir.file("behy.cds"));
        std::vector<TrackPoint> pts;
        qint32 id = 0;
        for (qint32 run = 1; run <= 2; ++run)
            for (int i = 0; i <= 120; ++i) {
                const bool standing = run == 2 && i >= 50 && i < 60;
                const double speed = standing ? 0.2 : (run == 1 ? 10 : 12);
                pts.push_back(trackPoint(++id, run, QDate(2024, 6, run), QTime(7, 0).addSecs(i * 10),
                                         49 + i * 0.0003 * (run == 1 ? 10 : 12) / 10, 16, 250 + i % 20, speed,
                                         standing ? 0 : 140 + run * 10 + i % 5));
            }
        s.appendPoints(pts);
        std::vector<PointExtras> extras;
        for (int i = 0; i <= 120; ++i)
            extras.push_back({i + 1, 176.0 + i % 6, 240.0 + i % 30, kNoValue});
        s.putPointExtras(extras);
    }
    TrackStore s(dir.file("behy.cds"));
    ChartWindow f;
    drawRuns(f, s, runList({1, 2}));
    f.show();
    QTest::qWait(20);
    for (int q = 0; q < int(std::size(kChartQuantities)); ++q)
        for (int a = 0; a < 2; ++a) {
            f.quantityBox()->setCurrentIndex(q);
            f.axisBox()->setCurrentIndex(a);
            QTest::qWait(10);
            const ChartDrawing &d = f.chart()->drawing();
            EXPECT_EQ(int(d.quantity()), q);
            EXPECT_EQ(int(d.axisX()), a);
            EXPECT_EQ(d.yTitle(), charttexts::yTitle(ChartQuantity(q)));
            EXPECT_EQ(d.xTitle(), charttexts::xTitle(ChartAxisX(a)));
            EXPECT_EQ(f.chart()->accessibleName(), d.title());
            ASSERT_EQ(d.series().size(), 2u);
            if (a == 1) {
                EXPECT_EQ(d.series()[0].x.front(), 0);
                EXPECT_EQ(d.series()[1].x.back(), s.run(2)->routeKm);
            }
            saveGrab(f, QStringLiteral("chart_window_q%1_x%2.png").arg(q).arg(a));
            const QSizeF size(f.chart()->size());
            if (q == int(ChartQuantity::Pace)) {
                // Faster is higher: run 2's 5:00 min/km above run 1's 6:00.
                EXPECT_TRUE(d.reversedY());
                EXPECT_LT(d.positionOf(0, 5.0, size).y(), d.positionOf(0, 6.0, size).y());
                // Standing breaks the line instead of sending it off the top.
                EXPECT_LE(d.wholeRange().bottom(), 6.0 + 1e-9);
            } else {
                EXPECT_FALSE(d.reversedY());
            }
            if (q == int(ChartQuantity::HeartRate))
                EXPECT_GE(d.wholeRange().top(), 150);
            // The watch's quantities: run 1's line, run 2 named as without data.
            const bool watch = q == int(ChartQuantity::Cadence) || q == int(ChartQuantity::Power);
            ASSERT_EQ(d.legendEntries().size(), 2u);
            EXPECT_FALSE(d.legendEntries()[0].noData) << q;
            EXPECT_EQ(d.legendEntries()[1].noData, watch) << q;
            EXPECT_EQ(d.legendEntries()[1].text.endsWith(QStringLiteral("(bez dat)")), watch) << q;
            if (q == int(ChartQuantity::Cadence))
                EXPECT_TRUE(d.wholeRange().top() >= 170 && d.wholeRange().bottom() <= 190);
        }
    // The choice holds: drawn again, the chart keeps what was chosen last.
    drawRuns(f, s, runList({2}));
    EXPECT_EQ(f.chart()->drawing().quantity(), ChartQuantity::Power);
    EXPECT_EQ(f.chart()->drawing().axisX(), ChartAxisX::Distance);
}

TEST(SpeedChart, ASinglePointRunIsMarked)
{
    TempDir dir;
    {
        TrackStore s(dir.file("behy.cds"));
        s.appendPoints({trackPoint(1, 1, QDate(2024, 6, 1), QTime(7, 0), 49, 16, 300, 11)});
    }
    TrackStore s(dir.file("behy.cds"));
    ChartWindow f;
    drawRuns(f, s, runList({1}));
    f.show();
    QTest::qWait(20);
    // Within the plot area and just around it: only the point is red.
    const QRect plot = f.chart()->plotArea().toRect().adjusted(-4, -4, 4, 4);
    const QImage img = f.chart()->grab().toImage().copy(plot);
    EXPECT_GE(countColour(img, QColor(255, 0, 0)), 16);
}

// The window opens again after Escape and after its frame's close button,
// with its choices and chart laid out as at the first showing.
TEST(SpeedChart, EscapeAndTheFrameCloseItAndItOpensAgain)
{
    TempDir dir;
    writeNineRuns(dir.file("behy.cds"));
    TrackStore s(dir.file("behy.cds"));
    TickedRuns runs;
    runs.add(2);
    ChartWindow f;
    for (int round = 0; round < 2; ++round) {
        for (bool byEscape : {true, false}) {
            drawRuns(f, s, runs);
            f.show();
            QTest::qWait(20);
            ASSERT_TRUE(f.isVisible());
            EXPECT_EQ(f.chart()->geometry(), QRect(8, 8, 1002, 561));
            EXPECT_EQ(f.printButton()->geometry(), QRect(935, 579, 75, 25));
            if (byEscape)
                QTest::keyClick(&f, Qt::Key_Escape);
            else
                f.close(); // what the frame's close button does
            EXPECT_FALSE(f.isVisible()) << round << byEscape;
        }
    }
}

namespace
{
// Twenty runs of flat lines one above the other, each on a day of June
// 2024; run 5 without a chest strap.
void writeTwentyRuns(const QString &path)
{
    TrackStore s(path);
    std::vector<TrackPoint> pts;
    qint32 id = 0;
    for (qint32 run = 1; run <= 20; ++run)
        for (int i = 0; i <= 30; ++i)
            pts.push_back(trackPoint(++id, run, QDate(2024, 6, run), QTime(7, 0).addSecs(i * 10),
                                     49 + i * 0.0003, 16, 300 + run, run, run == 5 ? 0 : 100 + run * 3));
    s.appendPoints(pts);
}

int countColourIn(const QImage &img, const QRect &r, const QColor &c)
{
    return countColour(img.copy(r), c);
}
} // namespace

TEST(SpeedChart, LegendNamesEveryRunInItsColourBesideThePlot)
{
    TempDir dir;
    writeTwentyRuns(dir.file("behy.cds"));
    TrackStore s(dir.file("behy.cds"));
    TickedRuns runs;
    for (qint32 run = 1; run <= 20; ++run)
        runs.add(run);
    ChartWindow f;
    f.setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    f.chart()->drawing().setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    drawRuns(f, s, runs);
    f.show();
    QTest::qWait(20);
    ASSERT_TRUE(f.legendBox()->isChecked());
    EXPECT_EQ(f.legendBox()->text(), "Legenda");
    EXPECT_EQ(f.legendBox()->accessibleName(), "Legenda");
    EXPECT_LT(f.legendBox()->geometry().right(), f.printButton()->geometry().left());

    ChartView *v = f.chart();
    const QSizeF size(v->size());
    const auto check = [&](ChartQuantity q) {
        SCOPED_TRACE(int(q));
        f.quantityBox()->setCurrentIndex(int(q));
        const auto &entries = v->drawing().legendEntries();
        ASSERT_EQ(entries.size(), 20u);
        for (qint32 run = 1; run <= 20; ++run) {
            const auto &e = entries[size_t(run - 1)];
            EXPECT_EQ(e.run, run);
            EXPECT_EQ(e.color, QColor(QRgb(chartpalette::colorAt(run - 1))));
            const bool none = q == ChartQuantity::HeartRate && run == 5;
            EXPECT_EQ(e.noData, none);
            EXPECT_EQ(e.text, QStringLiteral("%1 – %2.06.2024%3")
                                  .arg(run)
                                  .arg(run, 2, 10, QLatin1Char('0'))
                                  .arg(none ? QStringLiteral(" (bez dat)") : QString()));
        }
    };
    check(ChartQuantity::Speed);
    check(ChartQuantity::HeartRate);
    f.quantityBox()->setCurrentIndex(0);
    QTest::qWait(10);

    // Beside the plot, so it covers no line, and whole within the chart.
    const QRectF legend = v->drawing().legendArea(size), plot = v->plotArea();
    ASSERT_FALSE(legend.isEmpty());
    EXPECT_GT(legend.left(), plot.right());
    EXPECT_LE(legend.right(), size.width());
    EXPECT_LE(legend.bottom(), plot.bottom());
    const QImage img = v->grab().toImage();
    saveGrab(f, QStringLiteral("chart_window_legend_20_runs.png"));
    const QRect legendPixels = legend.toRect();
    // Each of the 19 colours (the 20th repeats the last) has its stroke.
    for (int i = 0; i < 19; ++i) {
        const QColor c(QRgb(chartpalette::colorAt(i)));
        EXPECT_GE(countColourIn(img, legendPixels, c), 20) << i << " " << c.name().toStdString();
    }
    // The writing is black: no red beside the first run's line and stroke.
    const int redInPlot = countColourIn(img, plot.toRect().adjusted(-1, -1, 1, 1), Qt::red);
    const int redInLegend = countColourIn(img, legendPixels, Qt::red);
    EXPECT_GT(redInPlot, 0);
    EXPECT_EQ(countColour(img, Qt::red), redInPlot + redInLegend);

    // "Legenda" off: the plot takes the room and no stroke is left.
    f.legendBox()->click();
    QTest::qWait(10);
    EXPECT_TRUE(v->drawing().legendArea(size).isEmpty());
    EXPECT_GT(v->plotArea().right(), legend.left());
    const QImage without = v->grab().toImage();
    const QRect right(int(v->plotArea().right()) + 2, 0, v->width() - int(v->plotArea().right()) - 2,
                      v->height());
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(countColourIn(without, right, QColor(QRgb(chartpalette::colorAt(i)))), 0) << i;
    f.legendBox()->click();
    EXPECT_FALSE(v->drawing().legendArea(size).isEmpty());
}

TEST(SpeedChart, HoverNamesTheRunItsTimeOrDistanceAndValue)
{
    TempDir dir;
    {
        // 10, 11, 12, 13, 14 km/h over and over, a point every 10 s, north.
        TrackStore s(dir.file("behy.cds"));
        std::vector<TrackPoint> pts;
        double lat = 49;
        for (int i = 0; i <= 60; ++i) {
            const double kmh = 10 + i % 5;
            pts.push_back(trackPoint(i + 1, 1, QDate(2024, 6, 3), QTime(7, 0).addSecs(i * 10), lat, 16, 300,
                                     kmh, 140 + i % 5));
            lat += kmh / 360 / 111.2;
        }
        s.appendPoints(pts);
    }
    TrackStore s(dir.file("behy.cds"));
    ChartWindow f;
    f.chart()->drawing().setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    drawRuns(f, s, runList({1}));
    f.show();
    QTest::qWait(20);
    ChartView *v = f.chart();
    const struct {
        ChartQuantity q;
        ChartAxisX a;
        QString second, third;
    } cases[] = {
        {ChartQuantity::Speed, ChartAxisX::Time, QString::fromUtf8("Čas: 00:05:00"),
         QStringLiteral("Rychlost [km/h]: 10,00")},
        {ChartQuantity::HeartRate, ChartAxisX::Time, QString::fromUtf8("Čas: 00:05:00"),
         QStringLiteral("Tep [1/min]: 140")},
        {ChartQuantity::Pace, ChartAxisX::Time, QString::fromUtf8("Čas: 00:05:00"),
         QStringLiteral("Tempo [min/km]: 6:00")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.q));
        f.quantityBox()->setCurrentIndex(int(c.q));
        f.axisBox()->setCurrentIndex(int(c.a));
        QTest::qWait(10);
        const ChartDrawing &d = v->drawing();
        const ChartSeries &series = d.series().at(0);
        // Point 30: 5:00 in, at 10 km/h.
        const QPointF at = d.positionOf(series.x[30], series.y[30], QSizeF(v->size()));
        const QString expected = QStringList{QStringLiteral("1 – 03.06.2024"), c.second, c.third}.join(u'\n');
        EXPECT_EQ(v->hoverTextAt(at + QPointF(2, 1)), expected);
        // The pointer in the window shows the same as a tooltip.
        QTest::mouseMove(v, (at + QPointF(1, 0)).toPoint());
        QTest::qWait(20);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), expected);
        // Far from the line nothing is shown.
        EXPECT_EQ(v->hoverTextAt(QPointF(v->plotArea().left() + 5, v->plotArea().center().y() + 400)),
                  QString());
    }
    // Against distance: the kilometres along the route at that point.
    f.quantityBox()->setCurrentIndex(0);
    f.axisBox()->setCurrentIndex(int(ChartAxisX::Distance));
    QTest::qWait(10);
    const ChartDrawing &d = v->drawing();
    const ChartSeries &series = d.series().at(0);
    const QPointF at = d.positionOf(series.x[30], series.y[30], QSizeF(v->size()));
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    EXPECT_EQ(v->hoverTextAt(at),
              QStringList({QStringLiteral("1 – 03.06.2024"),
                           QStringLiteral("Vzdálenost [km]: ") + cs.toString(series.x[30], 'f', 2),
                           QStringLiteral("Rychlost [km/h]: 10,00")})
                  .join(u'\n'));
}

// The nearest point is found in a long run by binary search: a hover over a
// run of a million points answers as one over sixty.
TEST(SpeedChart, HoverFindsTheNearestPointOfAMillion)
{
    ChartSeries s;
    s.run = 1;
    s.date = QDate(2024, 6, 1);
    s.color = chartpalette::colorAt(0);
    const int n = 1000000;
    s.x.resize(n);
    s.y.resize(n);
    for (int i = 0; i < n; ++i) {
        s.x[size_t(i)] = i * 100.0;       // a point every 0.1 s
        s.y[size_t(i)] = (i / 1000) % 20; // steps of 100 s
    }
    ChartDrawing d;
    d.setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    d.setSeries({s}, ChartQuantity::Speed, ChartAxisX::Time);
    const QSizeF size(1002, 561);
    // Zoomed into 10 s around 1:40:00 (point 60,000, y 0, next step at 60,000 + 1,000).
    d.setRange(QRectF(QPointF(5995000, -1), QPointF(6005000, 21)));
    const QPointF at = d.positionOf(6000000, 0, size);
    const auto hit = d.pointNear(at, size);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->index, 60000u);
    EXPECT_EQ(d.hoverText(*hit).section(u'\n', 1, 2), QStringLiteral("Čas: 01:40:00\nRychlost [km/h]: 0,00"));
}
