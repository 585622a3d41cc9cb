/*
 * Drives the main window against a store file in a temporary directory and checks what the user
 * would see. windowOptions ties each window to that directory and to a ScriptedMessenger, which
 * records the message boxes so that a test can read their text and kind. The window opens behy.cds
 * while it is being constructed, so a test that needs runs or a foreign file in it writes the file
 * first. Errors thrown inside an action go through guard, which turns them into a message and, for
 * a port error, also puts the actions back to the unpaired state.
 */
#include "app/main_window.h"
#include "base/app_error.h"
#include "store/track_store.h"
#include "test_support.h"
#include "window_fixtures.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(MainWindow, StartsWithEmptyTable)
{
    TempDir dir;
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    EXPECT_EQ(w.windowTitle(), "Morvika");
    // No store was written beforehand, so the file can only come from the constructor: the window
    // creates it when there is none.
    EXPECT_TRUE(QFileInfo::exists(dir.file("behy.cds")));

    // Only pairing is offered until a device is paired.
    struct Item {
        QAction *action;
        const char *caption;
        bool enabled;
    } items[] = {{w.pairAction, "Spárovat zařízení", true},
                 {w.unpairAction, "Odpojit zařízení", false},
                 {w.downloadNewAction, "Stažení nových dat", false},
                 {w.downloadAllAction, "Stažení všech dat", false},
                 {w.eraseAction, "Smazání všech dat", false}};
    // The device's five items, then, after a separator, the imports from
    // files and from the watch.
    ASSERT_EQ(w.transferMenu->actions().size(), 8);
    // The size assertion above stops the test on a shorter menu, so indexes 5 to 7 exist here and
    // 0 to 4 in the loop below.
    EXPECT_TRUE(w.transferMenu->actions()[5]->isSeparator());
    EXPECT_EQ(w.transferMenu->actions()[6], w.importAction);
    EXPECT_EQ(w.transferMenu->actions()[7], w.watchImportAction);
    EXPECT_TRUE(w.importAction->isEnabled());
    EXPECT_TRUE(w.watchImportAction->isEnabled());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.transferMenu->actions()[i], items[i].action);
        // The ampersand marks the keyboard mnemonic in a Qt caption. It is taken out so that
        // moving the shortcut to another letter does not break the test.
        EXPECT_EQ(items[i].action->text().remove(QLatin1Char('&')), QString::fromUtf8(items[i].caption));
        EXPECT_EQ(items[i].action->isEnabled(), items[i].enabled) << items[i].caption;
    }
    for (QMenu *m : {w.programMenu, w.settingsMenu, w.processingMenu})
        for (QAction *a : m->actions())
            EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(w.transferMenu->title().remove(QLatin1Char('&')), "Přenos");

    const char *headers[] = {"Výběr",
                             "Číslo záznamu",
                             "Datum",
                             "Délka záznamu",
                             "Pruměrná rychlost [km/h]",
                             "Maximální převýšení [m]",
                             "Délka trasy [km]",
                             "Komentář záznamu",
                             "Sport"};
    // Minimum widths for the columns from the left. The loop compares only columns 0 to 6, since
    // the comment column gets whatever is left over; the ninth column has no entry here and must
    // not be looked up.
    const int widths[] = {70, 79, 77, 83, 126, 126, 106, 211};
    QTableView *grid = w.grid();
    // The designed widths at least, wider where the font needs it, so that
    // every header is read whole; the comment column takes the rest and no
    // horizontal scroll bar is needed.
    const QFontMetrics fm(grid->horizontalHeader()->font());
    int total = 0;
    for (int c = 0; c < 9; ++c) {
        const QString h = QString::fromUtf8(headers[c]);
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), h);
        if (c < 7) {
            EXPECT_GE(grid->columnWidth(c), widths[c]);
        }
        EXPECT_GT(grid->columnWidth(c), fm.horizontalAdvance(h) + 2) << c;
        total += grid->columnWidth(c);
    }
    EXPECT_EQ(total, grid->viewport()->width());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    // A table without runs still has one row, and its cells are blank. A row count of 1 alone
    // therefore does not mean that a run is stored.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->rowHeight(0), 17);
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(), "");
    EXPECT_EQ(w.statusText(1), "");
    EXPECT_EQ(w.statusText(2), "");

    // It opens at its designed size and can be resized and maximised.
    EXPECT_NE(w.minimumSize(), w.maximumSize());
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.centralWidget()->width(), 889);

    saveGrab(w, QStringLiteral("main_window_empty.png"));
    EXPECT_TRUE(msg.shown().empty());
}

TEST(MainWindow, ListsStoredRuns)
{
    TempDir dir;
    {
        // The inner scope destroys the store, and so ends its use of the file, before the window
        // opens the same file.
        TrackStore s(dir.file("behy.cds"));
        TrackPoint a;
        a.id = 1;
        a.run = 1;
        a.date = QDate(2024, 5, 1);
        a.time = QTime(7, 0);
        a.lat = 50.0;
        a.lon = 14.0;
        a.speed = 12.5;
        // The copy keeps the run, date and speed, so that only the time and latitude differ
        // between the two points.
        TrackPoint b = a;
        b.id = 2;
        b.time = QTime(8, 30);
        b.lat = 50.01;
        s.appendPoints({a, b});
    }
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    ASSERT_EQ(w.grid()->model()->rowCount(), 1);
    QStringList row = w.gridModel().rowTexts(1);
    // The first cell, the tick column, is skipped. From 7:00 to 8:30 gives 01:30:00, and 0.01
    // degree of latitude is about 1.112 km. The 12,50 follows the stored speeds: 1.112 km in an
    // hour and a half would be only about 0.74 km/h.
    EXPECT_EQ(row.mid(1),
              (QStringList{"1", "01.05.2024", "01:30:00", "12,50", "0,00", "1,112", "-----", "Běh"}));
    saveGrab(w, QStringLiteral("main_window_runs.png"));
}

TEST(MainWindow, RefusesFileThatIsNotOurs)
{
    TempDir dir;
    writeFile(dir.file("behy.cds"), "this is a letter, not a run log\n");
    ScriptedMessenger msg;
    // The error must leave the constructor, so no window comes to exist; the next check shows that
    // the foreign file kept its bytes.
    EXPECT_THROW(MainWindow w(windowOptions(dir, msg)), StoreError);
    EXPECT_EQ(readFile(dir.file("behy.cds")), QByteArray("this is a letter, not a run log\n"));
}

TEST(MainWindow, PortErrorReachingTheHookUnpairs)
{
    TempDir dir;
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    // Both actions are set against their unpaired state, so the checks after guard can pass only
    // if guard itself has changed them.
    w.pairAction->setEnabled(false);
    w.downloadNewAction->setEnabled(true);
    w.guard([] { throw SerialPortError(QStringLiteral("port")); });
    EXPECT_TRUE(w.pairAction->isEnabled());
    EXPECT_FALSE(w.downloadNewAction->isEnabled());
    ASSERT_EQ(msg.texts(), QStringList{QStringLiteral("Napodařilo se navázat spojeni!")});
    EXPECT_EQ(msg.shown()[0].kind, MsgKind::Error);

    // Every other failure ends the action with a box that says so.
    msg.clear();
    // The messenger was cleared, so index 0 is this error's box. The exception's own text is
    // appended to the fixed sentence.
    w.guard([] { throw std::runtime_error("internal"); });
    ASSERT_EQ(msg.texts(), QStringList{QStringLiteral("Akce skončila neočekávanou chybou. internal")});
    EXPECT_EQ(msg.shown()[0].kind, MsgKind::Error);
    EXPECT_TRUE(w.pairAction->isEnabled());
}
