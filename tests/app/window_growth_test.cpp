// Windows that grow and remember where they were left, the windows beside
// the run list that are not modal and exist once, and a run list that sorts
// and shows where new runs went.
#include "../formats/import_fixtures.h"
#include "app/chart_view.h"
#include "app/chart_window.h"
#include "app/map_window.h"
#include "app/run_details_dialog.h"
#include "app/training_overview_dialog.h"
#include "app/window_placement.h"
#include "app/window_texts.h"
#include "run_fixtures.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::trackPoint;
using testsupport::writeFile;

namespace
{

// Drives a real MainWindow over a track file and a settings file in a temporary folder. The window
// tests take a table that says how to open a window and which part must fill it, then close and
// reopen the main window on the same folder to see what was remembered. The tests of the run list
// click the header, change runs through the workspace or import a file, and read the order back
// from the grid's model. Each test has its own folder, and the track file is written by a store
// that is gone before the main window opens it.
const QSize kLarge(1500, 950);

// Two runs of ten kilometres, and a settings file with a section of the
// user's own that must survive every write.
const QByteArray kOtherSections = "[PORT]\nCOM=3\n\n[Vlastni]\nklic = hodnota ; poznamka\n";

// Puts runs 1 and 2 into the track file and the user's own sections into the settings file. The
// store is a local object, so it is destroyed on return, before a caller builds its MainWindow on
// the same folder.
void writeTwoRuns(const TempDir &dir)
{
    TrackStore s(dir.file("behy.cds"));
    std::vector<TrackPoint> pts = testsupport::tenKilometresWithStop(1, 1);
    // Point numbers carry on from the first run so that the two do not collide: when run 1 has n
    // points, run 2 starts at n + 1.
    const std::vector<TrackPoint> second = testsupport::tenKilometresWithStop(2, qint32(pts.size()) + 1);
    pts.insert(pts.end(), second.begin(), second.end());
    s.appendPoints(pts);
    writeFile(dir.file("setting.ini"), kOtherSections);
}

// Ticks a run and leaves it alone when it is ticked already, because toggleRow would take the tick
// away. rowOfRun counts rows from 1 and the model from 0, hence the minus one. A failed assertion
// returns from this helper only; the calling test runs on.
void tick(MainWindow &w, qint32 run)
{
    if (!w.SelectedRuns.contains(run))
        ASSERT_TRUE(w.gridModel().toggleRow(w.gridModel().rowOfRun(run) - 1));
}

// One row of the table that the grow-and-remember test goes through. A null filler skips the check
// of the inner part, and `around` is then not read.
struct WindowCase {
    const char *name;
    // Opens the window as its menu item does and returns it.
    std::function<QWidget *(MainWindow &)> open;
    // The part that fills the window, and how much of the window's size
    // the rest takes at most.
    std::function<QWidget *(QWidget *)> filler;
    // Pixels allowed beside the filler, width and height. For the chart, QSize(20, 60) means that
    // in a window of 1500 by 950 the chart must be at least 1480 by 890.
    QSize around;
};

// Built once, on the first call, and handed out by reference. The functions capture nothing and
// get the main window as an argument, so the same table serves each new MainWindow.
const std::vector<WindowCase> &windowCases()
{
    static const std::vector<WindowCase> cases = {
        {"main window", [](MainWindow &w) -> QWidget * { return &w; },
         [](QWidget *win) -> QWidget * { return static_cast<MainWindow *>(win)->grid(); }, QSize(0, 80)},
        {"chart",
         [](MainWindow &w) -> QWidget * {
             // The chart draws the ticked runs, so one has to be ticked before the action is
             // triggered.
             tick(w, 1);
             w.chartAction->trigger();
             return w.chartWindow();
         },
         [](QWidget *win) -> QWidget * { return static_cast<ChartWindow *>(win)->chart(); }, QSize(20, 60)},
        {"map",
         [](MainWindow &w) -> QWidget * {
             tick(w, 1);
             w.mapAction->trigger();
             return w.mapWindow();
         },
         [](QWidget *win) -> QWidget * { return static_cast<MapWindow *>(win)->webView; }, QSize(20, 20)},
        {"details",
         [](MainWindow &w) -> QWidget * {
             // The details follow the current cell of the grid and not the ticks, so a cell of the
             // first row is made current instead.
             w.grid()->setCurrentIndex(w.grid()->model()->index(0, runtext::Cislo));
             w.detailsAction->trigger();
             return w.detailsWindow();
         },
         nullptr, QSize()},
        {"overview",
         [](MainWindow &w) -> QWidget * {
             w.overviewAction->trigger();
             return w.overviewWindow();
         },
         nullptr, QSize()},
    };
    return cases;
}

// Reads the run numbers row by row from the model's display data. The model's rows are themselves
// in sorted order, so the result is the order the user sees from top to bottom.
std::vector<qint32> rowOrder(MainWindow &w)
{
    std::vector<qint32> runs;
    for (int r = 0; r < w.gridModel().rowCount(); ++r)
        runs.push_back(w.gridModel().data(w.gridModel().index(r, runtext::Cislo), Qt::DisplayRole).toInt());
    return runs;
}

void clickHeader(MainWindow &w, int column)
{
    QHeaderView *h = w.grid()->horizontalHeader();
    // Aims at the middle of the section, away from the edges where a press would start resizing
    // the column. With a section that starts at 100 and is 40 wide, x is 120. The position is
    // relative to the viewport, which is also the widget that has to receive the click.
    const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// Goes through three lives of the program for each window, all on one folder: grow and leave it
// large, find it large and leave it maximized, find it maximized. Placements reach the settings
// file when the main window is destroyed, so the ends of the inner blocks are part of the test.
TEST(WindowsGrow, EachResizesBothWaysAndIsRememberedAcrossARestart)
{
    for (const WindowCase &c : windowCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeTwoRuns(dir);
        ScriptedMessenger msg;
        QSize opened;
        {
            MainWindow w(windowOptions(dir, msg));
            w.show();
            QWidget *win = c.open(w);
            ASSERT_NE(win, nullptr);
            ASSERT_TRUE(win->isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_TRUE(win->windowFlags() & Qt::WindowMaximizeButtonHint);
            // Size and column widths are noted before anything grows; the checks below measure
            // against them.
            opened = win->size();
            std::vector<int> widths;
            for (int col = 0; col < runtext::ColumnCount; ++col)
                widths.push_back(w.grid()->columnWidth(col));

            win->resize(kLarge);
            // Resize events and layouts have to run before sizes can be measured; without this the
            // inner parts could still have their old geometry.
            QApplication::processEvents();
            EXPECT_EQ(win->size(), kLarge);
            // The grid's columns keep their widths; the comment, shown last,
            // takes what the window gained.
            for (int col = 0; col < runtext::ColumnCount; ++col)
                if (col != runtext::Komentar)
                    EXPECT_EQ(w.grid()->columnWidth(col), widths[size_t(col)]) << col;
            // Only growing the main window widens the grid. If it opened 900 wide, growing to 1500
            // gives 600 pixels, and the comment column must be more than 580 wider; the 20 is
            // slack.
            if (win == &w)
                EXPECT_GT(w.grid()->columnWidth(runtext::Komentar),
                          widths[runtext::Komentar] + kLarge.width() - opened.width() - 20);
            if (c.filler) {
                const QWidget *part = c.filler(win);
                EXPECT_GE(part->width(), kLarge.width() - c.around.width());
                EXPECT_GE(part->height(), kLarge.height() - c.around.height());
            }
            if (win == &w)
                saveGrab(w, QStringLiteral("main_window_1500x950.png"));
            // Shrinking back to the opening size shows that growing did not raise the window's
            // minimum size.
            win->resize(opened);
            QApplication::processEvents();
            EXPECT_EQ(win->size(), opened);

            // Left large, somewhere else; nothing was written while the user
            // only looked.
            EXPECT_EQ(readFile(dir.file("setting.ini")), kOtherSections);
            win->resize(kLarge);
            win->move(40, 30);
            QApplication::processEvents();
        }
        // The sections the program does not know keep their every byte.
        const QByteArray ini = readFile(dir.file("setting.ini"));
        // The user's text must still open the file unchanged, spacing and trailing remark
        // included, with the program's own section after it. Parsing the foreign sections and
        // writing them out again in another form would fail here.
        EXPECT_TRUE(ini.startsWith(kOtherSections)) << ini.toStdString();
        EXPECT_TRUE(ini.contains("[Okna]")) << ini.toStdString();
        {
            MainWindow w(windowOptions(dir, msg));
            w.show();
            QWidget *win = c.open(w);
            ASSERT_NE(win, nullptr);
            EXPECT_EQ(win->size(), kLarge);
            EXPECT_EQ(win->pos(), QPoint(40, 30));
            // Left maximized on purpose: the next start must bring back that state as well as the
            // normal size of 1500 by 950 underneath it.
            win->showMaximized();
            QApplication::processEvents();
        }
        {
            MainWindow w(windowOptions(dir, msg));
            w.show();
            QWidget *win = c.open(w);
            ASSERT_NE(win, nullptr);
            EXPECT_TRUE(win->isMaximized());
            // Back to normal, it has the size it had before.
            win->showNormal();
            QApplication::processEvents();
            EXPECT_EQ(win->size(), kLarge);
        }
        EXPECT_TRUE(msg.shown().empty());
    }
}

// Each value breaks the form "left,top,width,height,flag" in its own way, such as a word for a
// number, a width of 0, a missing flag or a flag of 2. The window must then open with its default
// size and position and without a message.
TEST(WindowsGrow, AnUnreadablePlacementIsIgnored)
{
    for (const char *value : {"1,2,abc,4,0", "10,10,0,600,0", "10,10,800,600", "10,10,800,600,2", ""}) {
        SCOPED_TRACE(value);
        TempDir dir;
        writeFile(dir.file("setting.ini"), QByteArray("[Okna]\nMainWindow=") + value + "\n");
        ScriptedMessenger msg;
        MainWindow w(windowOptions(dir, msg));
        w.show();
        // The default width belongs to the central widget, so that is measured here and not the
        // window.
        EXPECT_EQ(w.centralWidget()->width(), 889);
        EXPECT_EQ(w.pos(), QPoint(320, 150));
        EXPECT_FALSE(w.isMaximized());
        EXPECT_TRUE(msg.shown().empty());
    }
}

// The text form has five whole numbers: position, size, and 1 or 0 for maximized. A negative
// position is valid, as a window may hang over the edge of a screen or stand on one to the left.
TEST(WindowsGrow, PlacementTextReadsBackAndRefusesWhatIsNoPlacement)
{
    const WindowPlacement p{QRect(-20, 35, 1500, 950), true};
    EXPECT_EQ(placementText(p), QStringLiteral("-20,35,1500,950,1"));
    EXPECT_EQ(parsePlacement(placementText(p)), p);
    // Spaces around a number are accepted, so a line edited by hand still reads.
    EXPECT_EQ(parsePlacement(QStringLiteral(" 5, 6 ,700,500 ,0")),
              (WindowPlacement{QRect(5, 6, 700, 500), false}));
    // Refused are a wrong count of fields, letters, a size that is zero, negative or as large as
    // 200000, a flag other than 0 and 1, a number too big for a 32-bit integer, and a fraction.
    for (const char *bad : {"", "1,2,3,4", "1,2,3,4,5,6", "a,2,3,4,0", "1,2,-3,4,0", "1,2,3,0,0", "1,2,3,4,2",
                            "1,2,200000,4,0", "99999999999,2,3,4,0", "1.5,2,3,4,0"})
        EXPECT_FALSE(parsePlacement(QString::fromLatin1(bad))) << bad;
}

// Triggers each action twice with a different choice in between where the window depends on one.
// The second trigger must bring the open window up to date and not add another.
TEST(WindowsBesideTheList, EachMenuItemTwiceKeepsOneWindowShowingWhatIsChosenNow)
{
    TempDir dir;
    writeTwoRuns(dir);
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();

    tick(w, 1);
    w.chartAction->trigger();
    ASSERT_EQ(w.chartWindow()->chart()->seriesData().size(), 1u);
    // The second run is ticked while the chart is open; after the second trigger the chart must
    // hold two series in place of one.
    tick(w, 2);
    w.chartAction->trigger();
    EXPECT_EQ(shownWindowCount<ChartWindow>(), 1);
    EXPECT_EQ(w.chartWindow()->chart()->seriesData().size(), 2u);

    w.mapAction->trigger();
    w.mapAction->trigger();
    EXPECT_EQ(shownWindowCount<MapWindow>(), 1);

    w.grid()->setCurrentIndex(w.grid()->model()->index(0, runtext::Datum));
    w.detailsAction->trigger();
    RunDetailsDialog *details = w.detailsWindow();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->windowTitle(), QStringLiteral("Detail záznamu č. 1"));
    w.grid()->setCurrentIndex(w.grid()->model()->index(1, runtext::Datum));
    w.detailsAction->trigger();
    // The pointer check catches a window that was replaced by a new one, and the count below
    // catches a second one on the screen. Neither check would notice both.
    EXPECT_EQ(w.detailsWindow(), details);
    EXPECT_EQ(shownWindowCount<RunDetailsDialog>(), 1);
    EXPECT_EQ(details->windowTitle(), QStringLiteral("Detail záznamu č. 2"));

    w.overviewAction->trigger();
    TrainingOverviewDialog *overview = w.overviewWindow();
    w.overviewAction->trigger();
    EXPECT_EQ(w.overviewWindow(), overview);
    EXPECT_EQ(shownWindowCount<TrainingOverviewDialog>(), 1);

    // All four are open at once, none of them modal, and the run list still
    // takes clicks.
    for (QWidget *win : std::initializer_list<QWidget *>{w.chartWindow(), w.mapWindow(), details, overview}) {
        EXPECT_TRUE(win->isVisible());
        EXPECT_FALSE(win->isModal());
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(msg.shown().empty());
}

// Deletes through the workspace and not through a menu item, so the open windows have to learn of
// the change by themselves.
TEST(WindowsBesideTheList, OpenWindowsFollowDeletedRunsAndClose)
{
    TempDir dir;
    writeTwoRuns(dir);
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    tick(w, 1);
    tick(w, 2);
    w.chartAction->trigger();
    w.mapAction->trigger(); // run 1, the first ticked
    ASSERT_EQ(w.chartWindow()->chart()->seriesData().size(), 2u);

    // Run 2 leaves the chart with one series. The map shows run 1, so it is not affected and stays
    // open.
    w.workspace().deleteRuns({2});
    ASSERT_TRUE(w.chartWindow()->isVisible());
    ASSERT_EQ(w.chartWindow()->chart()->seriesData().size(), 1u);
    EXPECT_EQ(w.chartWindow()->chart()->seriesData()[0].run, 1);
    EXPECT_TRUE(w.mapWindow()->isVisible());

    // With the last run gone neither window has anything to show and both hide. The objects
    // outlive that, as the accessors are still used to ask them.
    w.workspace().deleteRuns({1});
    EXPECT_FALSE(w.chartWindow()->isVisible());
    EXPECT_FALSE(w.mapWindow()->isVisible());
    EXPECT_TRUE(msg.shown().empty());
}

// Five runs whose every column orders them differently, and differently
// from the order of their texts.
struct SortFixture {
    // Members are destroyed in reverse order, so the main window goes first, while the messenger
    // it points to and the folder it writes its settings to still exist. Keep `w` last.
    TempDir dir;
    ScriptedMessenger msg;
    std::unique_ptr<MainWindow> w;

    // Writes the runs through a store, lets that store go, and only then opens the main window,
    // which therefore finds finished data.
    SortFixture()
    {
        struct Run {
            QDate date;
            QTime start;
            int seconds;
            // `rise` is added to the height of 300 m and `north` to the latitude of 49 degrees at
            // the run's second point. A run with 0.009 degrees is thus about 1 km long, and one
            // with 0.05 about 5.6 km.
            double speed, rise, north;
            const char *comment;
        } runs[] = {
            {QDate(2024, 3, 5), QTime(7, 0), 1800, 10.0, 12, 0.05, "b"},
            {QDate(2024, 3, 5), QTime(6, 30), 600, 9.5, 3, 0.10, ""},
            {QDate(2023, 12, 31), QTime(18, 0), 5400, 11.0, 40, 0.009, "A"},
            {QDate(2024, 11, 2), QTime(9, 0), 120, 12.5, 7, 0.20, "č"},
            {QDate(2024, 2, 10), QTime(10, 0), 3700, 8.0, 0, 0.02, "c"},
        };
        {
            TrackStore s(dir.file("behy.cds"));
            std::vector<TrackPoint> pts;
            qint32 id = 0, run = 0;
            // Each run gets two points, its start and its end, and the point numbers go on across
            // runs: run 1 has points 1 and 2, run 2 has 3 and 4.
            for (const Run &r : runs) {
                ++run;
                pts.push_back(trackPoint(++id, run, r.date, r.start, 49, 16, 300, r.speed));
                const QDateTime end = QDateTime(r.date, r.start).addSecs(r.seconds);
                pts.push_back(
                    trackPoint(++id, run, end.date(), end.time(), 49 + r.north, 16, 300 + r.rise, r.speed));
            }
            s.appendPoints(pts);
            // Counting starts again so that the comments fall on the same runs as the points did.
            run = 0;
            for (const Run &r : runs)
                s.setComment(++run, QString::fromUtf8(r.comment));
        }
        w = std::make_unique<MainWindow>(windowOptions(dir, msg));
        w->show();
    }
};

TEST(RunGridSort, HeaderClickSortsASecondReversesAndTicksStayOnTheirRuns)
{
    struct Case {
        int column;
        // Run numbers from top to bottom after the first click. Delka, for one, follows the
        // seconds 120, 600, 1800, 3700, 5400, which gives runs 4, 2, 1, 5, 3. Runs 1 and 2 share a
        // date, so under Datum the start times 6:30 and 7:00 put run 2 first. Under Vyber the
        // ticked runs 2 and 4 lead, and equal ones go by number.
        std::vector<qint32> rising;
    } cases[] = {
        {runtext::Cislo, {1, 2, 3, 4, 5}},     {runtext::Datum, {3, 5, 2, 1, 4}},
        {runtext::Delka, {4, 2, 1, 5, 3}},     {runtext::Rychlost, {5, 2, 1, 3, 4}},
        {runtext::Prevyseni, {5, 2, 4, 1, 3}}, {runtext::Trasa, {3, 5, 1, 2, 4}},
        {runtext::Komentar, {2, 3, 1, 5, 4}},  {runtext::Vyber, {2, 4, 1, 3, 5}},
    };
    SortFixture f;
    MainWindow &w = *f.w;
    // The first start lists the runs by number.
    EXPECT_EQ(rowOrder(w), (std::vector<qint32>{1, 2, 3, 4, 5}));
    EXPECT_EQ(w.grid()->horizontalHeader()->sortIndicatorSection(), runtext::Cislo);
    // Ticked in the order 4, 2 on purpose: tickedRuns must keep that order however the rows are
    // sorted.
    tick(w, 4);
    tick(w, 2);
    // The current cell stays on its run.
    w.grid()->setCurrentIndex(w.gridModel().index(2, runtext::Datum));

    for (const Case &c : cases) {
        SCOPED_TRACE(runtext::headers().at(c.column).toStdString());
        // From another column, so that the first click sorts rising.
        if (w.grid()->horizontalHeader()->sortIndicatorSection() == c.column)
            clickHeader(w, c.column == runtext::Cislo ? runtext::Datum : runtext::Cislo);
        clickHeader(w, c.column);
        EXPECT_EQ(rowOrder(w), c.rising);
        clickHeader(w, c.column);
        // The second click must give the exact mirror image, so runs with equal values change
        // places too.
        EXPECT_EQ(rowOrder(w), std::vector<qint32>(c.rising.rbegin(), c.rising.rend()));
        EXPECT_EQ(w.grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        EXPECT_EQ(w.tickedRuns(), (QList<qint32>{4, 2}));
        for (int r = 0; r < 5; ++r) {
            const qint32 run = rowOrder(w)[size_t(r)];
            const bool ticked =
                w.gridModel().data(w.gridModel().index(r, runtext::Vyber), Qt::CheckStateRole) == Qt::Checked;
            EXPECT_EQ(ticked, run == 2 || run == 4) << run;
        }
        // Run 3 was made current before the first click. It is the only run on its date, so an
        // equal date text means the same run; the row is compared as well below.
        EXPECT_EQ(w.gridModel().data(w.grid()->currentIndex(), Qt::DisplayRole),
                  w.gridModel().data(w.gridModel().index(w.gridModel().rowOfRun(3) - 1, runtext::Datum),
                                     Qt::DisplayRole));
        EXPECT_EQ(w.gridModel().rowOfRun(3) - 1, w.grid()->currentIndex().row());
    }
    saveGrab(w, QStringLiteral("run_grid_sorted_by_tick.png"));
    EXPECT_TRUE(f.msg.shown().empty());
}

// The list is sorted by comment first, and then two comments change. The model has to move the
// rows itself, without another click on the header.
TEST(RunGridSort, OrderHoldsForChangedRunsAndNumbersAlignRight)
{
    SortFixture f;
    MainWindow &w = *f.w;
    tick(w, 2);
    clickHeader(w, runtext::Komentar);
    ASSERT_EQ(rowOrder(w), (std::vector<qint32>{2, 3, 1, 5, 4}));
    // A new comment moves its run to where the order puts it, tick and all.
    ASSERT_TRUE(w.workspace().setComment(2, QStringLiteral("zpátky domů")));
    EXPECT_EQ(rowOrder(w), (std::vector<qint32>{3, 1, 5, 4, 2}));
    EXPECT_EQ(w.gridModel().data(w.gridModel().index(4, runtext::Vyber), Qt::CheckStateRole), Qt::Checked);
    // Clearing a comment sends its run to the front, as empty texts sort before the rest: run 4
    // goes from the fourth row to the first.
    ASSERT_TRUE(w.workspace().setComment(4, QString()));
    EXPECT_EQ(rowOrder(w), (std::vector<qint32>{4, 3, 1, 5, 2}));
    saveGrab(w, QStringLiteral("run_grid_sorted_by_comment.png"));

    for (int c = 0; c < runtext::ColumnCount; ++c) {
        const auto align =
            w.gridModel().data(w.gridModel().index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Dates count as numbers here and stand on the right; a column that is not named must not
        // be aligned right.
        const bool number = c == runtext::Cislo || c == runtext::Datum || c == runtext::Delka ||
                            c == runtext::Rychlost || c == runtext::Prevyseni || c == runtext::Trasa;
        EXPECT_EQ(bool(align & Qt::AlignRight), number) << c;
    }
}

// Sixty runs are more than the grid shows at once, so the two imported ones, 61 and 62, can be
// seen only if the import scrolls to them.
TEST(RunGridSort, ImportMakesTheFirstNewRunCurrentAndVisibleAndCountsTheRuns)
{
    TempDir dir;
    // A failed assertion inside the helper ends only the helper; this wrapper ends the test too,
    // before it tries to import a file that was not written.
    ASSERT_NO_FATAL_FAILURE(importtest::writeWithGpsbabel(dir.path(), "beh.gpx",
                                                          QStringLiteral("gpx,gpxver=1.1,garminextensions")));
    {
        TrackStore s(dir.file("behy.cds"));
        std::vector<TrackPoint> pts;
        for (int r = 1; r <= 60; ++r)
            pts.push_back(trackPoint(r, r, QDate(2020, 1, 1).addDays(r), QTime(8, 0), 49, 16));
        s.appendPoints(pts);
    }
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    QTableView *grid = w.grid();
    // The grid starts scrolled to the top; otherwise the new rows could be in view without the
    // import doing anything.
    ASSERT_EQ(grid->rowAt(0), 0);
    w.importFiles({dir.file("beh.gpx")});
    ASSERT_EQ(w.gridModel().runs().size(), 62u);
    const QModelIndex current = grid->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(w.gridModel().runs()[size_t(current.row())].run, 61);
    for (qint32 run : {61, 62}) {
        // A row scrolled out of view has a rectangle outside the viewport, so containment means
        // that the whole cell is visible and not just a part of it.
        const QRect cell = grid->visualRect(w.gridModel().index(w.gridModel().rowOfRun(run) - 1, 1));
        EXPECT_TRUE(grid->viewport()->rect().contains(cell)) << run;
    }
    EXPECT_EQ(w.statusNote(), QStringLiteral("V souboru je 62 běhů"));
}

// The form depends on the whole number and not on its last digit: 2 and 4 take "jsou … běhy", but
// 22 and 74 take "je … běhů", like 0 and 5.
TEST(RunGridSort, RunCountTakesTheCzechPluralForms)
{
    const std::pair<qint64, const char *> cases[] = {
        {0, "V souboru je 0 běhů"},   {1, "V souboru je 1 běh"},  {2, "V souboru jsou 2 běhy"},
        {4, "V souboru jsou 4 běhy"}, {5, "V souboru je 5 běhů"}, {22, "V souboru je 22 běhů"},
        {74, "V souboru je 74 běhů"},
    };
    for (const auto &[n, text] : cases)
        EXPECT_EQ(windowtext::runsInFile(n), QString::fromUtf8(text)) << n;
}
