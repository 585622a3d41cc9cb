// The main window's menus reached from the keyboard, the port in the status
// bar, the hint of an empty file and "O programu".
#include "app/comment_dialog.h"
#include "app/main_window.h"
#include "app/port_settings_dialog.h"
#include "app/run_details_dialog.h"
#include "app/training_overview_dialog.h"
#include "app/zone_sets_dialog.h"
#include "base/ini_file.h"
#include "base/version.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

// The character after the one "&" of a caption (a doubled "&&" is a
// literal ampersand), or a null character when there is none or several.
QChar mnemonicOf(const QString &text)
{
    // Starts as the null character, which is also what a caption without a mnemonic yields.
    QChar found;
    int count = 0;
    // Stops one short of the end so that text[i + 1] exists; a lone "&" at the very end is
    // therefore not counted, and an empty caption gives no rounds.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        // Steps over both characters of the pair. In "A&&B&C" the pair at 1 and 2 is passed, the
        // "&" at 4 is counted, and the result is "c".
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Lower case, so that "&Graf" and "&graf" count as the same key when the callers look for
        // duplicates.
        found = text[i + 1].toLower();
        ++count;
    }
    return count == 1 ? found : QChar();
}

// Works on its own copy, so the caller's text stays as it was. Both characters of a doubled "&&"
// go too, so it suits only captions without a literal ampersand.
QString withoutAmpersand(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// What a screen reader hears for the menu's items, in their order.
QStringList accessibleItemNames(QMenu *menu)
{
    QStringList names;
    // Without an interface the list stays empty, and the caller's comparison with the visible
    // captions then fails. The interface belongs to Qt's accessibility layer and is not deleted
    // here.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(menu);
    if (!a)
        return names;
    // Separators are left out because the caller skips them too; the two lists are compared item
    // by item, order included.
    for (int i = 0; i < a->childCount(); ++i)
        if (QAccessibleInterface *c = a->child(i); c && c->role() != QAccessible::Separator)
            names << c->text(QAccessible::Name);
    return names;
}

// Writes a file with a single run of two points ten minutes apart. The store is closed on return,
// so call this before the window is built on the same path.
void oneRun(const QString &path)
{
    TrackStore s(path);
    s.appendPoints({testsupport::trackPoint(1, 1, QDate(2024, 5, 1), QTime(7, 0), 50.0, 14.0),
                    testsupport::trackPoint(2, 1, QDate(2024, 5, 1), QTime(7, 10), 50.01, 14.0)});
}

} // namespace

TEST(MainWindowMenus, EveryItemHasOneMnemonicUniqueInItsMenuAndKeepsItsTextAsItsName)
{
    TempDir dir;
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();

    const QList<QAction *> bar = w.menuBar()->actions();
    // Fatal, because last() on an empty list is not allowed and the checks after it assume the
    // whole bar.
    ASSERT_EQ(bar.size(), 6);
    EXPECT_EQ(bar.last()->menu(), w.helpMenu);
    EXPECT_EQ(withoutAmpersand(w.helpMenu->title()), QStringLiteral("Nápověda"));
    QSet<QChar> titles;
    int items = 0;
    for (QAction *m : bar) {
        const QString title = m->text();
        SCOPED_TRACE(title.toStdString());
        const QChar key = mnemonicOf(title);
        // Fatal, as a null key put into the set would make the next faulty title look like a
        // duplicate.
        ASSERT_FALSE(key.isNull()) << "no single mnemonic";
        EXPECT_FALSE(titles.contains(key)) << "the menu bar has its key twice";
        titles.insert(key);

        // Fresh for each menu: a key may be used again in another menu, while the titles share one
        // set because they are all reachable from the bar.
        QSet<QChar> keys;
        QStringList visible;
        for (QAction *a : m->menu()->actions()) {
            if (a->isSeparator())
                continue;
            SCOPED_TRACE(a->text().toStdString());
            const QChar k = mnemonicOf(a->text());
            ASSERT_FALSE(k.isNull()) << "no single mnemonic";
            EXPECT_FALSE(keys.contains(k)) << "the key is used twice in the menu";
            keys.insert(k);
            visible << withoutAmpersand(a->text());
            ++items;
        }
        // The name read aloud must be the caption without its mnemonic mark, in the order shown.
        EXPECT_EQ(accessibleItemNames(m->menu()), visible);
    }
    // The total over all six menus, separators not counted. Adding or removing an item means
    // changing this number.
    EXPECT_EQ(items, 23);
}

TEST(MainWindowMenus, FrequentItemsHaveTheirShortcuts)
{
    TempDir dir;
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    // An empty key list is a check as well: that action must have no shortcut. Return and Enter
    // are listed separately because Qt has different codes for the main key and the one on the
    // keypad.
    const struct {
        QAction *action;
        const char *caption;
        QList<QKeySequence> keys;
    } cases[] = {
        {w.importAction, "Importovat ze souborů…", {QKeySequence(Qt::CTRL | Qt::Key_I)}},
        {w.chartAction, "Graf", {QKeySequence(Qt::CTRL | Qt::Key_G)}},
        {w.mapAction, "Mapa", {QKeySequence(Qt::CTRL | Qt::Key_M)}},
        {w.detailsAction, "Detail záznamu", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}},
        {w.overviewAction, "Přehled tréninku", {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {w.quitAction, "Konec", {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {w.undoAction, "Zpět", {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {w.commentAction, "Vložit komentář", {}},
        {w.aboutAction, "O programu", {}},
    };
    // Shared by all the cases, so a shortcut given to two of the listed actions is caught even
    // where each matches its own row.
    QSet<QKeySequence> all;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(withoutAmpersand(c.action->text()), QString::fromUtf8(c.caption));
        // Compares whole lists, so an extra shortcut or a different order fails too.
        EXPECT_EQ(c.action->shortcuts(), c.keys);
        for (const QKeySequence &k : c.keys) {
            EXPECT_FALSE(all.contains(k));
            all.insert(k);
        }
    }
}

TEST(MainWindowMenus, ReturnInTheGridOpensTheCurrentRunsDetails)
{
    TempDir dir;
    // Written before the window exists, so the run is in the grid from the start.
    oneRun(dir.file("behy.cds"));
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    w.activateWindow();
    // Key presses and shortcuts depend on the active window, so without this wait the result would
    // depend on the window system's timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.grid()->setFocus();
    w.grid()->setCurrentIndex(w.gridModel().index(0, 2));
    // The details window does not exist until it is first asked for, which proves that the key
    // press below is what opens it.
    EXPECT_EQ(w.detailsWindow(), nullptr);
    QTest::keyClick(w.grid(), Qt::Key_Return);
    ASSERT_NE(w.detailsWindow(), nullptr);
    EXPECT_TRUE(w.detailsWindow()->isVisible());
    w.detailsWindow()->close();
}

TEST(MainWindowStatusBar, ShowsTheDevicePathWhenOneIsSetElseThePortNumber)
{
    // The number in the file counts from zero: COM=2 is shown as "COM: 3". A device path takes the
    // place of the number even when both are set, and without a file the panel shows 10.
    const struct {
        const char *why;
        QByteArray ini; // empty: no file
        const char *panel;
    } cases[] = {
        {"no settings file", "", "COM: 10"},
        {"a port number alone", "[PORT]\nCOM=2\n", "COM: 3"},
        {"a device path", "[PORT]\nCOM=2\nDEVICE=/dev/ttyUSB0\n", "/dev/ttyUSB0"},
        {"a long path", "[PORT]\nDEVICE=/dev/serial/by-id/usb-Logger_GPS-if00-port0\n",
         "/dev/serial/by-id/usb-Logger_GPS-if00-port0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // A new directory for each case, so that no settings file carries over to the next.
        TempDir dir;
        // An empty text means that no file is written, which is not the same case as a file with
        // nothing in it.
        if (!c.ini.isEmpty())
            writeFile(dir.file("setting.ini"), c.ini);
        ScriptedMessenger msg;
        MainWindow w(windowOptions(dir, msg));
        w.show();
        EXPECT_EQ(w.statusText(0), QString::fromUtf8(c.panel));
        // Shown whole, not cut.
        auto *panel = w.findChild<QLabel *>(QStringLiteral("Panel0"));
        ASSERT_NE(panel, nullptr);
        // The text's width in the panel's own font must fit inside its contents. The window has
        // been shown by then, so the layout has given the panel its size.
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()));
    }
}

TEST(MainWindowStatusBar, FollowsOkOfTheSettingsAndNotStorno)
{
    TempDir dir;
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    ASSERT_EQ(w.statusText(0), QStringLiteral("COM: 10"));
    PortSettingsDialog *d = w.settingsDialog();
    // Shown without a modal loop, so the test can fill in the field and click the buttons
    // directly.
    d->show();
    d->DeviceEdit->setText(QStringLiteral("/dev/ttyACM0"));
    d->cancelButton->click();
    EXPECT_EQ(w.statusText(0), QStringLiteral("COM: 10"));
    // Storno must leave the disk alone as well as the panel: no settings file may appear.
    EXPECT_FALSE(QFileInfo::exists(dir.file("setting.ini")));

    d->show();
    // Typed again, so the second half does not rely on what the cancelled edit left in the field.
    d->DeviceEdit->setText(QStringLiteral("/dev/ttyACM0"));
    d->okButton->click();
    EXPECT_EQ(w.statusText(0), QStringLiteral("/dev/ttyACM0"));
    saveGrab(w, QStringLiteral("main_window_device_path.png"));
}

TEST(MainWindowEmptyFile, SaysHowRunsGetInWhereTheRunsWouldBe)
{
    TempDir dir;
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    const QString hint = w.emptyHintText();
    EXPECT_TRUE(hint.contains(QStringLiteral("Importovat ze souborů…"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("Spárovat zařízení"))) << hint.toStdString();
    auto *label = w.findChild<QLabel *>(QStringLiteral("NoRunsHint"));
    ASSERT_NE(label, nullptr);
    // One line at the window's size, over the grid's empty row.
    EXPECT_TRUE(label->isVisible());
    // The text measured in the label's font has to fit its width, or the hint would be cut at the
    // window's opening size.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(hint), label->contentsRect().width());
    // As a child of the viewport the label lies over the rows, not over the headers, and it must
    // cover at least the height of the first row.
    EXPECT_EQ(label->parentWidget(), w.grid()->viewport());
    EXPECT_GE(label->height(), w.grid()->rowHeight(0));
    saveGrab(w, QStringLiteral("main_window_empty_hint.png"));

    // Runs arriving take its place.
    w.workspace().storePoints({testsupport::trackPoint(1, 1, QDate(2024, 5, 1), QTime(7, 0), 50.0, 14.0),
                               testsupport::trackPoint(2, 1, QDate(2024, 5, 1), QTime(7, 10), 50.01, 14.0)});
    // Counts runs rather than rows: the empty file already had one row, so the row count would be
    // 1 before and after.
    ASSERT_EQ(w.gridModel().runs().size(), 1u);
    EXPECT_EQ(w.emptyHintText(), QString());
    EXPECT_FALSE(label->isVisible());
}

TEST(MainWindowEmptyFile, AFileWithRunsShowsNoHint)
{
    TempDir dir;
    oneRun(dir.file("behy.cds"));
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    EXPECT_EQ(w.emptyHintText(), QString());
    // Listed by number with no arrow, which would cut the number's header;
    // the arrow comes with the first click on a header.
    QHeaderView *header = w.grid()->horizontalHeader();
    EXPECT_FALSE(header->isSortIndicatorShown());
    // Stands in for a user's click on the date header; setting the indicator has to make it
    // visible too.
    header->setSortIndicator(runtext::Datum, Qt::DescendingOrder);
    EXPECT_TRUE(header->isSortIndicatorShown());
}

TEST(MainWindowAbout, NamesTheProgramItsVersionLicenceAndTheDataFile)
{
    TempDir dir;
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    QString text, title;
    // The box is modal and keeps the trigger from returning, so it is examined by the second
    // function while it is open. The texts are copied out because the box may not outlive the
    // call.
    withDialog<QMessageBox>([&] { w.aboutAction->trigger(); },
                            [&](QMessageBox *box) {
                                // This leaves only the inner function; without a box the title and
                                // text stay empty and the checks below fail.
                                ASSERT_NE(box, nullptr);
                                title = box->windowTitle();
                                text = box->text();
                                saveGrab(*box, QStringLiteral("about_box.png"));
                            });
    EXPECT_EQ(title, QStringLiteral("O programu"));
    EXPECT_TRUE(text.contains(QStringLiteral("Morvika"))) << text.toStdString();
    EXPECT_TRUE(text.contains(morvikaVersion())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Licence"))) << text.toStdString();
    // The path is looked for in its escaped form because the box's text is HTML; a "&" in a
    // directory name would appear there as "&amp;".
    EXPECT_TRUE(text.contains(QFileInfo(dir.file("behy.cds")).absoluteFilePath().toHtmlEscaped()))
        << text.toStdString();
    // The box is opened directly, without going through the window's messenger.
    EXPECT_TRUE(msg.shown().empty());
}

namespace
{

// Every text a user reads in the widget and its children: labels, buttons,
// menu items, list items, table headers and cells, placeholders.
QStringList visibleTexts(QWidget &w)
{
    // The search goes through all descendants whether or not they are visible, so texts of hidden
    // widgets and of dialogs owned by the window are collected too.
    QStringList out;
    for (QLabel *l : w.findChildren<QLabel *>())
        out << l->text();
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>())
        out << b->text() << b->toolTip();
    for (QAction *a : w.findChildren<QAction *>())
        out << a->text() << a->toolTip();
    for (QComboBox *c : w.findChildren<QComboBox *>()) {
        out << c->placeholderText();
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
    }
    for (QLineEdit *e : w.findChildren<QLineEdit *>())
        out << e->placeholderText();
    for (QPlainTextEdit *e : w.findChildren<QPlainTextEdit *>())
        out << e->placeholderText();
    // Cells are read from the model in their display role, so rows scrolled out of view are
    // included.
    for (QTableView *t : w.findChildren<QTableView *>()) {
        QAbstractItemModel *m = t->model();
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                out << m->data(m->index(r, c)).toString();
    }
    out << w.windowTitle();
    return out;
}

} // namespace

TEST(CzechWindows, NoEnglishWordInTheWindowsAndDialogs)
{
    TempDir dir;
    // One run gives the grid real cells to read; an empty file would leave most of the formatted
    // values out of the check.
    oneRun(dir.file("behy.cds"));
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    // Whole words in exactly this case: "Zoom" is caught, while "Zoomovat" or "zoom" is not. A new
    // English caption is found only if its word is in this list.
    static const QRegularExpression english(
        QStringLiteral("\\b(N/A|Cancel|Save|Close|Apply|Yes|No|Open|Help|About|File|Edit|Undo|Delete|"
                       "Settings|Week|Month|Year|Distance|Time|Speed|Heart|Start time|Comment|Run|Runs|"
                       "Contributors|Zoom|none|unknown)\\b"));
    // Goes through every text without stopping at the first hit, so one run of the test names all
    // the offending texts of a window.
    const auto check = [&](QWidget &window) {
        for (const QString &text : visibleTexts(window)) {
            const auto m = english.match(text);
            EXPECT_FALSE(m.hasMatch()) << window.objectName().toStdString() << ": " << text.toStdString();
        }
    };
    check(w);
    w.commentDialog()->show();
    check(*w.commentDialog());
    w.commentDialog()->hide();
    w.settingsDialog()->show();
    check(*w.settingsDialog());
    w.settingsDialog()->hide();
    // Given the Czech locale explicitly, so its texts do not depend on the settings of the
    // machine. It is declared after w and so destroyed first, before its parent could delete it.
    ZoneSetsDialog zones(w.workspace(), QLocale(QLocale::Czech, QLocale::CzechRepublic), msg, &w);
    check(zones);
    w.overviewAction->trigger();
    // The overview exists only after its action has run, and the null check must come before it is
    // dereferenced.
    ASSERT_NE(w.overviewWindow(), nullptr);
    check(*w.overviewWindow());
    w.overviewWindow()->close();
}
