// "Detail záznamu č. N": opened from the grid and the menu, showing what the
// core computed, with every text whole.
#include "app/main_window.h"
#include "app/run_details_dialog.h"
#include "run_fixtures.h"
#include "store/track_store.h"
#include "test_support.h"
#include "window_fixtures.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using testsupport::TempDir;

namespace
{

const QLocale kCzech(QLocale::Czech, QLocale::CzechRepublic);

// Two runs: a short one, then the 10 km example as run 2.
void fill(const QString &path)
{
    TrackStore s(path);
    std::vector<TrackPoint> pts;
    testsupport::RunBuilder shortRun(1, QDateTime(QDate(2024, 4, 30), QTime(18, 0)), 250, 10, 140);
    shortRun.add(100, 30, 250, 10, 140);
    pts = shortRun.points();
    const auto ten = testsupport::tenKilometresWithStop(2, qint32(pts.size()) + 1);
    pts.insert(pts.end(), ten.begin(), ten.end());
    s.appendPoints(pts);
}

// Runs `action`, which may show the details; `inspect` gets them (or nullptr
// when none are shown) and they are then closed by Escape.
void withModal(const std::function<void()> &action, const std::function<void(RunDetailsDialog *)> &inspect)
{
    action();
    auto *d = shownWindow<RunDetailsDialog>();
    inspect(d);
    if (d) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &esc);
        EXPECT_FALSE(d->isVisible());
    }
}

// Every label and button shows its whole text and is named by it; the
// table's columns hold their texts.
void expectTextsWhole(RunDetailsDialog &d)
{
    for (QLabel *l : d.findChildren<QLabel *>()) {
        EXPECT_EQ(l->accessibleName(), l->text());
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << qPrintable(l->text());
    }
    for (QAbstractButton *b : d.findChildren<QAbstractButton *>()) {
        if (b->text().isEmpty())
            continue; // the table's corner button
        EXPECT_EQ(b->accessibleName(), b->text());
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << qPrintable(b->text());
    }
    QTableView *t = d.splitsTable();
    const QAbstractItemModel *m = t->model();
    EXPECT_FALSE(t->accessibleName().isEmpty());
    const QFontMetrics fm(t->font());
    const QFontMetrics hfm(t->horizontalHeader()->font());
    // The first rows and the last, which holds the longest kilometre number.
    QList<int> rows;
    for (int r = 0; r < std::min(m->rowCount(), 50); ++r)
        rows << r;
    if (m->rowCount() > 50)
        rows << m->rowCount() - 1;
    for (int c = 0; c < m->columnCount(); ++c) {
        EXPECT_GE(t->columnWidth(c), hfm.horizontalAdvance(m->headerData(c, Qt::Horizontal).toString()) + 8);
        for (int r : rows)
            EXPECT_GE(t->columnWidth(c), fm.horizontalAdvance(m->index(r, c).data().toString()) + 6)
                << r << "," << c;
    }
    // The table's columns fit in the table without scrolling sideways.
    EXPECT_LE(t->horizontalHeader()->length(), t->viewport()->width() + 1);
    if (QTableWidget *z = d.zonesTable()) {
        for (int c = 0; c < z->columnCount(); ++c) {
            EXPECT_GE(z->columnWidth(c), hfm.horizontalAdvance(z->horizontalHeaderItem(c)->text()) + 8);
            for (int r = 0; r < z->rowCount(); ++r)
                EXPECT_GE(z->columnWidth(c), fm.horizontalAdvance(z->item(r, c)->text()) + 6)
                    << r << "," << c;
        }
        EXPECT_LE(z->horizontalHeader()->length(), z->viewport()->width() + 1);
        // Every zone row is in sight.
        EXPECT_GE(z->viewport()->height(), z->rowCount() * z->rowHeight(0));
    }
}

} // namespace

TEST(RunDetailsWindow, TenKilometresShowsItsFiguresAndSplits)
{
    const auto points = testsupport::tenKilometresWithStop(2);
    RunDetailsDialog d(RunDetails(points), kCzech);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Detail záznamu č. 2"));
    const std::pair<const char *, const char *> expected[] = {{"Vzdálenost", "10,00 km"},
                                                              {"Celkový čas", "52:00"},
                                                              {"Čas v pohybu", "50:00"},
                                                              {"Průměrné tempo", "5:00 min/km"},
                                                              {"Průměrná rychlost v pohybu", "12,00 km/h"},
                                                              {"Maximální rychlost", "12,00 km/h"},
                                                              {"Stoupání", "0 m"},
                                                              {"Klesání", "0 m"},
                                                              {"Průměrný tep", "150 tepů/min"},
                                                              {"Maximální tep", "150 tepů/min"},
                                                              {"Začátek", "7:30:00"}};
    for (const auto &[label, value] : expected) {
        QLabel *l = d.valueLabel(QString::fromUtf8(label));
        ASSERT_NE(l, nullptr) << label;
        EXPECT_EQ(l->text(), QString::fromUtf8(value)) << label;
    }
    const QAbstractItemModel *t = d.splitsTable()->model();
    ASSERT_EQ(t->columnCount(), 6);
    const char *headers[] = {"Km", "Délka", "Čas", "Tempo", "Stoupání", "Tep"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(t->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(headers[c]));
    ASSERT_EQ(t->rowCount(), 10);
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(t->index(r, 0).data().toString(), QString::number(r + 1));
        EXPECT_EQ(t->index(r, 2).data().toString(), r == 5 ? QStringLiteral("7:00") : QStringLiteral("5:00"));
        EXPECT_EQ(t->index(r, 3).data().toString(), QStringLiteral("5:00 min/km"));
    }
    // It opens at the size its texts need, never smaller; a larger window
    // gives the splits more rows.
    EXPECT_NE(d.minimumSize(), d.maximumSize());
    EXPECT_TRUE(d.windowFlags() & Qt::WindowMaximizeButtonHint);
    const int splitsHeight = d.splitsTable()->height();
    d.resize(d.width() + 200, d.height() + 300);
    QApplication::processEvents();
    EXPECT_GT(d.splitsTable()->height(), splitsHeight + 250);
    expectTextsWhole(d);
    saveGrab(d, QStringLiteral("run_details_10km.png"));
}

TEST(RunDetailsWindow, DoubleClickOpensTheRowsRunButNotInTheTickColumn)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    QTableView *grid = w.grid();

    withModal([&] { emit grid->doubleClicked(grid->model()->index(1, 2)); },
              [](RunDetailsDialog *d) {
                  ASSERT_NE(d, nullptr);
                  EXPECT_EQ(d->windowTitle(), QStringLiteral("Detail záznamu č. 2"));
                  EXPECT_EQ(d->valueLabel(QStringLiteral("Vzdálenost"))->text(), QStringLiteral("10,00 km"));
                  // Not modal: the run list stays at hand beside them.
                  EXPECT_FALSE(d->isModal());
                  expectTextsWhole(*d);
              });
    withModal([&] { emit grid->doubleClicked(grid->model()->index(0, 1)); },
              [](RunDetailsDialog *d) {
                  ASSERT_NE(d, nullptr);
                  EXPECT_EQ(d->windowTitle(), QStringLiteral("Detail záznamu č. 1"));
                  EXPECT_EQ(d->valueLabel(QStringLiteral("Vzdálenost"))->text(), QStringLiteral("0,10 km"));
              });
    // Clicks in "Výběr" tick runs; they never open the details.
    withModal([&] { emit grid->doubleClicked(grid->model()->index(1, 0)); },
              [](RunDetailsDialog *d) { EXPECT_EQ(d, nullptr); });
    EXPECT_TRUE(msg.shown().empty());
}

TEST(RunDetailsWindow, MenuItemOpensTheCurrentRowsRun)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    ASSERT_NE(w.detailsAction, nullptr);
    EXPECT_EQ(w.detailsAction->text().remove(QLatin1Char('&')), QStringLiteral("Detail záznamu"));
    EXPECT_TRUE(w.processingMenu->actions().contains(w.detailsAction));
    EXPECT_EQ(w.detailsAction->objectName(), QStringLiteral("detailsAction"));

    // No current row yet: nothing opens.
    w.grid()->setCurrentIndex(QModelIndex());
    withModal([&] { w.detailsAction->trigger(); }, [](RunDetailsDialog *d) { EXPECT_EQ(d, nullptr); });

    w.grid()->setCurrentIndex(w.grid()->model()->index(1, 3));
    withModal([&] { w.detailsAction->trigger(); },
              [](RunDetailsDialog *d) {
                  ASSERT_NE(d, nullptr);
                  EXPECT_EQ(d->windowTitle(), QStringLiteral("Detail záznamu č. 2"));
              });
}

TEST(RunDetailsWindow, EmptyTableOpensNothing)
{
    TempDir dir;
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    w.grid()->setCurrentIndex(w.grid()->model()->index(0, 1));
    withModal([&] { w.detailsAction->trigger(); }, [](RunDetailsDialog *d) { EXPECT_EQ(d, nullptr); });
    withModal([&] { emit w.grid()->doubleClicked(w.grid()->model()->index(0, 1)); },
              [](RunDetailsDialog *d) { EXPECT_EQ(d, nullptr); });
}

// Twenty points that jump 20,000 km back and forth make hundreds of
// thousands of kilometre splits. The window's table holds every one of them
// through its model, with no item per cell, and shows the last one right.
TEST(RunDetailsWindow, AGlitchOfTwentyThousandKilometresOpensAtOnce)
{
    std::vector<TrackPoint> pts;
    for (int i = 0; i < 20; ++i)
        pts.push_back(testsupport::trackPoint(i + 1, 3, QDate(2024, 5, 1), QTime(7, 0).addSecs(i * 5),
                                              i % 2 ? -45.0 : 45.0, i % 2 ? -170.0 : 10.0));
    const RunDetails details(pts);
    ASSERT_GT(details.splits.size(), 300000);

    RunDetailsDialog d(details, kCzech);
    d.show();
    QApplication::processEvents();
    const QAbstractItemModel *m = d.splitsTable()->model();
    ASSERT_EQ(m->rowCount(), int(details.splits.size()));
    const int last = m->rowCount() - 1;
    EXPECT_EQ(m->index(last, 0).data().toString(), QString::number(details.splits.size()));
    EXPECT_EQ(m->index(last, 1).data().toString(),
              detailtext::splitRow(details.splits[last], kCzech).value(1));
    // No item per cell: the view asks the model for what it shows.
    EXPECT_TRUE(d.findChildren<QObject *>().size() < 200);
    d.splitsTable()->scrollToBottom();
    QApplication::processEvents();
    expectTextsWhole(d);
    saveGrab(d, QStringLiteral("run_details_glitch.png"));
}
