// "Nastavení" → "Tepové zóny…", the set being typed, and the zone rows of
// the run details.
#include "app/main_window.h"
#include "app/message_box_messenger.h"
#include "app/run_details_dialog.h"
#include "app/zone_dialog_texts.h"
#include "app/zone_sets_dialog.h"
#include "run_fixtures.h"
#include "runs/run_summary_text.h"
#include "runs/zones.h"
#include "runs/zones_texts.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"
#include "workspace/workspace.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;

namespace
{

// Types zone sets into the edit dialog and checks the zones it shows, the messages it gives and
// what reaches the track file. The list dialog opens the edit dialog through its `edit` function,
// which the tests replace: theirs fills in the fields, presses the save button and returns whether
// the dialog was accepted, so nothing waits for a user. Questions go to a ScriptedMessenger, which
// records them and hands out answers queued beforehand. The last tests check the zone rows of the
// run details, closing without saving, and the real message box.
const QLocale kCzech(QLocale::Czech, QLocale::CzechRepublic);

// What a runner types into the set dialog.
struct Typed {
    // The cases fill this with brace lists by position, so the order of the fields matters. Max
    // and rest have defaults that form a valid pair, and a case may leave them out.
    QDate from;
    ZoneMethod method;
    int max = 190;
    int rest = 60;
    // Read only for the custom method. Six bounds make five zones: zone k runs from bound k to one
    // below bound k + 1, and the last bound belongs to zone 5.
    std::array<int, 6> bounds{};
};

// Enters the values one by one, as a user would. The method comes before the bounds because the
// bound boxes are disabled, and hold computed values, until the method is Custom.
void type(ZoneSetEditDialog &d, const Typed &t)
{
    d.dateEdit()->setDate(t.from);
    d.methodBox()->setCurrentIndex(d.methodBox()->findData(int(t.method)));
    // A spin box clamps what it is given to its own range. The boxes therefore have to take values
    // such as 251 or 29, or the refusals tested below would never see them.
    d.maxBox()->setValue(t.max);
    d.restBox()->setValue(t.rest);
    if (t.method == ZoneMethod::Custom)
        for (int i = 0; i < 6; ++i)
            d.boundBox(i)->setValue(t.bounds[size_t(i)]);
}

// Every label, button and table cell of a window shows its whole text.
void expectTextsWhole(QWidget &w)
{
    // Hidden labels are passed over because a layout need not have given them a size, and wrapped
    // ones because their text is wider than one line by design.
    for (QLabel *l : w.findChildren<QLabel *>()) {
        if (!l->isVisible() || l->wordWrap())
            continue;
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << qPrintable(l->text());
    }
    for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
        if (b->text().isEmpty() || !b->isVisible())
            continue;
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << qPrintable(b->text());
    }
    for (QTableWidget *t : w.findChildren<QTableWidget *>()) {
        const QFontMetrics fm(t->font());
        for (int c = 0; c < t->columnCount(); ++c) {
            // Header and cells are measured with their own fonts, plus a few pixels for the
            // margins. Each header section and each cell must have an item, since its text is read
            // without a check.
            EXPECT_GE(t->columnWidth(c), QFontMetrics(t->horizontalHeader()->font())
                                                 .horizontalAdvance(t->horizontalHeaderItem(c)->text()) +
                                             8);
            for (int r = 0; r < t->rowCount(); ++r)
                EXPECT_GE(t->columnWidth(c), fm.horizontalAdvance(t->item(r, c)->text()) + 6)
                    << r << "," << c;
        }
        // The columns together must fit the viewport, or a horizontal scroll bar would hide some
        // of them; one pixel is left for rounding.
        EXPECT_LE(t->horizontalHeader()->length(), t->viewport()->width() + 1);
    }
    // Each entry is measured, not just the chosen one, with 20 pixels left for the arrow and the
    // frame.
    for (QComboBox *c : w.findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i)
            EXPECT_GE(c->width(), c->fontMetrics().horizontalAdvance(c->itemText(i)) + 20)
                << qPrintable(c->itemText(i));
}

} // namespace

// Walks one dialog through all three methods without saving; the zone labels must follow each
// change at once.
TEST(ZoneSetEditDialog, ZonesFollowWhatIsTyped)
{
    ScriptedMessenger msg;
    ZoneSetEditDialog d(ZoneSet{}, kCzech, msg);
    d.show();
    type(d, {QDate(2024, 5, 1), ZoneMethod::HrReserve, 190, 50});
    // Karvonen with maximum 190 and rest 50 has a reserve of 140. Half of it plus 50 is 120, and
    // each further tenth adds 14: 134, 148, 162, 176, 190. Each zone ends one beat below the next
    // bound, except the last, which includes the maximum.
    const char *expected[] = {"120–133 tepů/min", "134–147 tepů/min", "148–161 tepů/min", "162–175 tepů/min",
                              "176–190 tepů/min"};
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(d.zoneLabel(k)->text(), QString::fromUtf8(expected[k - 1])) << k;
    EXPECT_TRUE(d.maxBox()->isEnabled());
    EXPECT_TRUE(d.restBox()->isEnabled());
    EXPECT_FALSE(d.boundBox(0)->isEnabled());
    EXPECT_EQ(d.boundBox(0)->value(), 120) << "the computed bounds stand in the boxes";
    expectTextsWhole(d);
    saveGrab(d, QStringLiteral("zone_set_edit_karvonen.png"));

    // Both rates and the sex stay with every method: they make the load.
    d.maxBox()->setValue(180);
    // The percentages now apply to the maximum itself: 50 % of 180 is 90 and 60 % is 108, so zone
    // 1 is 90–107. The resting rate no longer counts for the zones but is still kept in the set.
    d.methodBox()->setCurrentIndex(d.methodBox()->findData(int(ZoneMethod::HrMax)));
    EXPECT_TRUE(d.restBox()->isEnabled());
    EXPECT_EQ(d.zoneLabel(1)->text(), QStringLiteral("90–107 tepů/min"));
    d.sexBox()->setCurrentIndex(d.sexBox()->findText(QStringLiteral("žena")));
    EXPECT_EQ(d.set().restBpm, 50);
    EXPECT_EQ(d.set().sex, Sex::Female);

    // Custom bounds start from the ones shown; a bound that does not rise
    // shows no zones.
    d.methodBox()->setCurrentIndex(d.methodBox()->findData(int(ZoneMethod::Custom)));
    EXPECT_TRUE(d.maxBox()->isEnabled());
    EXPECT_EQ(d.set().maxBpm, 180);
    EXPECT_TRUE(d.boundBox(5)->isEnabled());
    // The bounds carried over are 90, 108, 126, 144, 162 and 180, so zone 5 still reads as it did
    // under the previous method.
    EXPECT_EQ(d.zoneLabel(5)->text(), QStringLiteral("162–180 tepů/min"));
    // The third bound is now below the second, 100 against 108. Zone 1 shows a dash although its
    // own two bounds still rise, because one wrong bound spoils the whole set.
    d.boundBox(2)->setValue(100);
    EXPECT_EQ(d.zoneLabel(1)->text(), QStringLiteral("–"));
    EXPECT_TRUE(msg.shown().empty());
}

// Each case goes through the list's add button with a fresh list dialog and messenger, while all
// share one workspace. A set stored by mistake would therefore show up in the checks at the end.
TEST(ZoneSetEditDialog, BadValuesAreRefusedAndNothingIsStored)
{
    TempDir dir;
    Workspace workspace(dir.file("behy.cds"), Workspace::Access::Write);
    const TrackStore &store = workspace.store();
    // Kept to compare the file byte by byte at the end: a refused set must not cause even a write
    // that changes no set.
    const QByteArray before = readFile(store.path());
    // The allowed range is 30 to 250, and it holds for computed bounds too: a maximum of 30 is
    // allowed in itself, but half of it is 15, and that is what the message names. A resting rate
    // equal to the maximum is refused like a higher one.
    const struct {
        const char *name;
        Typed typed;
        QString message;
    } cases[] = {
        {"MaxAboveRange",
         {QDate(2024, 5, 1), ZoneMethod::HrMax, 251},
         zonetext::rateOutOfRange(251, 30, 250)},
        {"MaxBelowRange", {QDate(2024, 5, 1), ZoneMethod::HrMax, 29}, zonetext::rateOutOfRange(29, 30, 250)},
        {"MaxGivesBoundsBelowRange",
         {QDate(2024, 5, 1), ZoneMethod::HrMax, 30},
         zonetext::boundOutOfRange(15, 30, 250)},
        {"RestNotBelowMax",
         {QDate(2024, 5, 1), ZoneMethod::HrReserve, 170, 170},
         zonetext::restNotBelowMax()},
        {"RestOutOfRange",
         {QDate(2024, 5, 1), ZoneMethod::HrReserve, 170, 20},
         zonetext::rateOutOfRange(20, 30, 250)},
        {"CustomNotRising",
         {QDate(2024, 5, 1), ZoneMethod::Custom, 0, 0, {100, 120, 110, 130, 140, 150}},
         zonetext::boundsNotRising()},
        {"CustomOutOfRange",
         {QDate(2024, 5, 1), ZoneMethod::Custom, 0, 0, {100, 120, 130, 140, 150, 300}},
         zonetext::rateOutOfRange(300, 30, 250)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessenger msg;
        ZoneSetsDialog list(workspace, kCzech, msg);
        // Shows that the add button really reached the edit function; the checks inside it would
        // otherwise be skipped without a sign.
        bool typed = false;
        list.edit = [&](ZoneSetEditDialog &d) {
            type(d, c.typed);
            // Saving is where the values are checked. On a refusal the dialog reports the error
            // and does not accept, so the function returns false and the list stores nothing.
            d.saveButton()->click();
            typed = true;
            // Refused: the dialog stays open; the runner then gives up.
            EXPECT_NE(d.result(), QDialog::Accepted);
            return d.result() == QDialog::Accepted;
        };
        list.addButton()->click();
        ASSERT_TRUE(typed);
        ASSERT_EQ(msg.shown().size(), 1u);
        EXPECT_EQ(msg.shown()[0].kind, MsgKind::Error);
        EXPECT_EQ(msg.shown()[0].text, c.message);
        EXPECT_EQ(list.table()->rowCount(), 0);
    }
    EXPECT_TRUE(store.zoneSets().empty());
    EXPECT_EQ(readFile(store.path()), before);
}

// One list dialog lives through the whole sequence, and each step builds on the sets left by the
// one before. The number of recorded questions at the end depends on all the steps too.
TEST(ZoneSetsDialog, AddChangeAndRemoveSets)
{
    TempDir dir;
    Workspace workspace(dir.file("behy.cds"), Workspace::Access::Write);
    const TrackStore &store = workspace.store();
    ScriptedMessenger msg;
    ZoneSetsDialog list(workspace, kCzech, msg);
    list.show();
    EXPECT_FALSE(list.changeButton()->isEnabled());
    saveGrab(list, QStringLiteral("zone_sets_empty.png"));

    // The edit function holds this by reference, so it has to be filled before each click on add
    // or change.
    Typed next;
    list.edit = [&](ZoneSetEditDialog &d) {
        type(d, next);
        d.saveButton()->click();
        return d.result() == QDialog::Accepted;
    };
    // Added as 2024, 2023, 2025; the table must list them by date, so the set from 2023 is
    // expected in row 0.
    next = {QDate(2024, 5, 1), ZoneMethod::HrReserve, 190, 50};
    list.addButton()->click();
    next = {QDate(2023, 1, 1), ZoneMethod::HrMax, 180};
    list.addButton()->click();
    next = {QDate(2025, 3, 1), ZoneMethod::Custom, 190, 60, {100, 110, 120, 130, 140, 150}};
    list.addButton()->click();
    ASSERT_EQ(store.zoneSets().size(), 3u);

    QTableWidget *t = list.table();
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->horizontalHeaderItem(0)->text(), QStringLiteral("Platí od"));
    const QString jan2023 = kCzech.toString(QDate(2023, 1, 1), runtext::shortDateFormat(kCzech));
    EXPECT_EQ(t->item(0, 0)->text(), jan2023);
    EXPECT_EQ(t->item(0, 1)->text(), QStringLiteral("% maximální tepové frekvence"));
    EXPECT_EQ(t->item(1, 1)->text(), QStringLiteral("% tepové rezervy (Karvonen)"));
    EXPECT_EQ(t->item(2, 1)->text(), QStringLiteral("Vlastní hranice"));
    // Columns 2 to 6 hold the five zones, after the date and the method. Row 1 is the Karvonen set
    // with 190 and 50, whose zone 1 is 120–133.
    EXPECT_EQ(t->item(1, 2)->text(), QStringLiteral("120–133"));
    EXPECT_EQ(t->item(1, 6)->text(), QStringLiteral("176–190"));
    expectTextsWhole(list);
    saveGrab(list, QStringLiteral("zone_sets_three.png"));

    // Changing the date of a set moves it; the old date is gone.
    t->selectRow(1);
    EXPECT_TRUE(list.changeButton()->isEnabled());
    next = {QDate(2024, 6, 1), ZoneMethod::HrReserve, 185, 55};
    list.changeButton()->click();
    std::vector<ZoneSet> sets = store.zoneSets();
    // Still three sets: the one from 1 May was replaced by the one from 1 June, not joined by it.
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[1].validFrom, QDate(2024, 6, 1));
    EXPECT_EQ(sets[1].maxBpm, 185);

    // Adding on the date of another set asks first, with buttons that say
    // what they do. "Zpět" opens the set again as it was typed; cancelling
    // it then keeps the old set.
    next = {QDate(2023, 1, 1), ZoneMethod::HrMax, 200};
    // A copy of the function, put back once the "Zpět" case is done; it still refers to the same
    // `next`.
    const auto typeAndSave = list.edit;
    int opened = 0;
    QDate dateAgain;
    int maxAgain = 0;
    // The first opening types and saves; the second, after "Zpět", only reads what the fields hold
    // and gives up. A count of 2 proves that the dialog was opened again.
    list.edit = [&](ZoneSetEditDialog &d) {
        if (++opened == 1)
            return typeAndSave(d);
        dateAgain = d.dateEdit()->date();
        maxAgain = d.maxBox()->value();
        return false;
    };
    // No answer is queued here, and the messenger then behaves as if the user had declined.
    list.addButton()->click();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(dateAgain, QDate(2023, 1, 1));
    EXPECT_EQ(maxAgain, 200);
    ASSERT_FALSE(msg.shown().empty());
    EXPECT_EQ(msg.shown().back().buttonTexts,
              (QStringList{QStringLiteral("Nahradit"), QStringLiteral("Zpět")}));
    EXPECT_EQ(store.zoneSets()[0].maxBpm, 180);
    list.edit = typeAndSave;
    // Has to be queued before the click, because the question is asked while the click is being
    // handled.
    msg.pushAnswer(MsgAnswer::Ok);
    list.addButton()->click();
    EXPECT_EQ(store.zoneSets()[0].maxBpm, 200);

    // Removing asks; Cancel keeps the set, OK removes it.
    t->selectRow(0);
    list.removeButton()->click();
    EXPECT_EQ(store.zoneSets().size(), 3u);
    t->selectRow(0);
    msg.pushAnswer(MsgAnswer::Ok);
    list.removeButton()->click();
    sets = store.zoneSets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].validFrom, QDate(2024, 6, 1));
    const QStringList texts = msg.texts();
    // Two questions about replacing and two about removing, each pair first declined and then
    // confirmed. That is why the text about removing is looked up at index 2.
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0],
              QStringLiteral("Sada tepových zón platná od %1 už existuje. Nahradit ji?").arg(jan2023));
    EXPECT_EQ(texts[2], QStringLiteral("Odebrat sadu tepových zón platnou od %1?").arg(jan2023));
}

// Looks at the date the edit dialog offers when it opens, and leaves the fields as they are.
TEST(ZoneSetsDialog, TheFirstSetStartsOnTheDayOfTheFirstRunAndALaterOneToday)
{
    TempDir dir;
    Workspace workspace(dir.file("behy.cds"), Workspace::Access::Write);
    // The run with the higher number is the older one, so taking the date of run 1 would give a
    // wrong start.
    workspace.storePoints({testsupport::trackPoint(1, 1, QDate(2023, 4, 9), QTime(7, 0), 50.0, 14.0),
                           testsupport::trackPoint(2, 2, QDate(2022, 11, 3), QTime(7, 0), 50.0, 14.0)});
    ScriptedMessenger msg;
    ZoneSetsDialog list(workspace, kCzech, msg);
    QDate offered;
    list.edit = [&](ZoneSetEditDialog &d) {
        offered = d.dateEdit()->date();
        // Saved just as offered, so that a set exists and the next click on add is no longer about
        // the first one.
        d.saveButton()->click();
        return d.result() == QDialog::Accepted;
    };
    list.addButton()->click();
    // The earliest run, whatever its number.
    EXPECT_EQ(offered, QDate(2022, 11, 3));
    ASSERT_EQ(workspace.store().zoneSets().size(), 1u);
    list.addButton()->click();
    EXPECT_EQ(offered, QDate::currentDate());

    // Without runs the first set starts today.
    TempDir empty;
    Workspace none(empty.file("behy.cds"), Workspace::Access::Write);
    ZoneSetsDialog emptyList(none, kCzech, msg);
    // The copied function still writes to the same `offered`, which the last check reads.
    emptyList.edit = list.edit;
    emptyList.addButton()->click();
    EXPECT_EQ(offered, QDate::currentDate());
}

// A set holds from its date until the next set begins. The warning has to name the sets that have
// no run in that time.
TEST(ZoneSetsDialog, WarnsOfSetsThatHoldForNoRun)
{
    TempDir dir;
    Workspace workspace(dir.file("behy.cds"), Workspace::Access::Write);
    workspace.storePoints({testsupport::trackPoint(1, 1, QDate(2024, 3, 5), QTime(7, 0), 50.0, 14.0),
                           testsupport::trackPoint(2, 2, QDate(2024, 9, 1), QTime(7, 0), 50.0, 14.0)});
    ScriptedMessenger msg;
    ZoneSetsDialog list(workspace, kCzech, msg);
    // Needed for the checks of isVisible, which is false for a child of a window that is not
    // shown.
    list.show();
    // Stores a set through the workspace and past the dialog, so the open list must notice the
    // change and renew its warning by itself.
    const auto put = [&](QDate from) {
        ZoneSet s;
        s.validFrom = from;
        s.method = ZoneMethod::HrMax;
        s.maxBpm = 190;
        workspace.putZoneSet(zones::withBounds(s), QDate());
    };
    const auto date = [](QDate d) { return kCzech.toString(d, runtext::shortDateFormat(kCzech)); };
    EXPECT_FALSE(list.noRunsWarning()->isVisible());
    put(QDate(2024, 1, 1));
    EXPECT_FALSE(list.noRunsWarning()->isVisible()); // holds for both runs

    // After the last run: it holds for none.
    put(QDate(2025, 1, 1));
    // Both runs, of 5 March and 1 September 2024, are older than this set.
    EXPECT_TRUE(list.noRunsWarning()->isVisible());
    EXPECT_EQ(list.noRunsWarning()->text(),
              QStringLiteral("Sada platná od %1 neplatí pro žádný běh: žádný běh není z doby, kdy platí.")
                  .arg(date(QDate(2025, 1, 1))));

    // Replaced by the next set before any run: the first holds for none now.
    put(QDate(2024, 2, 1));
    // The set of 1 January now ends where that of 1 February begins, before the run of 5 March.
    // Two sets are without a run, so the text turns to the plural and lists their dates from the
    // oldest.
    EXPECT_EQ(list.noRunsWarning()->text(),
              QStringLiteral("Sady platné od %1, %2 neplatí pro žádný běh: žádný běh není z doby, kdy platí.")
                  .arg(date(QDate(2024, 1, 1)), date(QDate(2025, 1, 1))));
    expectTextsWhole(list);
    saveGrab(list, QStringLiteral("zone_sets_warning.png"));
    EXPECT_TRUE(msg.shown().empty());
}

// Checks the menu item on a real main window, then builds the details dialog directly, once with a
// zone set and once without.
TEST(ZoneSetsDialog, MenuItemAndRunDetailsZoneRows)
{
    TempDir dir;
    {
        TrackStore s(dir.file("behy.cds"));
        s.appendPoints(testsupport::tenKilometresWithStop(1)); // 1 May 2024, 150 bpm
        ZoneSet z;
        z.validFrom = QDate(2024, 5, 1);
        z.method = ZoneMethod::HrReserve;
        z.maxBpm = 190;
        z.restBpm = 50;
        // withBounds works out the six bounds from the method and the rates. With 190 and 50 they
        // start 120, 134, 148, 162, so a run at a steady 150 falls into zone 3, 148–161.
        s.putZoneSet(zones::withBounds(z));
    }
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    ASSERT_NE(w.zonesAction, nullptr);
    // The ampersand that marks the shortcut letter is removed from a copy of the text; the action
    // keeps it.
    EXPECT_EQ(w.zonesAction->text().remove(QLatin1Char('&')), QStringLiteral("Tepové zóny…"));
    EXPECT_TRUE(w.settingsMenu->actions().contains(w.zonesAction));

    const std::vector<TrackPoint> points = w.store().points(1);
    // The set is chosen by the date of the run. It begins on the very day of the run here, so the
    // first day has to count as covered.
    RunDetailsDialog d(RunDetails(points), zones::forRun(points, w.store().zoneSets()), kCzech);
    d.show();
    QTableWidget *z = d.zonesTable();
    ASSERT_NE(z, nullptr);
    // Five zones from Z5 down to Z1, then a row for the time below zone 1. That puts Z3 in row 2
    // and the last row at index 5.
    ASSERT_EQ(z->rowCount(), 6);
    EXPECT_EQ(z->horizontalHeaderItem(3)->text(), QStringLiteral("Podíl"));
    EXPECT_EQ(z->item(0, 0)->text(), QStringLiteral("Z5"));
    EXPECT_EQ(z->item(2, 0)->text(), QStringLiteral("Z3"));
    EXPECT_EQ(z->item(2, 1)->text(), QStringLiteral("148–161 tepů/min"));
    EXPECT_EQ(z->item(2, 2)->text(), QStringLiteral("50:00"));
    EXPECT_EQ(z->item(2, 3)->text(), QStringLiteral("100 %"));
    EXPECT_EQ(z->item(5, 0)->text(), QStringLiteral("Pod Z1"));
    EXPECT_EQ(z->item(5, 1)->text(), QStringLiteral("pod 120 tepů/min"));
    // Never smaller than its texts need, larger as the user likes.
    EXPECT_EQ(d.minimumSize(), d.sizeHint().expandedTo(d.minimumSizeHint()));
    EXPECT_NE(d.minimumSize(), d.maximumSize());
    expectTextsWhole(d);
    saveGrab(d, QStringLiteral("run_details_zones.png"));

    // Without a set there is no table at all, only a label that says so; it is found by its object
    // name.
    RunDetailsDialog none(RunDetails(points), std::nullopt, kCzech);
    none.show();
    EXPECT_EQ(none.zonesTable(), nullptr);
    auto *label = none.findChild<QLabel *>(QStringLiteral("NoZoneSet"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), zonetext::noZoneSet());
    expectTextsWhole(none);
    saveGrab(none, QStringLiteral("run_details_no_zones.png"));
    EXPECT_TRUE(msg.shown().empty());
}

// Both dialogs close as every dialog does: with Escape and through the
// frame, storing nothing; opened again they are whole.
TEST(ZoneSetsDialog, EscapeAndTheFrameCloseBothDialogsTwice)
{
    TempDir dir;
    Workspace workspace(dir.file("behy.cds"), Workspace::Access::Write);
    const TrackStore &store = workspace.store();
    ScriptedMessenger msg;
    // The second round opens both dialogs again on the same workspace, where anything the first
    // round had stored would still be present.
    for (int round = 0; round < 2; ++round) {
        for (bool byEscape : {true, false}) {
            ZoneSetsDialog list(workspace, kCzech, msg);
            ZoneSet set;
            set.validFrom = QDate(2024, 5, 1);
            ZoneSetEditDialog edit(set, kCzech, msg);
            for (QDialog *d : std::initializer_list<QDialog *>{&list, &edit}) {
                d->show();
                QApplication::processEvents();
                expectTextsWhole(*d);
                if (byEscape) {
                    // Sent straight to the dialog, so the test does not depend on which window has
                    // the keyboard focus.
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(d, &esc);
                } else {
                    d->close(); // what the frame's close button does
                }
                EXPECT_FALSE(d->isVisible()) << round << byEscape;
                EXPECT_EQ(d->result(), QDialog::Rejected);
            }
        }
    }
    EXPECT_TRUE(store.zoneSets().empty());
}

// The box the window shows for the question: the buttons say "Nahradit" and
// "Zpět"; only "Nahradit" replaces, and Esc is "Zpět".
TEST(ZoneSetsDialog, TheReplaceBoxHasButtonsThatSayWhatTheyDo)
{
    // Uses the real message box, not the scripted messenger, to tie the texts on the buttons to
    // the answer that ask returns.
    const struct {
        const char *why;
        const char *press; // nullptr: Esc
        bool replaces;
    } cases[] = {{"Nahradit", "Nahradit", true}, {"Zpět", "Zpět", false}, {"Esc", nullptr, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        MessageBoxMessenger boxes;
        QStringList buttons;
        // Starts as true, so the false expected for "Zpět" and Esc has to come from the box.
        bool answer = true;
        // ask blocks until the box is closed, so the box is inspected from withDialog's timer,
        // which runs inside the box's own event loop. Leaving the second function with the box
        // closed lets ask return.
        withDialog<QMessageBox>(
            [&] {
                answer = boxes.ask(MsgKind::Confirmation,
                                   zonedialogtext::confirmReplace(QStringLiteral("1. 1. 2024")),
                                   zonedialogtext::replace(), zonedialogtext::back());
            },
            [&](QMessageBox *box) {
                ASSERT_NE(box, nullptr);
                for (QAbstractButton *b : box->buttons())
                    buttons << b->text();
                saveGrab(*box, QStringLiteral("zone_sets_replace_question.png"));
                // reject is what Esc leads to in a dialog. The return skips the search for a
                // button, as this case has no text to look for.
                if (!c.press) {
                    box->reject();
                    return;
                }
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QString::fromUtf8(c.press))
                        b->click();
            });
        // The order of the buttons depends on the platform's style, so they are sorted before
        // being compared.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Nahradit"), QStringLiteral("Zpět")}));
        EXPECT_EQ(answer, c.replaces);
    }
}
