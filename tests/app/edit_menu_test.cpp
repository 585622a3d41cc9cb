/*
 * Drives the editing of recorded runs through a real main window: changing a sport, deleting,
 * undoing, and viewing or emptying the history of edits. Each test builds a fresh EditWindow,
 * which is a store file with five runs, a messenger with scripted answers and a window opened on
 * that file. Edits go in either through the menu actions, which work on the ticked runs, or
 * straight through the workspace. Results are read back from the grid, the status note and the
 * store's list of edits. An answer to a confirmation has to be queued before the action that asks
 * is triggered.
 */
#include "app/app_texts.h"
#include "app/edit_history_dialog.h"
#include "app/main_window.h"
#include "app/sport_dialog.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::trackPoint;

namespace
{

// Five runs of two points each on days of their own, in a window.
struct EditWindow {
    // Members are destroyed in reverse order, so the window goes first, while the messenger and
    // the directory with its store file still exist. Keep w declared last.
    TempDir dir;
    ScriptedMessenger msg;
    std::unique_ptr<MainWindow> w;

    EditWindow()
    {
        {
            // The inner block ends the life of this store before the window opens the same file,
            // so the window finds the five runs already written.
            TrackStore s(dir.file("behy.cds"));
            std::vector<TrackPoint> pts;
            // Run r gets points 2r-1 and 2r on the r-th of May, the second one 10*r minutes after
            // 8:00. Run 3, for example, gets points 5 and 6 on 3 May at 8:00 and 8:30. The minutes
            // go up to 50 at r = 5; a sixth run would give QTime(8, 60), which is invalid.
            for (int r = 1; r <= 5; ++r) {
                const QDate day = QDate(2024, 5, 1).addDays(r - 1);
                pts.push_back(trackPoint(2 * r - 1, r, day, QTime(8, 0), 49.0, 16.0));
                pts.push_back(trackPoint(2 * r, r, day, QTime(8, 10 * r), 49.0 + 0.01 * r, 16.0));
            }
            s.appendPoints(pts);
        }
        w = std::make_unique<MainWindow>(windowOptions(dir, msg));
        w->show();
    }
    // Ticks the runs in the order given, and the selection keeps that order. The assertion sits in
    // a helper, so a failure leaves this function but lets the calling test go on.
    void tick(std::initializer_list<qint32> runs)
    {
        // Rows from rowOfRun count from one, as rowTexts expects them, while toggleRow counts from
        // zero; hence the minus one.
        for (qint32 r : runs)
            ASSERT_TRUE(w->gridModel().toggleRow(w->gridModel().rowOfRun(r) - 1));
    }
    // The grid's rows as their texts, the tick column left out.
    std::vector<QStringList> rows() const
    {
        // Dropping the tick column lets a snapshot taken before ticking equal one taken
        // afterwards. The loop goes by the runs of the model, so the placeholder row of an empty
        // grid is not included and the result is then an empty vector.
        std::vector<QStringList> out;
        for (size_t i = 0; i < w->gridModel().runs().size(); ++i)
            out.push_back(w->gridModel().rowTexts(int(i) + 1).mid(1));
        return out;
    }
    // Run numbers in the order of the grid, which lets a test check which runs are left without
    // comparing whole rows.
    std::vector<qint32> shownRuns() const
    {
        std::vector<qint32> out;
        for (const RunSummary &r : w->gridModel().runs())
            out.push_back(r.run);
        return out;
    }
    // Indexes the full row, tick column included, because SportColumn counts from there. The same
    // index on an element of rows() would be off by one.
    QString sportCell(qint32 run) const
    {
        return w->gridModel().rowTexts(w->gridModel().rowOfRun(run)).at(runtext::SportColumn);
    }
};

} // namespace

TEST(EditMenu, ComesBeforeTheHelpWithItsItemsAndUndoWaitsForAnEdit)
{
    EditWindow g;
    MainWindow &w = *g.w;
    // The edit menu is looked up from the end of the bar, so menus added in front of it do not
    // disturb the test. The size check keeps the index from going below zero.
    const QList<QAction *> menus = w.menuBar()->actions();
    ASSERT_GE(menus.size(), 2);
    EXPECT_EQ(menus[menus.size() - 2]->menu(), w.editMenu);
    EXPECT_EQ(menus.last()->menu(), w.helpMenu);
    EXPECT_EQ(w.editMenu->title().remove(QLatin1Char('&')), QString::fromUtf8("Úpravy"));
    // Separators are left out and the ampersands that mark keyboard mnemonics are removed, so the
    // comparison covers the wording and order of the items but not their grouping or access keys.
    QStringList captions;
    for (QAction *a : w.editMenu->actions())
        if (!a->isSeparator())
            captions << a->text().remove(QLatin1Char('&'));
    EXPECT_EQ(captions, (QStringList{QString::fromUtf8("Zpět"), QString::fromUtf8("Sport…"),
                                     QString::fromUtf8("Smazat zaškrtnuté běhy…"),
                                     QString::fromUtf8("Sloučit zaškrtnuté běhy…"),
                                     QString::fromUtf8("Historie úprav…")}));
    EXPECT_EQ(w.undoAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Undo depends on there being an edit to take back, and a fresh store has none. The other
    // items stay enabled even with nothing ticked.
    EXPECT_FALSE(w.undoAction->isEnabled());
    EXPECT_TRUE(w.sportAction->isEnabled());
    EXPECT_TRUE(w.deleteAction->isEnabled());
    EXPECT_TRUE(w.mergeAction->isEnabled());
    EXPECT_TRUE(w.historyAction->isEnabled());
}

TEST(EditMenu, ActionsOnTickedRunsSayWhenNoneIsTicked)
{
    // The loop goes over pointers to members, so one body serves both actions. Each pass has a
    // window of its own, which keeps the message count at one. The get() in the call is needed
    // because unique_ptr has no ->* operator.
    for (QAction *MainWindow::*item : {&MainWindow::sportAction, &MainWindow::deleteAction}) {
        EditWindow g;
        const std::vector<QStringList> before = g.rows();
        (g.w.get()->*item)->trigger();
        ASSERT_EQ(g.msg.shown().size(), 1u);
        EXPECT_EQ(g.msg.shown()[0].kind, MsgKind::Error);
        EXPECT_EQ(g.msg.shown()[0].text, QString::fromUtf8(apptext::kNoRunChosen));
        EXPECT_EQ(g.rows(), before);
        // An empty list of edits shows that the refused action left no entry in the history
        // either.
        EXPECT_TRUE(g.w->store().edits().empty());
    }
}

TEST(EditMenu, DeleteAsksNamingTheRunsAndUndoBringsTheRowsBack)
{
    EditWindow g;
    const std::vector<QStringList> before = g.rows();
    // Ticked out of order on purpose: the question and the notes below list the runs in ascending
    // order, 1, 3, 5.
    g.tick({5, 1, 3});

    // Storno leaves everything as it was.
    g.w->deleteAction->trigger();
    // No answer has been queued at this point, and the unchanged rows below show that the question
    // then counts as refused.
    ASSERT_EQ(g.msg.shown().size(), 1u);
    EXPECT_EQ(g.msg.shown()[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(g.msg.shown()[0].text, QString::fromUtf8("Smazat běhy 1, 3, 5? Úpravu vrátí Úpravy → Zpět."));
    EXPECT_EQ(g.rows(), before);
    EXPECT_FALSE(g.w->undoAction->isEnabled());

    // Clearing the recorded boxes makes the final count of one cover just the second attempt. The
    // runs are not ticked again, because the ticks survive a refused deletion.
    g.msg.clear();
    g.msg.pushAnswer(MsgAnswer::Ok);
    g.w->deleteAction->trigger();
    EXPECT_EQ(g.shownRuns(), (std::vector<qint32>{2, 4}));
    // The snapshot counts from zero and the runs from one, so runs 2 and 4 are before[1] and
    // before[3].
    EXPECT_EQ(g.rows(), (std::vector<QStringList>{before[1], before[3]}));
    // No tick is left on a run that is gone.
    EXPECT_TRUE(g.w->SelectedRuns.items().empty());
    EXPECT_TRUE(g.w->undoAction->isEnabled());
    EXPECT_EQ(g.w->statusNote(), QString::fromUtf8("Úprava č. 1: Smazány běhy 1, 3, 5"));

    g.w->undoAction->trigger();
    EXPECT_EQ(g.rows(), before);
    EXPECT_FALSE(g.w->undoAction->isEnabled());
    // The note of an undo repeats the number and the description of the edit it took back.
    EXPECT_EQ(g.w->statusNote(), QString::fromUtf8("Vrácena úprava č. 1: Smazány běhy 1, 3, 5"));
    EXPECT_EQ(g.msg.shown().size(), 1u); // the confirmation only
}

TEST(EditMenu, DeletingEveryRunLeavesTheEmptyRowAndUndoFillsIt)
{
    EditWindow g;
    const std::vector<QStringList> before = g.rows();
    g.tick({2, 1, 3, 4, 5});
    g.msg.pushAnswer(MsgAnswer::Ok);
    g.w->deleteAction->trigger();
    EXPECT_EQ(g.msg.texts(),
              QStringList{QString::fromUtf8("Smazat běhy 1, 2, 3, 4, 5? Úpravu vrátí Úpravy → Zpět.")});
    EXPECT_TRUE(g.w->gridModel().runs().empty());
    // The model holds no runs, yet the grid still has one row to show. This is why the row count
    // is asked of the grid's model and not taken from rows().
    EXPECT_EQ(g.w->grid()->model()->rowCount(), 1);
    g.w->undoAction->trigger();
    EXPECT_EQ(g.rows(), before);
}

TEST(EditMenu, SportOfTheTickedRunsChangesTheirColumn)
{
    // Both runs start as Running, so the dialog can open with that sport chosen. The caption sorts
    // the runs to 2, 4 although 4 was ticked first.
    EditWindow g;
    g.tick({4, 2});
    // Twice: first chosen and confirmed, then opened on the sport just set
    // and cancelled.
    withDialog<SportDialog>(
        [&] { g.w->sportAction->trigger(); },
        [&](SportDialog *d) {
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->caption->text(), QString::fromUtf8("Sport běhů 2, 4:"));
            EXPECT_EQ(d->chosen(), Sport::Running);
            QStringList names;
            // The order checked here is what gives the button indexes below their meaning: 1 is
            // Kolo and 3 is Turistika.
            for (QRadioButton *b : d->sportButtons)
                names << b->accessibleName();
            EXPECT_EQ(names, (QStringList{QString::fromUtf8("Běh"), "Kolo", QString::fromUtf8("Chůze"),
                                          "Turistika", QString::fromUtf8("Jiné")}));
            d->sportButtons[1]->click();
            saveGrab(*d, QStringLiteral("sport_dialog.png"));
            d->okButton->click();
        });
    // The runs that were not ticked have to keep their sport.
    for (qint32 run : {1, 3, 5})
        EXPECT_EQ(g.sportCell(run), QString::fromUtf8("Běh")) << run;
    for (qint32 run : {2, 4})
        EXPECT_EQ(g.sportCell(run), "Kolo") << run;
    EXPECT_EQ(g.w->statusNote(), QString::fromUtf8("Úprava č. 1: Sport běhů 2, 4 změněn na Kolo"));
    saveGrab(*g.w, QStringLiteral("main_window_sport_changed.png"));

    withDialog<SportDialog>([&] { g.w->sportAction->trigger(); },
                            [&](SportDialog *d) {
                                ASSERT_NE(d, nullptr);
                                // The dialog takes its starting choice from the current sport of
                                // the ticked runs, which is now Cycling for both.
                                EXPECT_EQ(d->chosen(), Sport::Cycling);
                                d->sportButtons[3]->click();
                                d->cancelButton->click();
                            });
    EXPECT_EQ(g.sportCell(2), "Kolo");
    // Choosing Turistika and then cancelling adds no second edit, so the undo below takes back the
    // change to Kolo.
    EXPECT_EQ(g.w->store().edits().size(), 1u);

    g.w->undoAction->trigger();
    for (qint32 run : {2, 4})
        EXPECT_EQ(g.sportCell(run), QString::fromUtf8("Běh")) << run;
    // The ticks stay on runs that still exist.
    EXPECT_EQ(g.w->SelectedRuns.items(), (std::vector<qint32>{4, 2}));
}

TEST(EditHistory, ListsNewestFirstAndUndoesOnlyWhatNothingLaterTouched)
{
    EditWindow g;
    Workspace &ws = g.w->workspace();
    // The three edits are numbered 1 to 3 in this order. Edits 1 and 2 share run 2, while edit 3
    // touches run 3 alone, so it neither blocks the others nor is blocked by them.
    ASSERT_TRUE(ws.setSport({1, 2}, Sport::Cycling));
    ws.deleteRuns({2});
    ASSERT_TRUE(ws.setSport({3}, Sport::Hiking));
    // The edits went straight into the workspace, so this also shows that the window follows
    // changes made without its menu.
    EXPECT_EQ(g.shownRuns(), (std::vector<qint32>{1, 3, 4, 5}));

    withDialog<EditHistoryDialog>(
        [&] { g.w->historyAction->trigger(); },
        [&](EditHistoryDialog *d) {
            ASSERT_NE(d, nullptr);
            ASSERT_EQ(d->list->rowCount(), 3);
            const QLocale cz(QLocale::Czech, QLocale::CzechRepublic);
            // Copied before anything is undone, while the store's edits and the rows of the dialog
            // still match one to one. Both run from the newest: row 0 is edit 3 and row 2 is edit
            // 1.
            const std::vector<TrackStore::Edit> edits = g.w->store().edits();
            const char *what[] = {"Sport běhů 3 změněn na Turistika", "Smazány běhy 2",
                                  "Sport běhů 1, 2 změněn na Kolo"};
            for (int row = 0; row < 3; ++row) {
                EXPECT_EQ(d->list->item(row, 0)->text(), QString::number(3 - row));
                EXPECT_EQ(d->list->item(row, 1)->text(),
                          cz.toString(QDateTime::fromMSecsSinceEpoch(edits[size_t(row)].madeUtcMs),
                                      QStringLiteral("dd.MM.yyyy H:mm")));
                EXPECT_EQ(d->list->item(row, 2)->text(), QString::fromUtf8(what[row]));
            }
            // The newest is chosen and may be undone.
            EXPECT_EQ(d->selectedEdit(), 3);
            EXPECT_TRUE(d->undoButton->isEnabled());
            EXPECT_TRUE(d->reason->text().isEmpty());

            // The sport of 1 and 2 waits for the deletion of 2.
            d->selectEdit(1);
            EXPECT_FALSE(d->undoButton->isEnabled());
            // The arguments are the blocked edit and the one that blocks it. The button carries
            // the same text as its accessible description, so a screen reader can give the reason
            // too.
            EXPECT_EQ(d->reason->text(), editBlockedText(1, 2));
            EXPECT_EQ(d->undoButton->accessibleDescription(), editBlockedText(1, 2));
            saveGrab(*d, QStringLiteral("edit_history_blocked.png"));

            // Undoing the deletion brings run 2 back, and then the sport may go.
            d->selectEdit(2);
            ASSERT_TRUE(d->undoButton->isEnabled());
            d->undoButton->click();
            EXPECT_EQ(g.shownRuns(), (std::vector<qint32>{1, 2, 3, 4, 5}));
            // Run 2 comes back as Kolo and not as Běh, because edit 1 still applies to it.
            EXPECT_EQ(g.sportCell(2), "Kolo");
            EXPECT_EQ(d->list->rowCount(), 2);
            d->selectEdit(1);
            ASSERT_TRUE(d->undoButton->isEnabled());
            d->undoButton->click();
            EXPECT_EQ(g.sportCell(1), QString::fromUtf8("Běh"));
            EXPECT_EQ(g.sportCell(2), QString::fromUtf8("Běh"));
            EXPECT_EQ(g.sportCell(3), "Turistika");
            ASSERT_EQ(d->list->rowCount(), 1);
            // Undone edits leave the list, but the remaining one keeps its number 3 instead of
            // being renumbered.
            EXPECT_EQ(d->list->item(0, 0)->text(), "3");
        });
    EXPECT_EQ(g.w->statusNote(), QString::fromUtf8("Vrácena úprava č. 1: Sport běhů 1, 2 změněn na Kolo"));
    // Undoing from the history asks for no confirmation.
    EXPECT_TRUE(g.msg.shown().empty());
}

TEST(EditHistory, EmptiesOnlyAfterConfirmation)
{
    EditWindow g;
    // Two edits on different runs, which gives the two rows and the count in the confirmation text
    // below.
    g.w->workspace().deleteRuns({4});
    g.w->workspace().setSport({1}, Sport::Walking);
    ASSERT_TRUE(g.w->undoAction->isEnabled());

    // Opened twice: Storno keeps the history, OK empties it.
    for (MsgAnswer answer : {MsgAnswer::Cancel, MsgAnswer::Ok}) {
        // Cancel has to come first, since OK empties the history and both passes expect to find
        // two rows. Clearing the boxes lets each pass count its own single confirmation.
        g.msg.clear();
        g.msg.pushAnswer(answer);
        withDialog<EditHistoryDialog>([&] { g.w->historyAction->trigger(); },
                                      [&](EditHistoryDialog *d) {
                                          ASSERT_NE(d, nullptr);
                                          ASSERT_EQ(d->list->rowCount(), 2);
                                          ASSERT_TRUE(d->purgeButton->isEnabled());
                                          d->purgeButton->click();
                                          if (answer == MsgAnswer::Cancel) {
                                              EXPECT_EQ(d->list->rowCount(), 2);
                                              return;
                                          }
                                          EXPECT_EQ(d->list->rowCount(), 0);
                                          EXPECT_FALSE(d->undoButton->isEnabled());
                                          EXPECT_FALSE(d->purgeButton->isEnabled());
                                          EXPECT_EQ(d->reason->text(),
                                                    QString::fromUtf8("Historie úprav je prázdná."));
                                          saveGrab(*d, QStringLiteral("edit_history_empty.png"));
                                      });
        ASSERT_EQ(g.msg.shown().size(), 1u);
        EXPECT_EQ(g.msg.shown()[0].kind, MsgKind::Confirmation);
        EXPECT_TRUE(
            g.msg.shown()[0].text.startsWith(QString::fromUtf8("Vyprázdnit historii úprav? Její 2 úpravy")));
    }
    EXPECT_TRUE(g.w->store().edits().empty());
    // With the history empty there is nothing to take back, so the deletion of run 4 and the
    // walking of run 1 can no longer be undone from the menu.
    EXPECT_FALSE(g.w->undoAction->isEnabled());
    // What the emptied history held stays as it was: run 4 gone, run 1 walked.
    EXPECT_EQ(g.shownRuns(), (std::vector<qint32>{1, 2, 3, 5}));
    EXPECT_EQ(g.sportCell(1), QString::fromUtf8("Chůze"));
}

// Both dialogs close with Escape and through their frame, and change nothing.
TEST(EditHistory, DialogsCloseWithEscapeAndThroughTheFrame)
{
    EditWindow g;
    Workspace &ws = g.w->workspace();
    ASSERT_TRUE(ws.setSport({1}, Sport::Cycling));
    ScriptedMessenger msg;
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "frame");
        // Both dialogs are built anew for each way of closing and are destroyed at the end of the
        // pass, before the window that is their parent.
        SportDialog sport({1}, Sport::Cycling, g.w.get());
        EditHistoryDialog history(
            ws, msg, QLocale(QLocale::Czech), [] {}, g.w.get());
        // The list type is spelled out because the two pointers differ in type, and a plain braced
        // list could not be deduced.
        for (QDialog *d : std::initializer_list<QDialog *>{&sport, &history}) {
            d->show();
            QApplication::processEvents();
            ASSERT_TRUE(d->isVisible());
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
            QApplication::processEvents();
            EXPECT_FALSE(d->isVisible());
            // Closing through the frame reaches reject() by way of QDialog's close event, so both
            // ways end with the same result.
            EXPECT_EQ(d->result(), QDialog::Rejected);
        }
    }
    // The one edit is the one made at the start; closing the dialogs neither added nor undid
    // anything.
    EXPECT_EQ(ws.store().edits().size(), 1u);
}
