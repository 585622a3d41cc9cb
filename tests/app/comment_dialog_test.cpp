// "Vložení komentáře": what the user sees, chooses and saves, and what
// reaches the file.
#include "app/comment_dialog.h"
#include "app/main_window.h"
#include "runs/run_grid_model.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using testsupport::TempDir;

namespace
{

// The id moves the first coordinate by 0.001 and the second stays at 14.0, so points of different
// ids differ in place: id 4 lies at 50.004, 14.0.
TrackPoint point(qint32 id, qint32 run, QDate date, QTime time)
{
    return testsupport::trackPoint(id, run, date, time, 50.0 + id * 0.001, 14.0);
}

// Runs 1 and 2, the second with a comment on two lines.
void fill(const QString &path)
{
    // The store is local and is destroyed on return, before Window builds a MainWindow on the same
    // file.
    TrackStore s(path);
    s.appendPoints(
        {point(1, 1, QDate(2024, 5, 1), QTime(7, 5, 9)), point(2, 1, QDate(2024, 5, 1), QTime(7, 6)),
         point(3, 2, QDate(2024, 5, 3), QTime(18, 30, 15)), point(4, 2, QDate(2024, 5, 3), QTime(18, 31))});
    // The break is stored as CR LF, while the memo gives it back as a single line feed; the tests
    // below compare both forms. The points go in first, since the comment belongs to a run that
    // they create.
    s.setComment(2, QStringLiteral("Řez kopcem\r\nzpět po silnici"));
}

// Picks the list item as a user's click would; `item` is its text before
// the date ("Záznam č. 2").
void choose(CommentDialog &d, const QString &item)
{
    // The dash after the item keeps "Záznam č. 1" from also matching an item such as "Záznam č. 10
    // – ...".
    const int i = d.runBox->findText(item + QStringLiteral(" – "), Qt::MatchStartsWith);
    // A failed ASSERT leaves this helper and not the calling test, which then goes on with the run
    // chosen before.
    ASSERT_GE(i, 0) << item.toStdString();
    d.runBox->setCurrentIndex(i);
    // Setting the index from code does not emit activated(), which Qt keeps for the user's own
    // choice, so it is emitted by hand. It is also sent when the item was already current, so the
    // same run can be chosen again.
    emit d.runBox->activated(i);
}

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QString gridComment(MainWindow &w, qint32 run, int role = Qt::DisplayRole)
{
    // rowOfRun counts from one and model indexes from zero, hence the subtraction. The role
    // selects between the one-line text of the cell and the full comment in its tooltip.
    const int row = w.gridModel().rowOfRun(run) - 1;
    return w.gridModel().data(w.gridModel().index(row, runtext::Komentar), role).toString();
}

// Members are destroyed in reverse order, so the window goes before the messenger and the
// directory it was given; keep w declared after them. The pointer d is borrowed from the window
// and is not deleted here.
struct Window {
    TempDir dir;
    ScriptedMessenger msg;
    std::unique_ptr<MainWindow> w;
    CommentDialog *d = nullptr;

    Window()
    {
        // The file must be filled before the window is built, because the tests expect its two
        // runs to be there from the start.
        fill(dir.file("behy.cds"));
        w = std::make_unique<MainWindow>(windowOptions(dir, msg));
        w->show();
        d = w->commentDialog();
    }
};

} // namespace

TEST(CommentDialog, LooksAsDesigned)
{
    Window win;
    CommentDialog &d = *win.d;
    ASSERT_NE(&d, nullptr);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Vložení komentáře"));
    EXPECT_EQ(d.size(), QSize(280, 319));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());

    // The list and the memo are neither labels nor buttons, so for them the loop below checks just
    // the accessible name, which must equal the caption of the label beside them.
    struct Text {
        QWidget *w;
        const char *text;
    } texts[] = {{d.runCaption, "Volba záznamu:"}, {d.dateCaption, "Datum záznamu:"},
                 {d.dateLabel, "nezvolen"},        {d.startCaption, "Start záznamu:"},
                 {d.startLabel, "nezvolen"},       {d.commentCaption, "Komentář:"},
                 {d.saveButton, "Uložit"},         {d.cancelButton, "Storno"},
                 {d.runBox, "Volba záznamu:"},     {d.memo, "Komentář:"}};
    for (const Text &t : texts) {
        const QString want = QString::fromUtf8(t.text);
        if (auto *l = qobject_cast<QLabel *>(t.w)) {
            EXPECT_EQ(l->text(), want);
        }
        if (auto *b = qobject_cast<QPushButton *>(t.w)) {
            EXPECT_EQ(b->text(), want);
        }
        // What a screen reader says is what the eye reads.
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(t.w);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), want) << t.text;
    }
    // The dialog is shown directly here and not through the menu action, so no run is taken over
    // from the grid and the list starts with no choice.
    EXPECT_EQ(d.runBox->currentIndex(), -1);
    EXPECT_EQ(d.runBox->placeholderText(), QStringLiteral("Vyberte záznam"));
    EXPECT_EQ(d.runBox->currentText(), QString());
    // Each run with its date, by which it is found.
    EXPECT_EQ(items(d.runBox), (QStringList{QStringLiteral("Záznam č. 1 – 01.05.2024"),
                                            QStringLiteral("Záznam č. 2 – 03.05.2024")}));
    EXPECT_EQ(d.memoText(), QString());
    // This hint belongs to the state with no run chosen; once a run without a comment is chosen
    // the hint is a different one, as PlaceholderIsNeverStored checks.
    EXPECT_EQ(d.memo->placeholderText(), QStringLiteral("Zaznam nebyl vložen"));

    // "Uložit" bottom left, "Storno" bottom right, below the memo.
    EXPECT_LT(d.saveButton->x(), d.cancelButton->x());
    EXPECT_GT(d.saveButton->y(), d.memo->geometry().bottom());
    EXPECT_LE(d.cancelButton->geometry().right(), d.width());
    // Tab order: the list, the memo, "Storno", "Uložit".
    const QList<QWidget *> controls{d.runBox, d.memo, d.cancelButton, d.saveButton};
    QList<QWidget *> order{d.runBox};
    // The focus chain is a ring, so the walk ends when it is back at the list. It also passes
    // labels and inner widgets, which the filter leaves out.
    for (QWidget *w = d.runBox->nextInFocusChain(); w != d.runBox; w = w->nextInFocusChain())
        if (controls.contains(w))
            order << w;
    EXPECT_EQ(order, controls);
    // Otherwise Tab would type a tab character into the memo and the user could not leave it by
    // that key.
    EXPECT_TRUE(d.memo->tabChangesFocus());

    saveGrab(d, QStringLiteral("comment_dialog_empty.png"));

    choose(d, QStringLiteral("Záznam č. 2"));
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    EXPECT_EQ(d.dateLabel->text(), cs.toString(QDate(2024, 5, 3), runtext::shortDateFormat(cs)));
    EXPECT_EQ(d.startLabel->text(), QStringLiteral("18:30:15"));
    EXPECT_EQ(d.memoText(), QStringLiteral("Řez kopcem\nzpět po silnici"));
    // Two blocks show that the stored CR LF became one line break and not two, which would have
    // left an empty line between.
    EXPECT_EQ(d.memo->document()->blockCount(), 2);
    saveGrab(d, QStringLiteral("comment_dialog_chosen.png"));
    // The item with its date fits the list's width.
    EXPECT_LE(d.runBox->fontMetrics().horizontalAdvance(d.runBox->currentText()), d.runBox->width() - 20);
    EXPECT_TRUE(win.msg.shown().empty());
}

TEST(CommentDialog, MenuItemShowsTheDialogModally)
{
    Window win;
    bool shown = false;
    // Posted again until the dialog is up: the file's check and the day's
    // backup come first, and the window goes on painting meanwhile.
    std::function<void()> whenShown = [&] {
        // Each zero timer goes through the event loop once, so the work that precedes the dialog
        // gets its turn between two looks.
        if (!win.d->isVisible())
            return QTimer::singleShot(0, whenShown);
        shown = win.d->isModal();
        win.d->cancelButton->click();
    };
    // Queued before the action is triggered, because trigger() returns only after the dialog has
    // closed, and it is the click on "Storno" in the callback that closes it. The lambda and the
    // flag are captured by reference and outlive that call.
    QTimer::singleShot(0, whenShown);
    win.w->commentAction->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(win.d->isVisible());
}

TEST(CommentDialog, OpensOnTheGridsCurrentRun)
{
    Window win;
    MainWindow &w = *win.w;
    CommentDialog &d = *win.d;
    // Values copied while the dialog is open, to be compared after it has closed. A run of -1
    // means that nothing was recorded.
    struct Seen {
        qint32 run = -1;
        QString item, date, start, memo;
    };
    const auto open = [&] {
        Seen seen;
        withDialog<CommentDialog>([&] { w.commentAction->trigger(); },
                                  [&](CommentDialog *shown) {
                                      // A failure here leaves just the callback, so the result
                                      // keeps its run of -1 and the caller's own check fails as
                                      // well.
                                      ASSERT_EQ(shown, &d);
                                      seen = {d.chosenRun(), d.runBox->currentText(), d.dateLabel->text(),
                                              d.startLabel->text(), d.memoText()};
                                  });
        return seen;
    };
    // The current cell is in the date column here and in the comment column further down: the row
    // decides which run is opened, whatever the column.
    w.grid()->setCurrentIndex(w.gridModel().index(w.gridModel().rowOfRun(2) - 1, runtext::Datum));
    Seen s = open();
    EXPECT_EQ(s.run, 2);
    EXPECT_EQ(s.item, QStringLiteral("Záznam č. 2 – 03.05.2024"));
    EXPECT_EQ(s.date, QStringLiteral("03.05.2024"));
    EXPECT_EQ(s.start, QStringLiteral("18:30:15"));
    EXPECT_EQ(s.memo, QStringLiteral("Řez kopcem\nzpět po silnici"));

    w.grid()->setCurrentIndex(w.gridModel().index(w.gridModel().rowOfRun(1) - 1, runtext::Komentar));
    s = open();
    EXPECT_EQ(s.run, 1);
    EXPECT_EQ(s.date, QStringLiteral("01.05.2024"));
    // The hour has no leading zero, but minutes and seconds do: 7, 5 and 9 give 7:05:09.
    EXPECT_EQ(s.start, QStringLiteral("7:05:09"));
    EXPECT_EQ(s.memo, QString());

    // Text typed and not saved stays while the grid's run is the same one.
    d.show();
    d.memo->setPlainText(QStringLiteral("rozepsáno"));
    // "Storno" writes nothing to the file but leaves the text in the memo, where the next opening
    // finds it.
    d.cancelButton->click();
    s = open();
    EXPECT_EQ(s.run, 1);
    EXPECT_EQ(s.memo, QStringLiteral("rozepsáno"));
}

TEST(CommentDialog, ListFollowsTheRunsThatExistAndKeepsTheChoice)
{
    Window win;
    CommentDialog &d = *win.d;
    d.show();
    choose(d, QStringLiteral("Záznam č. 2"));
    d.memo->setPlainText(QStringLiteral("rozepsáno"));
    d.cancelButton->click();
    EXPECT_FALSE(d.isVisible());

    // A download while the program runs: runs 3 and 5 (a gap at 4).
    win.w->workspace().storePoints(
        {point(5, 3, QDate(2024, 6, 1), QTime(6, 0)), point(6, 5, QDate(2024, 6, 2), QTime(6, 0))});
    d.show();
    EXPECT_EQ(items(d.runBox), (QStringList{QStringLiteral("Záznam č. 1 – 01.05.2024"),
                                            QStringLiteral("Záznam č. 2 – 03.05.2024"),
                                            QStringLiteral("Záznam č. 3 – 01.06.2024"),
                                            QStringLiteral("Záznam č. 5 – 02.06.2024")}));
    EXPECT_EQ(d.runBox->currentText(), QStringLiteral("Záznam č. 2 – 03.05.2024"));
    EXPECT_EQ(d.startLabel->text(), QStringLiteral("18:30:15"));
    EXPECT_EQ(d.memoText(), QStringLiteral("rozepsáno"));

    // A run numbered past a gap is the run it names.
    choose(d, QStringLiteral("Záznam č. 5"));
    // Run 5 is the fourth item, at index 3, so a run number worked out from the position would
    // give 4.
    EXPECT_EQ(d.chosenRun(), 5);
    d.memo->setPlainText(QStringLiteral("pátý"));
    d.saveButton->click();
    EXPECT_EQ(win.w->store().run(5)->comment, QStringLiteral("pátý"));
    EXPECT_EQ(win.w->store().run(3)->comment, QString());
    // The draft typed for run 2 was dropped when run 5 was chosen; saving writes just the chosen
    // run.
    EXPECT_EQ(win.w->store().run(2)->comment, QStringLiteral("Řez kopcem\r\nzpět po silnici"));
}

TEST(CommentDialog, UneditedSaveKeepsTheCommentByteForByte)
{
    Window win;
    CommentDialog &d = *win.d;
    // Texts that a plain trip through the editor would change: Qt's plain text has line feeds for
    // CR LF and an ordinary space for a no-break space. The last one also holds a tab and a
    // character made of two UTF-16 units.
    const QString stored[] = {QStringLiteral("Řez kopcem\r\nzpět po silnici"),
                              QStringLiteral("konec řádku\r\n"), QStringLiteral("a\u00A0b\tc \U0001F3C3")};
    for (const QString &s : stored) {
        win.w->workspace().setComment(2, s);
        // Repeated, so that a change which builds up with every save, such as one more line end,
        // would show.
        for (int cycle = 0; cycle < 3; ++cycle) {
            d.show();
            choose(d, QStringLiteral("Záznam č. 2"));
            d.saveButton->click();
            EXPECT_FALSE(d.isVisible());
            EXPECT_EQ(win.w->store().run(2)->comment, s);
            // The comment is also read back through the run's first point, which must agree with
            // the run.
            EXPECT_EQ(win.w->store().points(2)[0].comment, s);
        }
        // Saving again right after reopening, without choosing.
        d.show();
        // The memo still holds the text from the last choice, so this save depends on what the
        // dialog kept and not on a fresh load.
        d.saveButton->click();
        EXPECT_EQ(win.w->store().run(2)->comment, s);
    }
    EXPECT_TRUE(win.msg.shown().empty());
}

TEST(CommentDialog, PlaceholderIsNeverStored)
{
    Window win;
    CommentDialog &d = *win.d;
    d.show();
    choose(d, QStringLiteral("Záznam č. 1"));
    EXPECT_EQ(d.memoText(), QString());
    EXPECT_EQ(d.memo->placeholderText(), QStringLiteral("Komentář nebyl vložen"));
    d.saveButton->click();
    EXPECT_EQ(win.w->store().run(1)->comment, QString());
    // The grid has its own mark for an empty comment; the dashes are display text and the stored
    // comment is empty.
    EXPECT_EQ(gridComment(*win.w, 1), QStringLiteral("-----"));

    // Deleting a comment and saving removes it.
    d.show();
    choose(d, QStringLiteral("Záznam č. 2"));
    d.memo->clear();
    d.saveButton->click();
    EXPECT_EQ(win.w->store().run(2)->comment, QString());
    EXPECT_EQ(gridComment(*win.w, 2), QStringLiteral("-----"));
}

TEST(CommentDialog, SaveWithoutRunStoresNothingAndStaysOpen)
{
    Window win;
    CommentDialog &d = *win.d;
    // Read after the window is up, so whatever opening the file writes is already included and a
    // difference can come only from the save.
    const QByteArray before = testsupport::readFile(win.dir.file("behy.cds"));
    d.show();
    d.memo->setPlainText(QStringLiteral("bez záznamu"));
    d.saveButton->click();
    // An ASSERT, because the lines below read the first message and need it to exist.
    ASSERT_EQ(win.msg.shown().size(), 1u);
    EXPECT_EQ(win.msg.shown()[0].kind, MsgKind::Information);
    EXPECT_EQ(win.msg.shown()[0].text, QStringLiteral("Vyberte záznam."));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.memoText(), QStringLiteral("bez záznamu"));
    EXPECT_EQ(testsupport::readFile(win.dir.file("behy.cds")), before);
    EXPECT_EQ(win.w->store().pointCount(), 4);
}

TEST(CommentDialog, StornoAndCloseStoreNothing)
{
    Window win;
    CommentDialog &d = *win.d;
    // The first pass leaves by the button, the second by closing the window.
    for (int way = 0; way < 2; ++way) {
        d.show();
        choose(d, QStringLiteral("Záznam č. 1"));
        d.memo->setPlainText(QStringLiteral("neuloženo"));
        if (way == 0)
            d.cancelButton->click();
        else
            d.close();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(win.w->store().run(1)->comment, QString());
    }
}

TEST(CommentDialog, SavedCommentIsInTheGridAndTheFileAtOnce)
{
    Window win;
    CommentDialog &d = *win.d;
    d.show();
    choose(d, QStringLiteral("Záznam č. 1"));
    d.memo->setPlainText(QStringLiteral("První řádek\ndruhý řádek\n"));
    d.saveButton->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const QString stored = QStringLiteral("První řádek\r\ndruhý řádek\r\n");
    // Each CR LF becomes one space in the cell, including the one at the end, hence the trailing
    // space. The tooltip keeps the breaks as stored.
    EXPECT_EQ(gridComment(*win.w, 1), QStringLiteral("První řádek druhý řádek "));
    EXPECT_EQ(gridComment(*win.w, 1, Qt::ToolTipRole), stored);
    win.w->grab().save(QDir::current().filePath("main_window_comment.png"));

    // Committed when saved: a copy of the file taken now, read by another
    // process, holds the comment while the window still runs.
    TempDir other;
    // Just the database file is copied, so a comment still waiting in one of SQLite's side files
    // would be missing from the copy.
    ASSERT_TRUE(QFile::copy(win.dir.file("behy.cds"), other.file("behy.cds")));
    // The program runs in the directory of the copy and so reads that file, not the one the window
    // has open.
    const auto r =
        testsupport::runProgram(QStringLiteral(MORVIKA_CLI_PATH), {"runs", "--json"}, other.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonArray runs = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].toObject()[QStringLiteral("comment")].toString(), stored);
}

TEST(CommentDialog, MemoKeepsAtMost256Characters)
{
    Window win;
    CommentDialog &d = *win.d;
    d.show();
    choose(d, QStringLiteral("Záznam č. 1"));
    // A paste that does not fit is cut; Czech letters count one each.
    d.memo->insertPlainText(QString(300, QChar(u'ř')));
    EXPECT_EQ(d.memoText(), QString(256, QChar(u'ř')));

    // Typing in the middle of a full memo changes nothing after the cursor.
    d.memo->setPlainText(QString(250, QChar(u'a')));
    QTextCursor c = d.memo->textCursor();
    c.setPosition(10);
    d.memo->setTextCursor(c);
    d.memo->insertPlainText(QStringLiteral("čččč\nčččč"));
    // 250 + 4 + a line break (two) = 256: the rest of the paste is dropped.
    EXPECT_EQ(d.memoText(), QString(10, QChar(u'a')) + QStringLiteral("čččč\n") + QString(240, QChar(u'a')));
    // 10 + 4 + 1 = 15: a line break is one position in the document although it counts as two
    // towards the limit.
    EXPECT_EQ(d.memo->textCursor().position(), 15);

    // A character outside the basic plane is never halved.
    d.memo->setPlainText(QString(255, QChar(u'a')));
    d.memo->moveCursor(QTextCursor::End);
    // The limit counts whole characters and not UTF-16 units: 255 + 1 = 256 lets the first one in,
    // although it takes two units, and the second is dropped.
    d.memo->insertPlainText(QStringLiteral("\U0001F3C3\U0001F3C3"));
    EXPECT_EQ(d.memoText(), QString(255, QChar(u'a')) + QStringLiteral("\U0001F3C3"));

    // Keys typed at the end of a nearly full memo: a line break takes two.
    const auto type = [&](int key, const QString &text) {
        // Sent straight to the memo and handled before sendEvent returns, so the text can be
        // checked on the next line and the memo needs no keyboard focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(d.memo, &press);
    };
    d.memo->setPlainText(QString(255, QChar(u'a')));
    d.memo->moveCursor(QTextCursor::End);
    // 255 + 2 = 257 is over the limit, so the break is refused as a whole.
    type(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(d.memoText(), QString(255, QChar(u'a')));
    type(Qt::Key_Z, QStringLiteral("ž"));
    // The first letter filled the last free place, so this one is dropped.
    type(Qt::Key_Z, QStringLiteral("ž"));
    EXPECT_EQ(d.memoText(), QString(255, QChar(u'a')) + QStringLiteral("ž"));
    // Deleting must still work in a full memo. Two steps back remove the letter and one "a",
    // leaving 254, and now the break fits: 254 + 2 = 256.
    type(Qt::Key_Backspace, QString());
    type(Qt::Key_Backspace, QString());
    type(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(d.memoText(), QString(254, QChar(u'a')) + QStringLiteral("\n"));

    d.memo->setPlainText(QString(255, QChar(u'a')) + QStringLiteral("\U0001F3C3"));
    // A memo filled to the limit reaches the store whole, including the last character of two
    // units.
    d.saveButton->click();
    EXPECT_EQ(win.w->store().run(1)->comment, QString(255, QChar(u'a')) + QStringLiteral("\U0001F3C3"));
}

TEST(CommentDialog, FailedSaveSaysWhyAndKeepsTheText)
{
    Window win;
    CommentDialog &d = *win.d;
    d.show();
    choose(d, QStringLiteral("Záznam č. 1"));
    d.memo->setPlainText(QStringLiteral("čeká na zápis"));

    // Another writer holds the file: the save cannot be committed.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(win.dir.file("behy.cds").toUtf8().constData(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for its first write, and
    // the save below would go through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    d.saveButton->click();
    ASSERT_EQ(win.msg.shown().size(), 1u);
    EXPECT_EQ(win.msg.shown()[0].kind, MsgKind::Error);
    EXPECT_TRUE(win.msg.shown()[0].text.contains(QStringLiteral("behy.cds")))
        << win.msg.shown()[0].text.toStdString();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.memoText(), QStringLiteral("čeká na zápis"));
    // The grid still shows the mark for an empty comment, so it does not run ahead of a save that
    // failed.
    EXPECT_EQ(gridComment(*win.w, 1), QStringLiteral("-----"));
    // Ending the transaction releases the lock; the second click then saves the text that stayed
    // in the memo, with nothing typed again.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    d.saveButton->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(win.w->store().run(1)->comment, QStringLiteral("čeká na zápis"));
    EXPECT_EQ(gridComment(*win.w, 1), QStringLiteral("čeká na zápis"));
}
