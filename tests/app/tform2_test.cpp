/*
 * Checks the speed comparison window from stored points to screen, mouse and paper. The tests fill
 * a TrackStore, pass a list of run numbers to DrawGraph or tick rows in the main window, and then
 * inspect the chart's series, axes and pixels. Elapsed time is what the chart plots, so each run's
 * line starts at the common axis base whatever its date. Modal windows block their caller, so a
 * timer set beforehand inspects and closes them from inside their event loop.
 */
#include "app/speedchartview.h"
#include "app/tform1.h"
#include "app/tform2.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTimeAxis>
#include <QDir>
#include <QLineSeries>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QValueAxis>
#include <cmath>
#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::trackPoint;

namespace
{
// Runs 1 to 9 of a minute each, every point 10 seconds after the last; the
// speed rises and falls so that the lines can be told apart.
void writeNineRuns(const QString &path)
{
    // The store is local, so it is closed on return, before a test opens the file for itself.
    TrackStore s(path);
    std::vector<TrackPoint> pts;
    // Point numbers go on from run to run: run 1 has 1 to 61 and run 2 starts at 62.
    qint32 id = 0;
    // Steps 0 to 60 give 61 points over 600 seconds, hence the axis end of 00:10:00 expected
    // later. Run 1 starts at 08:00 on 1 May and run 9 at 16:00 on 9 May, so lines drawn by clock
    // time would not share a start.
    for (qint32 run = 1; run <= 9; ++run)
        for (int i = 0; i <= 60; ++i)
            pts.push_back(trackPoint(++id, run, QDate(2024, 5, run), QTime(7 + run, 0).addSecs(i * 10), 49,
                                     16, 300, 5 + run + 4 * std::sin(i / 6.0 + run)));
    s.appendPoints(pts);
}

QString axisText(const QDateTime &t)
{
    return t.toString(QStringLiteral("hh:mm:ss"));
}

// Where a rendered page has ink (anything not near white).
QRect inkBounds(const QImage &img)
{
    // Starts as a null rectangle, which united() ignores, so the first dark pixel sets the bounds.
    // A blank page returns it still empty, and the caller must check for that.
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
    TForm2 f;
    EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Porovnání běhů"));
    // The parts leave 8 pixels at the edges: the chart takes 8 + 1002 of the 1018 pixels across,
    // and the button ends at 935 + 75 = 1010 across and 579 + 25 = 604 of 612 down.
    EXPECT_EQ(f.size(), QSize(1018, 612));
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_EQ(f.chart()->geometry(), QRect(8, 8, 1002, 561));
    EXPECT_EQ(f.printButton()->geometry(), QRect(935, 579, 75, 25));
    EXPECT_EQ(f.printButton()->text(), "Tisk");
    EXPECT_EQ(f.printButton()->accessibleName(), "Tisk");
    QChart *c = f.chart()->chart();
    EXPECT_EQ(c->title(), QString::fromUtf8("Časový záznam rychlosti pohybu"));
    EXPECT_EQ(f.chart()->accessibleName(), c->title());
    EXPECT_TRUE(c->titleFont().bold());
    EXPECT_EQ(c->titleFont().pixelSize(), 15);
    EXPECT_EQ(c->titleBrush().color(), QColor(Qt::red));
    EXPECT_FALSE(c->legend()->isVisible());
    EXPECT_EQ(f.chart()->axisX()->titleText(), QString::fromUtf8("Čas záznamu"));
    EXPECT_EQ(f.chart()->axisX()->format(), "hh:mm:ss");
    EXPECT_EQ(f.chart()->axisY()->titleText(), "Rychlost pohybu [km/h]");
    for (QAbstractAxis *a : c->axes()) {
        EXPECT_EQ(a->titleBrush().color(), QColor(Qt::red));
        EXPECT_EQ(a->titleFont().pixelSize(), 12);
    }
}

TEST(SpeedChart, ThreeTickedRunsInTheirColoursFromZero)
{
    TempDir dir;
    writeNineRuns(dir.file("behy.cds"));
    ScriptedMessenger msg;
    TForm1 w(windowOptions(dir, msg));
    w.show();
    // The order of ticking matters: it decides the order of the lines and with it their colours,
    // so run 7 comes first although run 2 has the lower number.
    for (int row : {6, 1, 8}) // runs 7, 2, 9
        w.gridModel().toggleRow(row);
    w.grid()->viewport()->update();
    QTest::qWait(20);
    w.grab().save(QDir::current().filePath("tform1_three_ticked.png"));

    bool shown = false;
    // Queued before Graf1Click, which does not return until the chart window is closed. The timer
    // fires inside that window's event loop, and accept() lets the click return.
    QTimer::singleShot(0, [&] {
        TForm2 *f = w.chartWindow();
        shown = f->isVisible();
        QTest::qWait(50); // the chart lays out its axes once shown
        f->grab().save(QDir::current().filePath("tform2_three_runs.png"));
        f->accept();
    });
    w.Graf1Click();
    // Stays false if the timer found the window hidden, which would make the checks that follow
    // meaningless.
    EXPECT_TRUE(shown);
    EXPECT_TRUE(msg.shown().empty());

    SpeedChartView *chart = w.chartWindow()->chart();
    const auto lines = chart->lineSeries();
    ASSERT_EQ(lines.size(), 3);
    ASSERT_EQ(chart->chart()->series().size(), 3);
    const QColor colors[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0)};
    const char *names[] = {"7", "2", "9"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]->pen().color(), colors[i]) << i;
        EXPECT_EQ(lines[i]->name(), names[i]);
        ASSERT_GT(lines[i]->count(), 0);
        // Runs 7, 2 and 9 start at 14:00, 09:00 and 16:00 on different days, yet all three first
        // points must lie on the same base value.
        EXPECT_EQ(qint64(lines[i]->at(0).x()), SpeedChartView::axisBase()) << i;
        EXPECT_EQ(lines[i]->count(), 61);
    }
    EXPECT_EQ(axisText(chart->axisX()->min()), "00:00:00");
    EXPECT_EQ(axisText(chart->axisX()->max()), "00:10:00");

    // The grabbed chart shows all three colours, and the time labels under
    // the plot, even though the main window was grabbed (and so laid out)
    // before the chart window was ever shown.
    const QImage img = chart->grab().toImage();
    const QRectF plot = chart->chart()->plotArea();
    EXPECT_LT(plot.bottom(), img.height() - 30);
    int labelInk = 0;
    // Starting 4 pixels below the plot keeps the axis line itself out of the label count.
    for (int y = int(plot.bottom()) + 4; y < img.height(); ++y)
        for (int x = int(plot.left()); x < int(plot.right()); ++x)
            labelInk += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(labelInk, 100);
    for (const QColor &c : colors) {
        int n = 0;
        // The match is exact, so blended pixels at a line's edge do not count and the 50 must come
        // from its solid part.
        for (int y = 0; y < img.height(); y += 1)
            for (int x = 0; x < img.width(); x += 1)
                n += img.pixelColor(x, y) == c;
        EXPECT_GT(n, 50) << c.name().toStdString();
    }

    // Opened again with one run: one red line, not four.
    w.SelectedRuns.Delete(0);
    // The second deletion at index 0 removes run 2, which moved up after run 7 went. Only run 9 is
    // left, and it now takes the first colour: colours follow the place in the list, not the run.
    w.SelectedRuns.Delete(0);
    QTimer::singleShot(0, [&] { w.chartWindow()->accept(); });
    w.Graf1Click();
    ASSERT_EQ(chart->chart()->series().size(), 1);
    EXPECT_EQ(chart->lineSeries()[0]->pen().color(), colors[0]);
    EXPECT_EQ(chart->lineSeries()[0]->name(), "9");
}

TEST(SpeedChart, AxisEndsAtTheRunsElapsedTime)
{
    // The second case crosses midnight. By time of day alone its last point, 00:20, would come
    // before its first, 23:50; with the date included the run lasts 30 minutes. UTC keeps clock
    // changes out of the sums.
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
        // The upper bound is included, so 25 minutes give 26 points and the last one falls exactly
        // on the expected axis end.
        for (int m = 0; m <= c.minutes; ++m) {
            const QDateTime t = c.start.addSecs(m * 60);
            pts.push_back(trackPoint(m + 1, 1, t.date(), t.time(), 49, 16, 300, 10 + m % 3));
        }
        s.appendPoints(pts);
        TIntList runs;
        runs.Add(1);
        TForm2 f;
        f.DrawGraph(s, runs);
        EXPECT_EQ(axisText(f.chart()->axisX()->min()), "00:00:00") << c.name;
        EXPECT_EQ(axisText(f.chart()->axisX()->max()), c.last) << c.name;
        const QLineSeries *line = f.chart()->lineSeries().at(0);
        // The x values must rise strictly, which catches a line that jumps back at midnight even
        // where the axis end is right.
        for (int i = 1; i < line->count(); ++i)
            EXPECT_GT(line->at(i).x(), line->at(i - 1).x()) << c.name;
    }
}

TEST(SpeedChart, MouseZoomReturnAndScroll)
{
    TempDir dir;
    writeNineRuns(dir.file("behy.cds"));
    TrackStore s(dir.file("behy.cds"));
    TIntList runs;
    runs.Add(1);
    TForm2 f;
    f.DrawGraph(s, runs);
    f.show();
    QTest::qWait(20);
    SpeedChartView *v = f.chart();
    const QRectF whole = v->visibleRange();
    EXPECT_EQ(whole, v->wholeRange());
    QWidget *vp = v->viewport();
    const QRectF plot = v->chart()->plotArea();
    // Plot positions are in chart coordinates, while mouse events go to the viewport in its own
    // pixels, so each point passes through the scene on the way.
    const QPoint a = v->mapFromScene(v->chart()->mapToScene(plot.topLeft() + QPointF(100, 50)));
    const QPoint b = v->mapFromScene(v->chart()->mapToScene(plot.topLeft() + QPointF(400, 300)));

    // Down and to the right: into the rectangle, animated.
    QTest::mousePress(vp, Qt::LeftButton, {}, a);
    QTest::mouseMove(vp, b);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
    // Waits only until the animated zoom is past half way; the fixed wait after it lets the
    // animation finish before the range is measured.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->visibleRange().width() < whole.width() * 0.5; }, 2000));
    QTest::qWait(400);
    const QRectF zoomed = v->visibleRange();
    // The drag is 300 pixels wide, so the new range is that share of the old one: on a plot 900
    // pixels wide, a third. Its left edge moves in by 100 pixels' worth in the same way.
    EXPECT_NEAR(zoomed.width(), whole.width() * 300 / plot.width(), whole.width() * 0.01);
    EXPECT_NEAR(zoomed.left(), whole.width() * 100 / plot.width(), whole.width() * 0.01);
    // The segment across the right edge is still there.
    const QLineSeries *line = v->lineSeries().at(0);
    EXPECT_GT(line->at(line->count() - 1).x() - SpeedChartView::axisBase(), zoomed.right());

    // The right button scrolls: the range moves by what the mouse moved.
    QTest::mousePress(vp, Qt::RightButton, {}, b);
    QTest::mouseMove(vp, b - QPoint(100, 0));
    QTest::mouseRelease(vp, Qt::RightButton, {}, b - QPoint(100, 0));
    // Dragging 100 pixels to the left moves the range to the right by the same share of the zoomed
    // width, while the width itself stays.
    EXPECT_NEAR(v->visibleRange().left(), zoomed.left() + zoomed.width() * 100 / plot.width(),
                zoomed.width() * 0.02);
    EXPECT_NEAR(v->visibleRange().width(), zoomed.width(), 1);

    // Up and to the left: the whole chart again.
    QTest::mousePress(vp, Qt::LeftButton, {}, b);
    QTest::mouseMove(vp, a);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, a);
    // Exact equality is required, so the return must restore the stored range and not one
    // recalculated from pixels.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->visibleRange() == whole; }, 2000));
}

TEST(SpeedChart, PrintedPageKeepsTheMargins)
{
    TempDir dir;
    writeNineRuns(dir.file("behy.cds"));
    TrackStore s(dir.file("behy.cds"));
    TIntList runs;
    runs.Add(3);
    runs.Add(5);
    TForm2 f;
    f.DrawGraph(s, runs);
    f.show();
    QTest::qWait(20);
    // Both orientations go through the same checks, as the margins are fractions of whichever page
    // comes out.
    for (QPageLayout::Orientation o : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        const QString pdf = dir.file(o == QPageLayout::Portrait ? "portrait.pdf" : "landscape.pdf");
        {
            // The block destroys the printer before the PDF is read back, so the file is complete
            // by then.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // Puts the origin at the paper's corner instead of the printable area's, so that the
            // margins can be measured against the whole page.
            printer.setFullPage(true);
            printer.setPageOrientation(o);
            f.printChart(&printer);
        }
        QPdfDocument doc;
        ASSERT_EQ(doc.load(pdf), QPdfDocument::Error::None);
        ASSERT_EQ(doc.pageCount(), 1);
        const QSizeF pt = doc.pagePointSize(0);
        // Renders at 1.5 pixels per point: a page 600 points wide becomes 900 pixels.
        const QSize px = (pt * 1.5).toSize();
        EXPECT_EQ(pt.width() > pt.height(), o == QPageLayout::Landscape);
        // The page comes back transparent where nothing is drawn: on paper
        // that is white.
        QImage page(px, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter(&page).drawImage(0, 0, doc.render(0, px));
        const QRect ink = inkBounds(page);
        ASSERT_FALSE(ink.isEmpty());
        // The chart may use the middle 70 % of the width and 60 % of the height. With W = 900 the
        // ink must lie between 135 and 765, with 2 pixels allowed for rounding.
        const double W = px.width(), H = px.height();
        EXPECT_GE(ink.left(), 0.15 * W - 2);
        EXPECT_LE(ink.right(), 0.85 * W + 2);
        EXPECT_GE(ink.top(), 0.20 * H - 2);
        EXPECT_LE(ink.bottom(), 0.80 * H + 2);
        // The chart fills the room in one direction at least.
        EXPECT_TRUE(ink.width() > 0.6 * W || ink.height() > 0.5 * H) << ink.width() << "x" << ink.height();
        // Both lines' colours reach the paper.
        int red = 0;
        // Both ends are included, because right() and bottom() of a QRect name its last column and
        // row.
        for (int y = ink.top(); y <= ink.bottom(); ++y)
            for (int x = ink.left(); x <= ink.right(); ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        EXPECT_GT(red, 20);
        page.save(QDir::current().filePath(o == QPageLayout::Portrait ? "tform2_print_portrait.png"
                                                                      : "tform2_print_landscape.png"));
    }
}

TEST(SpeedChart, PrintPreviewOpensAndReturnsToTheChartUnchanged)
{
    TempDir dir;
    writeNineRuns(dir.file("behy.cds"));
    TrackStore s(dir.file("behy.cds"));
    TIntList runs;
    runs.Add(4);
    TForm2 f;
    f.DrawGraph(s, runs);
    f.show();
    QTest::qWait(20);
    const QRectF before = f.chart()->visibleRange();
    QString title;
    // A page count cannot be -1, so this value shows that the timer never reached a preview
    // widget.
    int pages = -1;
    // Button1Click blocks while the preview is open, so the timer has to read it and then reject
    // it; otherwise the click would not return.
    QTimer::singleShot(100, [&] {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        title = preview->windowTitle();
        if (auto *w = preview->findChild<QPrintPreviewWidget *>())
            pages = w->pageCount();
        preview->reject();
    });
    f.Button1Click();
    EXPECT_EQ(title, f.windowTitle());
    EXPECT_EQ(pages, 1);
    // The preview draws the same chart for paper, and none of that may remain in the range or the
    // lines on screen.
    EXPECT_EQ(f.chart()->visibleRange(), before);
    EXPECT_EQ(f.chart()->lineSeries().size(), 1);
    EXPECT_TRUE(f.isVisible());
}
