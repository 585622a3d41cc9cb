// The edits of one run from its details (trim, split, GPS spikes) and the
// merge of ticked runs from the menu "Úpravy": each goes through the
// workspace as one undoable edit, and what shows the run follows it.
#include "app/elapsed_time_edit.h"
#include "app/main_window.h"
#include "app/run_details_dialog.h"
#include "app/run_profile_view.h"
#include "app/split_dialog.h"
#include "app/trim_dialog.h"
#include "run_fixtures.h"
#include "runs/edit_text.h"
#include "store/track_store.h"
#include "test_support.h"
#include "window_fixtures.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::TempDir;

namespace
{

const QLocale kCzech(QLocale::Czech, QLocale::CzechRepublic);

// Five minutes of running: 50 m every 15 s, 21 points, the device's speed
// between 10 and 14 km/h so that the profile has a shape.
std::vector<TrackPoint> fiveMinutes(qint32 run, const QDateTime &start, qint32 firstId)
{
    testsupport::RunBuilder b(run, start, 300, 12, 150, firstId);
    for (int leg = 0; leg < 20; ++leg)
        b.add(50, 15, 300 + leg, 10 + leg % 5, 150);
    return b.points();
}

// Run 1 on 1 May 2024 at 7:00; run 2 the next day with two points thrown
// 1 km off the line (74 m/s in and out); on 3 May run 4 at 7:00, run 3 at
// 9:00 (later under the lower number) and run 5 at 7:02, over run 4.
struct EditsWindow {
    TempDir dir;
    ScriptedMessenger msg;
    std::unique_ptr<MainWindow> w;

    EditsWindow()
    {
        {
            TrackStore s(dir.file("behy.cds"));
            std::vector<TrackPoint> pts;
            const auto add = [&](qint32 run, const QDateTime &start) {
                const auto more = fiveMinutes(run, start, qint32(pts.size()) + 1);
                pts.insert(pts.end(), more.begin(), more.end());
            };
            add(1, QDateTime(QDate(2024, 5, 1), QTime(7, 0)));
            add(2, QDateTime(QDate(2024, 5, 2), QTime(7, 0)));
            for (qsizetype i : {21 + 5, 21 + 12})
                pts[size_t(i)].lat += 0.01;
            add(4, QDateTime(QDate(2024, 5, 3), QTime(7, 0)));
            add(3, QDateTime(QDate(2024, 5, 3), QTime(9, 0)));
            add(5, QDateTime(QDate(2024, 5, 3), QTime(7, 2)));
            s.appendPoints(pts);
        }
        w = std::make_unique<MainWindow>(windowOptions(dir, msg));
        w->show();
    }
    void tick(std::initializer_list<qint32> runs)
    {
        for (qint32 r : runs)
            ASSERT_TRUE(w->gridModel().toggleRow(w->gridModel().rowOfRun(r) - 1));
    }
    std::vector<qint32> shownRuns() const
    {
        std::vector<qint32> out;
        for (const RunSummary &r : w->gridModel().runs())
            out.push_back(r.run);
        return out;
    }
    std::vector<QStringList> rows() const
    {
        std::vector<QStringList> out;
        for (size_t i = 0; i < w->gridModel().runs().size(); ++i)
            out.push_back(w->gridModel().rowTexts(int(i) + 1).mid(1));
        return out;
    }
    std::vector<qint32> pointIds(qint32 run) const
    {
        std::vector<qint32> out;
        for (const TrackPoint &p : w->store().points(run))
            out.push_back(p.id);
        return out;
    }
};

// The details of a run, opened as the grid opens them.
void inDetails(EditsWindow &g, qint32 run, const std::function<void(RunDetailsDialog *)> &inspect)
{
    withDialog<RunDetailsDialog>([&] { g.w->showRunDetails(run); }, inspect);
}

// The dialog that a button opens.
template <typename D> void inDialogOf(QAbstractButton *button, const std::function<void(D *)> &inspect)
{
    withDialog<D>([button] { button->click(); }, inspect);
}

// The status bar's note on the newest edit, with the history's words for it.
QString madeNote(const EditsWindow &g)
{
    const std::vector<TrackStore::Edit> edits = g.w->store().edits();
    return edits.empty() ? QString()
                         : QString::fromUtf8("Úprava č. %1: %2")
                               .arg(edits.front().id)
                               .arg(runtext::editDescription(edits.front()));
}

QString figure(RunDetailsDialog *d, const char *label)
{
    QLabel *l = d->valueLabel(QString::fromUtf8(label));
    return l ? l->text() : QStringLiteral("(none)");
}

// Every label and button shows its whole text and is named by it; a time
// editor is named by its caption.
void expectNamedByTheirTexts(QWidget &dialog)
{
    for (QLabel *l : dialog.findChildren<QLabel *>()) {
        if (!l->isVisibleTo(&dialog))
            continue;
        EXPECT_EQ(l->accessibleName(), l->text());
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << qPrintable(l->text());
        if (auto *edit = qobject_cast<ElapsedTimeEdit *>(l->buddy())) {
            EXPECT_EQ(edit->accessibleName(), l->text());
        }
    }
    for (QAbstractButton *b : dialog.findChildren<QAbstractButton *>()) {
        if (b->text().isEmpty() || !b->isVisibleTo(&dialog))
            continue; // a table's corner button
        EXPECT_EQ(b->accessibleName(), b->text());
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << qPrintable(b->text());
    }
    for (ElapsedTimeEdit *e : dialog.findChildren<ElapsedTimeEdit *>()) {
        EXPECT_FALSE(e->accessibleName().isEmpty());
        // The longest time the editor can hold is seen whole.
        EXPECT_GE(e->findChild<QLineEdit *>()->width(),
                  e->fontMetrics().horizontalAdvance(ElapsedTimeEdit::format(e->maximum())));
    }
}

// Ctrl+Z as the user presses it, in the window that has the focus.
void pressUndo(QWidget *w)
{
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keySequence(w, QKeySequence::Undo);
    QApplication::processEvents();
}

} // namespace

TEST(RunEdits, TrimFromTheDetailsShortensTheRunAndCtrlZBringsItBack)
{
    EditsWindow g;
    const std::vector<TrackPoint> before = g.w->store().points(1);
    inDetails(g, 1, [&](RunDetailsDialog *d) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(figure(d, "Celkový čas"), "5:00");
        EXPECT_EQ(d->trimButton->text(), QString::fromUtf8("Oříznout…"));

        // Opened twice: OK on the whole run makes no edit, then 1:00 to 4:00.
        inDialogOf<TrimDialog>(d->trimButton, [&](TrimDialog *t) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->windowTitle(), QString::fromUtf8("Oříznout běh č. 1"));
            EXPECT_EQ(t->fromEdit->text(), "0:00:00");
            EXPECT_EQ(t->toEdit->text(), "0:05:00");
            EXPECT_EQ(t->profile->kept(), std::make_pair(qint64(0), qint64(300000)));
            t->okButton->click();
            EXPECT_FALSE(t->isVisible());
        });
        EXPECT_TRUE(g.w->store().edits().empty());

        inDialogOf<TrimDialog>(d->trimButton, [&](TrimDialog *t) {
            ASSERT_NE(t, nullptr);
            t->fromEdit->setValue(60);
            t->toEdit->setValue(240);
            // The profile follows the editors: the kept stretch between them.
            EXPECT_EQ(t->profile->kept(), std::make_pair(qint64(60000), qint64(240000)));
            EXPECT_LT(t->profile->xOf(60000), t->profile->xOf(240000));
            expectNamedByTheirTexts(*t);
            saveGrab(*t, QStringLiteral("trim_dialog.png"));
            t->okButton->click();
            EXPECT_FALSE(t->isVisible());
        });
        // The details show the run as it is now.
        EXPECT_EQ(figure(d, "Celkový čas"), "3:00");
        EXPECT_EQ(figure(d, "Začátek"), "7:01:00");
        const std::vector<qint32> kept = g.pointIds(1);
        ASSERT_EQ(kept.size(), 13u);
        EXPECT_EQ(kept.front(), 5);
        EXPECT_EQ(kept.back(), 17);
        EXPECT_EQ(g.w->store().edits().size(), 1u);
        EXPECT_EQ(g.w->statusNote(), madeNote(g));

        // Ctrl+Z in the details undoes it, and they show the whole run again.
        pressUndo(d);
        EXPECT_EQ(figure(d, "Celkový čas"), "5:00");
    });
    EXPECT_EQ(g.w->store().points(1), before);
    EXPECT_TRUE(g.w->store().edits().empty());
    EXPECT_TRUE(g.msg.shown().empty());
}

TEST(RunEdits, TrimThatKeepsNothingIsRefusedWithTheReasonAndTheDialogStays)
{
    EditsWindow g;
    const std::vector<TrackPoint> before = g.w->store().points(1);
    inDetails(g, 1, [&](RunDetailsDialog *d) {
        ASSERT_NE(d, nullptr);
        inDialogOf<TrimDialog>(d->trimButton, [&](TrimDialog *t) {
            ASSERT_NE(t, nullptr);
            t->fromEdit->setValue(240);
            t->toEdit->setValue(60);
            t->okButton->click();
            // The workspace's own words, and the times stay to be mended.
            ASSERT_EQ(g.msg.shown().size(), 1u);
            EXPECT_EQ(g.msg.shown()[0].kind, MsgKind::Error);
            EXPECT_TRUE(g.msg.shown()[0].text.startsWith(QString::fromUtf8("Úsek běhu č. 1 nelze ponechat")))
                << qPrintable(g.msg.shown()[0].text);
            EXPECT_TRUE(t->isVisible());
            EXPECT_EQ(t->fromEdit->value(), 240);
            QTest::keyClick(t, Qt::Key_Escape);
            EXPECT_FALSE(t->isVisible());
        });
        EXPECT_EQ(figure(d, "Celkový čas"), "5:00");
    });
    EXPECT_EQ(g.w->store().points(1), before);
    EXPECT_TRUE(g.w->store().edits().empty());
}

TEST(RunEdits, SplitShowsTheSecondPartInTheGridAndItsDetailsTellWhenItIsUndone)
{
    EditsWindow g;
    inDetails(g, 1, [&](RunDetailsDialog *d) {
        ASSERT_NE(d, nullptr);
        inDialogOf<SplitDialog>(d->splitButton, [&](SplitDialog *s) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->windowTitle(), QString::fromUtf8("Rozdělit běh č. 1"));
            // The middle of the run at first, marked on the profile.
            EXPECT_EQ(s->atEdit->text(), "0:02:30");
            EXPECT_EQ(s->profile->split(), 150000);
            // A click in the profile moves the split there, to a pixel's time.
            QTest::mouseClick(s->profile, Qt::LeftButton, {},
                              QPoint(qRound(s->profile->xOf(90000)), s->profile->height() / 2));
            EXPECT_NEAR(s->atEdit->value(), 90, 1);
            EXPECT_EQ(s->profile->split(), s->atEdit->valueMs());
            s->atEdit->setValue(120);
            EXPECT_EQ(s->profile->split(), 120000);
            expectNamedByTheirTexts(*s);
            saveGrab(*s, QStringLiteral("split_dialog.png"));
            s->okButton->click();
            EXPECT_FALSE(s->isVisible());
        });
        EXPECT_EQ(figure(d, "Celkový čas"), "1:45");
    });
    // Runs 1 to 5 existed: the second part is 6.
    EXPECT_EQ(g.msg.texts(), QStringList{QString::fromUtf8("Druhá část běhu je uložena jako běh č. 6.")});
    EXPECT_EQ(g.msg.shown()[0].kind, MsgKind::Information);
    EXPECT_EQ(g.shownRuns(), (std::vector<qint32>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(g.pointIds(1).size(), 8u);
    EXPECT_EQ(g.pointIds(6).size(), 13u);
    EXPECT_EQ(g.w->statusNote(), madeNote(g));

    // The second part's details, when Ctrl+Z takes the split back: the run is
    // gone, and the details say so instead of showing stale figures.
    inDetails(g, 6, [&](RunDetailsDialog *d) {
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->runExists());
        pressUndo(d);
        EXPECT_FALSE(d->runExists());
        auto *gone = d->findChild<QLabel *>(QStringLiteral("RunGone"));
        ASSERT_NE(gone, nullptr);
        EXPECT_EQ(gone->text(), QString::fromUtf8("Běh č. 6 už v souboru není."));
        EXPECT_EQ(d->splitsTable(), nullptr);
        EXPECT_FALSE(d->trimButton->isEnabled());
        EXPECT_FALSE(d->splitButton->isEnabled());
        EXPECT_FALSE(d->removeSpikesButton->isVisible());
        expectNamedByTheirTexts(*d);
        saveGrab(*d, QStringLiteral("run_details_run_gone.png"));
    });
    EXPECT_EQ(g.shownRuns(), (std::vector<qint32>{1, 2, 3, 4, 5}));
    EXPECT_EQ(g.pointIds(1).size(), 21u);
}

TEST(RunEdits, SpikeButtonCountsAndRemovesThemAsOneEditAfterAsking)
{
    EditsWindow g;
    // A clean run offers nothing to remove.
    inDetails(g, 1, [&](RunDetailsDialog *d) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->spikesLabel->text(), QString::fromUtf8("Chybné body GPS: 0"));
        EXPECT_FALSE(d->removeSpikesButton->isEnabled());
    });

    const std::vector<qint32> before = g.pointIds(2);
    inDetails(g, 2, [&](RunDetailsDialog *d) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->spikesLabel->text(), QString::fromUtf8("Chybné body GPS: 2"));
        EXPECT_EQ(d->removeSpikesButton->text(), QString::fromUtf8("Odstranit chybné body"));
        ASSERT_TRUE(d->removeSpikesButton->isEnabled());
        const QString route = figure(d, "Vzdálenost");
        expectNamedByTheirTexts(*d);
        saveGrab(*d, QStringLiteral("run_details_spikes.png"));

        // Storno keeps them; OK removes both.
        d->removeSpikesButton->click();
        EXPECT_EQ(g.pointIds(2), before);
        g.msg.pushAnswer(MsgAnswer::Ok);
        d->removeSpikesButton->click();
        EXPECT_EQ(d->spikesLabel->text(), QString::fromUtf8("Chybné body GPS: 0"));
        EXPECT_FALSE(d->removeSpikesButton->isEnabled());
        // Two detours of 2 km are off the distance.
        EXPECT_NE(figure(d, "Vzdálenost"), route);
    });
    const QString question = QString::fromUtf8("Odstranit 2 chybné body GPS? Úpravu vrátí Úpravy → Zpět.");
    EXPECT_EQ(g.msg.texts(), (QStringList{question, question}));
    EXPECT_EQ(g.msg.shown()[0].kind, MsgKind::Confirmation);
    std::vector<qint32> expected = before;
    std::erase(expected, 27);
    std::erase(expected, 34);
    EXPECT_EQ(g.pointIds(2), expected);
    ASSERT_EQ(g.w->store().edits().size(), 1u);
    EXPECT_EQ(g.w->statusNote(), madeNote(g));

    g.w->undoAction->trigger();
    EXPECT_EQ(g.pointIds(2), before);
}

TEST(RunEdits, MergeOfTwoTickedRunsAsksNamingTheRunThatStartsFirst)
{
    EditsWindow g;
    const std::vector<QStringList> before = g.rows();
    g.tick({3, 4});
    for (MsgAnswer answer : {MsgAnswer::Cancel, MsgAnswer::Ok}) {
        g.msg.clear();
        g.msg.pushAnswer(answer);
        g.w->mergeAction->trigger();
        ASSERT_EQ(g.msg.shown().size(), 1u);
        EXPECT_EQ(g.msg.shown()[0].kind, MsgKind::Confirmation);
        EXPECT_EQ(g.msg.shown()[0].text,
                  QString::fromUtf8("Sloučit běhy 3, 4 do běhu 4? Úpravu vrátí Úpravy → Zpět."));
    }
    // Run 4 started at 7:00 and now holds run 3's points from 9:00 as well.
    EXPECT_EQ(g.shownRuns(), (std::vector<qint32>{1, 2, 4, 5}));
    EXPECT_EQ(g.pointIds(4).size(), 42u);
    EXPECT_TRUE(g.w->store().points(3).empty());
    EXPECT_EQ(g.w->statusNote(), madeNote(g));
    saveGrab(*g.w, QStringLiteral("main_window_merged.png"));

    g.w->undoAction->trigger();
    EXPECT_EQ(g.rows(), before);
}

TEST(RunEdits, MergeRefusedChangesNothing)
{
    struct Case {
        const char *name;
        std::initializer_list<qint32> ticked;
        bool overlap; // refused for the runs' times, before any question
    };
    const Case cases[] = {
        {"none ticked", {}, false},
        {"one ticked", {3}, false},
        {"runs 4 and 5 overlap", {5, 4}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditsWindow g;
        const std::vector<QStringList> before = g.rows();
        g.tick(c.ticked);
        g.msg.pushAnswer(MsgAnswer::Ok);
        g.w->mergeAction->trigger();
        ASSERT_EQ(g.msg.shown().size(), 1u) << "no question before a refusal";
        const auto &refusal = g.msg.shown().back();
        EXPECT_EQ(refusal.kind, MsgKind::Error);
        if (c.overlap) {
            EXPECT_TRUE(refusal.text.contains(QString::fromUtf8("překrývají"))) << qPrintable(refusal.text);
        } else {
            EXPECT_EQ(refusal.text, QString::fromUtf8("Ke sloučení zaškrtněte aspoň dva běhy."));
        }
        EXPECT_EQ(g.rows(), before);
        EXPECT_TRUE(g.w->store().edits().empty());
    }
}

// Every new dialog closes with Escape and through its frame, and changes
// nothing.
TEST(RunEdits, DialogsCloseWithEscapeAndThroughTheFrame)
{
    EditsWindow g;
    const std::vector<TrackPoint> points = g.w->store().points(1);
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "frame");
        RunDetailsDialog details(
            g.w->workspace(), g.msg, 1, kCzech, [] {}, g.w.get());
        TrimDialog trim(
            1, points, kCzech, [](auto, auto) { FAIL() << "trimmed"; }, g.w.get());
        SplitDialog split(
            1, points, kCzech, [](qint64) { FAIL() << "split"; }, g.w.get());
        for (QDialog *d : std::initializer_list<QDialog *>{&details, &trim, &split}) {
            d->show();
            QApplication::processEvents();
            ASSERT_TRUE(d->isVisible());
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
            QApplication::processEvents();
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(d->result(), QDialog::Rejected);
        }
    }
    EXPECT_EQ(g.w->store().points(1), points);
    EXPECT_TRUE(g.w->store().edits().empty());
}

TEST(ElapsedTimeEdit, ReadsHoursMinutesAndSecondsAndStepsThePartAtTheCursor)
{
    const std::pair<const char *, std::optional<int>> cases[] = {
        {"1:02:03", 3723},
        {"0:00:00", 0},
        {"2:03", 123},
        {"45", 45},
        {"30:00:00", 108000},
        {" 0:10:00 ", 600},
        {"1:60:00", std::nullopt},
        {"1:00:75", std::nullopt},
        {"", std::nullopt},
        {"1::2", std::nullopt},
        {"a:00", std::nullopt},
        {"1:2:3:4", std::nullopt},
    };
    for (const auto &[text, seconds] : cases)
        EXPECT_EQ(ElapsedTimeEdit::parse(QString::fromLatin1(text)), seconds) << text;
    EXPECT_EQ(ElapsedTimeEdit::format(108000 + 62), "30:01:02");

    ElapsedTimeEdit e;
    e.setRange(0, 3 * 3600);
    e.setValue(3600);
    e.show();
    // Cursor in the minutes, then in the hours, then in the seconds.
    const std::pair<int, int> steps[] = {{3, 3660}, {0, 7260}, {7, 7261}};
    for (const auto &[cursor, value] : steps) {
        e.findChild<QLineEdit *>()->setCursorPosition(cursor);
        e.stepUp();
        EXPECT_EQ(e.value(), value) << cursor;
    }
    // The whole time selected, as Tab leaves it, steps the minutes.
    e.selectAll();
    e.stepDown();
    EXPECT_EQ(e.value(), 7201);
    // An hour up from 2:00:01 stops at the end of the range.
    e.findChild<QLineEdit *>()->setCursorPosition(0);
    e.stepUp();
    EXPECT_EQ(e.value(), 3 * 3600);
}
