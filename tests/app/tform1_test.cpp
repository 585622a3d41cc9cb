/*
 * Drives the main window through its start, its listing of stored runs, a refused data file and
 * its error hook. Each test gives the window a temporary directory and a messenger that records
 * message boxes, so nothing waits for a user. Data reaches the window through behy.cds in that
 * directory, which has to be written before the window is constructed. The tests then read the
 * public actions, the grid and the recorded boxes.
 */
#include "app/tform1.h"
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
    // Locals are destroyed in reverse order, so the directory and the messenger, declared first,
    // outlive the window built on them.
    TempDir dir;
    ScriptedMessenger msg;
    TForm1 w(windowOptions(dir, msg));
    w.show();
    EXPECT_EQ(w.windowTitle(), "Morvika");
    EXPECT_TRUE(QFileInfo::exists(dir.file("behy.cds")));

    // Only pairing is offered until a device is paired.
    struct Item {
        QAction *action;
        const char *caption;
        bool enabled;
    } items[] = {{w.Sparovatzarizeni1, "Spárovat zařízení", true},
                 {w.Odpojitzazen1, "Odpojit zařízení", false},
                 {w.Stazenidat1, "Stažení nových dat", false},
                 {w.Staenvechdat1, "Stažení všech dat", false},
                 {w.Smazanidat1, "Smazání všech dat", false}};
    // Fatal on a mismatch, because the loop below indexes the menu's actions up to 4.
    ASSERT_EQ(w.Prenos1->actions().size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.Prenos1->actions()[i], items[i].action);
        EXPECT_EQ(items[i].action->text(), QString::fromUtf8(items[i].caption));
        EXPECT_EQ(items[i].action->isEnabled(), items[i].enabled) << items[i].caption;
    }
    for (QMenu *m : {w.Program1, w.Nastaveni1, w.Zpracovani1})
        for (QAction *a : m->actions())
            EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(w.Prenos1->title(), "Přenos");

    const char *headers[] = {"Výběr",
                             "Číslo záznamu",
                             "Datum",
                             "Délka záznamu",
                             "Pruměrná rychlost [km/h]",
                             "Maximální převýšení [m]",
                             "Délka trasy [km]",
                             "Komentář záznamu"};
    // The first seven are lower bounds only. The eighth is not compared, since the last column
    // takes whatever width is left, as the total further down checks.
    const int widths[] = {70, 79, 77, 83, 126, 126, 106, 211};
    QTableView *grid = w.grid();
    // The designed widths at least, wider where the font needs it, so that
    // every header is read whole; the comment column takes the rest and no
    // horizontal scroll bar is needed.
    const QFontMetrics fm(grid->horizontalHeader()->font());
    int total = 0;
    for (int c = 0; c < 8; ++c) {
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
    // An empty store still gives one blank row, so a row count of 1 does not mean that a run is
    // stored.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->rowHeight(0), 17);
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(), "");
    EXPECT_EQ(w.statusText(1), "");
    EXPECT_EQ(w.statusText(2), "");

    // Neither maximised nor resized.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.centralWidget()->width(), 889);

    saveGrab(w, QStringLiteral("tform1_empty.png"));
    EXPECT_TRUE(msg.shown().empty());
}

TEST(MainWindow, ListsStoredRuns)
{
    TempDir dir;
    {
        // The inner block closes this store before the window opens the same file.
        TrackStore s(dir.file("behy.cds"));
        TrackPoint a;
        a.ID = 1;
        a.ID_beh = 1;
        a.datum = QDate(2024, 5, 1);
        a.cas = QTime(7, 0);
        a.z_sirka = 50.0;
        a.z_delka = 14.0;
        a.rychlost = 12.5;
        TrackPoint b = a;
        b.ID = 2;
        b.cas = QTime(8, 30);
        // Moving 0.01 degrees north with the longitude unchanged is about 1.112 km on the ground,
        // the distance expected in the row below.
        b.z_sirka = 50.01;
        s.appendPoints({a, b});
    }
    ScriptedMessenger msg;
    TForm1 w(windowOptions(dir, msg));
    w.show();
    ASSERT_EQ(w.grid()->model()->rowCount(), 1);
    // rowTexts counts the first run as row 1, whereas the model's own index for it is 0. The first
    // text belongs to the selection column and is skipped by mid(1).
    QStringList row = w.gridModel().rowTexts(1);
    EXPECT_EQ(row.mid(1), (QStringList{"1", "01.05.2024", "01:30:00", "12,50", "0,00", "1,112", "-----"}));
    saveGrab(w, QStringLiteral("tform1_runs.png"));
}

TEST(MainWindow, RefusesFileThatIsNotOurs)
{
    TempDir dir;
    writeFile(dir.file("behy.cds"), "this is a letter, not a run log\n");
    ScriptedMessenger msg;
    EXPECT_THROW(TForm1 w(windowOptions(dir, msg)), StoreError);
    // Refusing the file must also leave its bytes as they were.
    EXPECT_EQ(readFile(dir.file("behy.cds")), QByteArray("this is a letter, not a run log\n"));
}

TEST(MainWindow, PortErrorReachingTheHookUnpairs)
{
    TempDir dir;
    ScriptedMessenger msg;
    TForm1 w(windowOptions(dir, msg));
    // Puts the two actions into the paired state by hand, so that the hook has something to undo
    // without a device.
    w.Sparovatzarizeni1->setEnabled(false);
    w.Stazenidat1->setEnabled(true);
    w.guard([] { throw EVaCommError(QStringLiteral("port")); });
    EXPECT_TRUE(w.Sparovatzarizeni1->isEnabled());
    EXPECT_FALSE(w.Stazenidat1->isEnabled());
    ASSERT_EQ(msg.texts(), QStringList{QStringLiteral("Napodařilo se navázat spojeni!")});
    EXPECT_EQ(msg.shown()[0].kind, MsgKind::Error);

    // Other failures end the action without a box.
    msg.clear();
    // guard has to swallow this exception as well: if it escaped, the test would fail here.
    w.guard([] { throw std::runtime_error("internal"); });
    EXPECT_TRUE(msg.shown().empty());
}
