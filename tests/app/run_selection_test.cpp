/*
 * Drives the run grid of a real main window with synthetic mouse, key and wheel events and checks
 * which runs end up ticked and how the boxes are painted. GridWindow writes a small store into a
 * temporary folder, opens the window on it and turns row and column numbers into events. The tests
 * then compare the window's ordered tick list with the check states that the model reports. Others
 * look at painted pixels, column widths, scroll bars and tooltips, so they depend on the window
 * being shown first.
 */
#include "app/main_window.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::trackPoint;

namespace
{
// Five runs, one point each, in a window on a folder of its own.
struct GridWindow {
    TempDir dir;
    ScriptedMessenger msg;
    // Declared last, so it is destroyed first: the window goes before the messenger and the folder
    // it was set up with.
    std::unique_ptr<MainWindow> w;

    explicit GridWindow(int runs = 5)
    {
        {
            // The inner block closes this store before the window opens on the same folder.
            TrackStore s(dir.file("behy.cds"));
            std::vector<TrackPoint> pts;
            // Run r falls on day r, counted from 1 May 2024, and shows in row r - 1: run 3 is on 3
            // May, in row 2.
            for (int r = 1; r <= runs; ++r)
                pts.push_back(trackPoint(r, r, QDate(2024, 5, 1).addDays(r - 1), QTime(8, 0), 49, 16));
            if (!pts.empty())
                s.appendPoints(pts);
        }
        w = std::make_unique<MainWindow>(windowOptions(dir, msg));
        w->show();
    }
    QTableView *grid() const { return w->grid(); }
    QPoint at(int row, int column) const
    {
        // visualRect gives viewport coordinates, which is why mouse and wheel events go to the
        // viewport and not to the grid itself.
        return grid()->visualRect(grid()->model()->index(row, column)).center();
    }
    void click(int row, int column, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, mods, at(row, column));
    }
    // As the platform delivers it: press, release, double click, release.
    void doubleClick(int row, int column)
    {
        QWidget *vp = grid()->viewport();
        const QPoint p = at(row, column);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                               QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // On a release the button is named as the cause but is no longer among those held
            // down.
            const bool down = t != QEvent::MouseButtonRelease;
            QMouseEvent e(t, p, vp->mapToGlobal(p), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(vp, &e);
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(grid(), k, mods); }
    void wheel(int notches)
    {
        const QPoint p = at(0, 0);
        // A negative angle turns the wheel towards the user, down the list. All notches travel in
        // one event: wheel(2) sends a single -240, so the grid has to split it into steps of 120.
        QWheelEvent e(p, grid()->viewport()->mapToGlobal(p), {}, QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid()->viewport(), &e);
    }
    std::vector<qint32> ticks() const { return w->SelectedRuns.items(); }
};
} // namespace

TEST(RunSelection, InputSequencesGiveTheTickList)
{
    struct Case {
        const char *name;
        std::function<void(GridWindow &)> input;
        std::vector<qint32> ticks;
    } cases[] = {
        {"click", [](GridWindow &g) { g.click(0, 0); }, {1}},
        {"same square twice",
         [](GridWindow &g) {
             g.click(0, 0);
             // Waits out the double-click interval so that the second click counts as a click of
             // its own.
             QTest::qWait(QApplication::doubleClickInterval() + 50);
             g.click(0, 0);
         },
         {}},
        {"order of ticking, untick in the middle",
         [](GridWindow &g) {
             // Ticking rows 4, 2 and 0 gives 5, 3, 1; unticking run 5 leaves 3, 1. The list keeps
             // the order of ticking, not the order of the rows.
             g.click(4, 0);
             g.click(2, 0);
             g.click(0, 0);
             g.click(4, 0);
         },
         {3, 1}},
        {"double click ticks once", [](GridWindow &g) { g.doubleClick(1, 0); }, {2}},
        {"shift-click does not toggle",
         [](GridWindow &g) {
             g.click(0, 0);
             g.click(2, 0, Qt::ShiftModifier);
         },
         {1}},
        {"drag toggles only where it began",
         [](GridWindow &g) {
             QWidget *vp = g.grid()->viewport();
             QTest::mousePress(vp, Qt::LeftButton, {}, g.at(0, 0));
             QTest::mouseMove(vp, g.at(1, 0));
             QTest::mouseMove(vp, g.at(3, 0));
             QTest::mouseRelease(vp, Qt::LeftButton, {}, g.at(3, 0));
         },
         {1}},
        {"arrow down three times",
         [](GridWindow &g) {
             g.click(0, 0);
             g.key(Qt::Key_Down);
             g.key(Qt::Key_Down);
             // Shift does not stop an arrow key from ticking the row it reaches, unlike a
             // shift-click.
             g.key(Qt::Key_Down, Qt::ShiftModifier);
         },
         {1, 2, 3, 4}},
        {"a key that does not move toggles nothing",
         [](GridWindow &g) {
             g.click(0, 0);
             g.key(Qt::Key_Up);
         },
         {1}},
        {"into column 0 from another column",
         [](GridWindow &g) {
             // The first Left only reaches column 1 and ticks nothing; the second enters column 0
             // and ticks run 2.
             g.click(1, 2);
             g.key(Qt::Key_Left);
             g.key(Qt::Key_Left);
         },
         {2}},
        {"another column ticks nothing", [](GridWindow &g) { g.click(3, 5); }, {}},
        {"each wheel notch moves and toggles",
         [](GridWindow &g) {
             g.click(0, 0);
             // Two notches down from row 0 tick runs 2 and 3; one notch back up lands on row 1 and
             // unticks run 2, which leaves 1 and 3.
             g.wheel(2);
             g.wheel(-1);
         },
         {1, 3}},
        {"wheel stops at the last row",
         [](GridWindow &g) {
             g.click(3, 0);
             // Only one row lies below row 3. The two notches left over must not toggle run 5
             // again.
             g.wheel(3);
         },
         {4, 5}},
        {"space toggles the current row",
         [](GridWindow &g) {
             // Space works from any of these columns: run 4 is ticked from column 4, while run 2
             // is ticked and unticked from column 6.
             g.click(3, 4);
             g.key(Qt::Key_Space);
             g.click(1, 6);
             g.key(Qt::Key_Space);
             g.key(Qt::Key_Space);
         },
         {4}},
    };
    for (const Case &c : cases) {
        // A fresh window for each case, so that no ticks or current cell carry over.
        GridWindow g;
        c.input(g);
        EXPECT_EQ(g.ticks(), c.ticks) << c.name;
        // What the boxes show is the list.
        for (int r = 0; r < 5; ++r) {
            const bool ticked = std::find(c.ticks.begin(), c.ticks.end(), r + 1) != c.ticks.end();
            EXPECT_EQ(g.grid()->model()->index(r, 0).data(Qt::CheckStateRole).toInt(),
                      ticked ? Qt::Checked : Qt::Unchecked)
                << c.name << " row " << r;
        }
    }
}

TEST(RunSelection, TicksStayOnTheirRunsAfterADownload)
{
    GridWindow g(3);
    g.click(2, 0);
    g.click(0, 0);
    std::vector<TrackPoint> more = {trackPoint(4, 4, QDate(2024, 6, 1), QTime(7, 0), 49, 16),
                                    trackPoint(5, 5, QDate(2024, 6, 2), QTime(7, 0), 49, 16)};
    g.w->workspace().storePoints(more);
    g.w->fillRuns();
    // Ticks belong to run numbers and keep their order through the refill; run 3 was clicked
    // first.
    EXPECT_EQ(g.ticks(), (std::vector<qint32>{3, 1}));
    EXPECT_EQ(g.grid()->model()->rowCount(), 5);
    EXPECT_EQ(g.grid()->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(g.grid()->model()->index(4, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST(RunSelection, EmptyTableHasNoBoxAndTicksNothing)
{
    GridWindow g(0);
    g.click(0, 0);
    g.key(Qt::Key_Space);
    EXPECT_TRUE(g.ticks().empty());
    const QImage cell =
        g.grid()->viewport()->grab(g.grid()->visualRect(g.grid()->model()->index(0, 0))).toImage();
    // The box is drawn in pure black, so a count of zero means that no outline was painted.
    int black = 0;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            black += cell.pixelColor(x, y) == Qt::black;
    EXPECT_EQ(black, 0);
    // Graf refuses with its error box.
    g.w->showChart();
    EXPECT_EQ(g.msg.texts(), QStringList{QString::fromUtf8("Nabyl zvolen žádný záznam!")});
    EXPECT_EQ(g.msg.shown().at(0).kind, MsgKind::Error);
}

TEST(RunSelection, CheckBoxPixels)
{
    GridWindow g(3);
    // toggleRow counts from 0, so this ticks run 2: row 0 below has an empty box and row 1 a
    // marked one.
    g.w->gridModel().toggleRow(1);
    QTableView *grid = g.grid();
    // Away from the ticked and unticked rows, so that no highlight is under them.
    grid->setCurrentIndex(grid->model()->index(2, 5));
    for (int row : {0, 1}) {
        const QModelIndex i = grid->model()->index(row, 0);
        grid->setColumnWidth(0, 70);
        // The cell with its grid line: the row's and the column's whole size.
        const QRect r = grid->visualRect(i).adjusted(0, 0, 1, 1);
        ASSERT_EQ(r.height(), 17);
        const QImage cell = grid->viewport()->grab(r).toImage();
        ASSERT_EQ(cell.width(), 70);
        auto isBlack = [&](int x, int y) { return cell.pixelColor(x, y) == Qt::black; };
        // The limits start outside the 70 x 17 cell, so the first black pixel replaces all four.
        int minX = 99, minY = 99, maxX = -1, maxY = -1, black = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                if (isBlack(x, y)) {
                    ++black;
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        // The outline: 10 across, 11 down, at insets 30 and 3.
        EXPECT_EQ(QRect(QPoint(minX, minY), QPoint(maxX, maxY)), QRect(30, 3, 10, 11)) << row;
        // The four corners belong to two sides each and are taken off once: 20 + 22 - 4 = 38.
        const int outline = 2 * 10 + 2 * 11 - 4;
        if (row == 0) {
            EXPECT_EQ(black, outline);
            continue;
        }
        // The mark: 6 x 7, two pixels inside, with a clear pixel between.
        EXPECT_EQ(black, outline + 6 * 7);
        // The box spans x 30 to 39 and y 3 to 13; two pixels in from each side leaves x 32 to 37
        // and y 5 to 11.
        for (int y = 5; y < 12; ++y)
            for (int x = 32; x < 38; ++x)
                EXPECT_TRUE(isBlack(x, y)) << x << "," << y;
        EXPECT_FALSE(isBlack(31, 4));
        EXPECT_FALSE(isBlack(38, 12));
    }
}

TEST(RunSelection, LongListFitsItsWidthWithoutAHorizontalScrollBar)
{
    GridWindow g(40);
    QTableView *grid = g.grid();
    ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
    g.click(0, 1);
    // Ctrl+End heads for the far corner of the table, which would scroll the grid sideways if the
    // columns were too wide.
    g.key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->currentIndex().row(), 39);
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
    int total = 0;
    for (int c = 0; c < runtext::ColumnCount; ++c)
        total += grid->columnWidth(c);
    // The viewport leaves out the vertical scroll bar, so equality means the columns neither run
    // under it nor leave a gap.
    EXPECT_EQ(total, grid->viewport()->width());
    // The grid ends at the status bar, so a scroll bar would show whole.
    EXPECT_EQ(grid->geometry().bottom() + 1, g.w->statusBar()->geometry().top() - g.w->centralWidget()->y());
    // A column widened by the user brings a whole scroll bar.
    grid->setColumnWidth(4, 400);
    // Lets the pending layout run, so that the scroll bar has its final place before it is
    // measured.
    QApplication::processEvents();
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
    QScrollBar *bar = grid->horizontalScrollBar();
    // The lower edge of the bar, in the grid's coordinates, must meet the inside of the frame;
    // further down it would be cut off.
    EXPECT_EQ(bar->mapTo(grid, QPoint(0, bar->height())).y(), grid->height() - grid->frameWidth());
}

TEST(RunSelection, CutTextIsElidedAndShownWholeAsATooltip)
{
    GridWindow g(1);
    QTableView *grid = g.grid();
    const QModelIndex date = grid->model()->index(0, 2);
    const QString text = date.data().toString();
    ASSERT_EQ(text, "01.05.2024");
    struct Case {
        int width;
        bool tip;
    } cases[] = {{200, false}, {30, true}}; // a tip once shown fades out slowly
    for (const Case &c : cases) {
        QToolTip::hideText();
        grid->setColumnWidth(2, c.width);
        const QPoint p = grid->visualRect(date).center();
        QHelpEvent e(QEvent::ToolTip, p, grid->viewport()->mapToGlobal(p));
        // The help event is sent directly, so the test needs no hovering and no tooltip delay.
        QApplication::sendEvent(grid->viewport(), &e);
        // The text is compared too, so a tip with other words does not count as the cell's own.
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == text, c.tip) << c.width;
    }
    EXPECT_EQ(grid->textElideMode(), Qt::ElideRight);
    EXPECT_EQ(grid->horizontalHeader()->textElideMode(), Qt::ElideRight);
}
