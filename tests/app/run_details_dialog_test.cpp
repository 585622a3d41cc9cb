// "Detail záznamu č. N": opened from the grid and the menu, showing what the
// core computed, with every text whole.
#include "app/main_window.h"
#include "app/route_map_view.h"
#include "app/run_details_dialog.h"
#include "app/run_profile_view.h"
#include "map/map_page_scheme.h"
#include "run_fixtures.h"
#include "runs/zones.h"
#include "store/track_store.h"
#include "test_support.h"
#include "window_fixtures.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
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
    if (QTableWidget *l = d.lapsTable()) {
        EXPECT_EQ(l->accessibleName(), QStringLiteral("Okruhy z hodinek"));
        for (int c = 0; c < l->columnCount(); ++c) {
            EXPECT_GE(l->columnWidth(c), hfm.horizontalAdvance(l->horizontalHeaderItem(c)->text()) + 8);
            for (int r = 0; r < l->rowCount(); ++r)
                EXPECT_GE(l->columnWidth(c), fm.horizontalAdvance(l->item(r, c)->text()) + 6)
                    << r << "," << c;
        }
        EXPECT_LE(l->horizontalHeader()->length(), l->viewport()->width() + 1);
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

namespace
{

// Run 1: six kilometres at 5:00 but the third at 4:00, 150 bpm, with a
// comment and a zone set valid on its day (150 bpm is zone 3 of it). Run 2:
// two kilometres without a chest strap and without altitude. The map's
// tiles come from a closed port: the route shows on the plain background.
void fillPictured(const TempDir &dir)
{
    {
        TrackStore s(dir.file("behy.cds"));
        std::vector<TrackPoint> pts;
        testsupport::addKilometres(pts, 1, QDateTime(QDate(2024, 5, 1), QTime(7, 0)),
                                   {300, 300, 240, 300, 300, 300});
        testsupport::RunBuilder bare(2, QDateTime(QDate(2024, 5, 2), QTime(7, 0)), 0, 12, 0,
                                     qint32(pts.size()) + 1);
        for (int leg = 0; leg < 20; ++leg)
            bare.add(100, 30, 0, 12, 0);
        pts.insert(pts.end(), bare.points().begin(), bare.points().end());
        s.appendPoints(pts);
        s.setComment(1, QStringLiteral("Intervaly v lese"));
        ZoneSet z;
        z.validFrom = QDate(2024, 5, 1);
        z.method = ZoneMethod::HrReserve;
        z.maxBpm = 190;
        z.restBpm = 50;
        s.putZoneSet(zones::withBounds(z));
    }
    testsupport::writeFile(dir.file("setting.ini"), "[MAP]\nTileUrl=http://127.0.0.1:9/{z}/{x}/{y}.png\n");
}

RunDetailsDialog *openDetails(MainWindow &w, qint32 run)
{
    w.showRunDetails(run);
    RunDetailsDialog *d = w.detailsWindow();
    if (d)
        QApplication::processEvents();
    return d;
}

int inkIn(const QImage &img, const QRect &r, const std::function<bool(QColor)> &is)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += is(img.pixelColor(x, y));
    return n;
}

} // namespace

TEST(RunDetailsWindow, StoredRunShowsProfilesMapCommentBestsAndZoneBars)
{
    TempDir dir;
    fillPictured(dir);
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    RunDetailsDialog *d = openDetails(w, 1);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isVisible());

    // Altitude, pace and heart rate against the distance, each drawn.
    const auto profiles = d->profiles();
    ASSERT_EQ(profiles.size(), 3u);
    const QString titles[] = {QString::fromUtf8("Nadmořská výška podle vzdálenosti"),
                              QStringLiteral("Tempo podle vzdálenosti"),
                              QStringLiteral("Tep podle vzdálenosti")};
    for (size_t i = 0; i < 3; ++i) {
        RunProfileView *p = profiles[i];
        SCOPED_TRACE(titles[i].toStdString());
        EXPECT_TRUE(p->isVisible());
        EXPECT_EQ(p->drawing().title(), titles[i]);
        EXPECT_EQ(p->accessibleName(), titles[i]);
        EXPECT_EQ(p->drawing().axisX(), ChartAxisX::Distance);
        EXPECT_TRUE(p->hasValues());
        EXPECT_NEAR(p->drawing().series().at(0).x.back(), 6.0, 1e-6);
        const QImage img = p->grab().toImage();
        const QRect plot = p->drawing().plotArea(QSizeF(p->size())).toRect().adjusted(-1, -1, 1, 1);
        EXPECT_GT(inkIn(img, plot, [](QColor c) { return c == QColor(255, 0, 0); }), 100);
        // The turned Y title, which names the profile, fits beside the plot whole.
        EXPECT_GE(plot.height(),
                  QFontMetricsF(p->drawing().axisTitleFont()).horizontalAdvance(p->drawing().yTitle()));
    }

    // The comment, the fastest stretches and why the climb is not the grid's.
    ASSERT_NE(d->commentView(), nullptr);
    EXPECT_EQ(d->commentView()->toPlainText(), QStringLiteral("Intervaly v lese"));
    EXPECT_TRUE(d->commentView()->isReadOnly());
    QStringList bests;
    for (QLabel *l : d->bestLabels())
        bests << l->text();
    EXPECT_EQ(bests, QStringList({QString::fromUtf8("Nejrychlejší 1 km: 2,00–3,00 km (4:00)"),
                                  QString::fromUtf8("Nejrychlejší 5 km: 0,00–5,00 km (24:00)")}));
    QLabel *note = d->findChild<QLabel *>(QStringLiteral("ClimbNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QString::fromUtf8("„Maximální převýšení“")));

    // The time in zones as bars beside the table: all of it in zone 3.
    ASSERT_NE(d->zonesTable(), nullptr);
    ASSERT_NE(d->zoneBars(), nullptr);
    const QImage bars = d->zoneBars()->grab().toImage();
    const int row = d->zonesTable()->rowHeight(0);
    const int header = d->zonesTable()->horizontalHeader()->height();
    // Zone 3 is the third row from the top (zone 5 first); it is the only
    // one with colour, and it spans the width.
    for (int r = 0; r < 6; ++r) {
        const QRect band(2, header + r * row + row / 2, bars.width() - 8, 1);
        const int coloured = inkIn(bars, band, [](QColor c) { return c.saturation() > 100; });
        if (r == 2)
            EXPECT_GT(coloured, band.width() * 9 / 10) << r;
        else
            EXPECT_EQ(coloured, 0) << r;
    }

    // The route, in the page of the map window.
    RouteMapView *map = d->routeMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->problem(), QString());
    EXPECT_GE(map->width(), 400);
    EXPECT_GE(map->height(), 200);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return map->pageScheme() && map->webView()->url() == map->pageScheme()->pageUrl(); }, 60000));
    QImage picture;
    QTest::qWaitFor(
        [&] {
            picture = map->grab().toImage();
            return inkIn(picture, picture.rect(), [](QColor c) {
                       return std::abs(c.red() - 0xd7) < 30 && std::abs(c.green() - 0x19) < 30 &&
                              std::abs(c.blue() - 0x1c) < 30;
                   }) > 50;
        },
        20000);
    EXPECT_GT(inkIn(picture, picture.rect(),
                    [](QColor c) {
                        return std::abs(c.red() - 0xd7) < 30 && std::abs(c.green() - 0x19) < 30 &&
                               std::abs(c.blue() - 0x1c) < 30;
                    }),
              50);

    expectTextsWhole(*d);
    saveGrab(*d, QStringLiteral("run_details_pictures.png"));
    // A larger window gives the pictures the room.
    const QSize profileBefore = profiles[0]->size(), mapBefore = map->size();
    d->resize(1500, 950);
    QApplication::processEvents();
    QTest::qWait(200);
    EXPECT_GT(profiles[0]->width(), profileBefore.width() + 200);
    EXPECT_GT(map->width(), mapBefore.width() + 200);
    EXPECT_GT(map->height(), mapBefore.height());
    expectTextsWhole(*d);
    saveGrab(*d, QStringLiteral("run_details_1500x950.png"));
    EXPECT_TRUE(msg.shown().empty());
}

namespace
{

// Run 1 of fillPictured as a watch recorded it: cadence 180 at every point
// but the first (standing, 0), power 254 but 259 at the start and 21 °C, and a lap for
// every kilometre, the last pressed by hand without a distance.
void addWatchData(const TempDir &dir)
{
    TrackStore s(dir.file("behy.cds"));
    const std::vector<TrackPoint> pts = s.points(1);
    std::vector<PointExtras> extras;
    for (size_t i = 0; i < pts.size(); ++i)
        extras.push_back({pts[i].id, i == 0 ? 0.0 : 180.0, i == 0 ? 259.0 : 254.0, 21});
    s.putPointExtras(extras);
    std::vector<Lap> laps;
    qint64 start = pts.front().instantMs();
    for (int km = 0; km < 6; ++km) {
        const qint64 ms = (km == 2 ? 240 : 300) * 1000;
        laps.push_back(
            {start, ms, km == 5 ? kNoValue : 1000.0, km == 5 ? LapTrigger::Manual : LapTrigger::Distance});
        start += ms;
    }
    s.putLaps(1, laps);
    // Run 2 has one lap over all of it, as a TCX file without laps gives.
    const std::optional<RunSummary> two = s.run(2);
    s.putLaps(
        2, std::vector<Lap>{{two->minStampMs, two->durationMs(), two->routeKm * 1000, LapTrigger::Manual}});
}

} // namespace

TEST(RunDetailsWindow, WatchRunShowsItsLapsCadenceAndPower)
{
    TempDir dir;
    fillPictured(dir);
    addWatchData(dir);
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    RunDetailsDialog *d = openDetails(w, 1);
    ASSERT_NE(d, nullptr);
    const struct {
        const char *label, *value;
    } figures[] = {
        {"Průměrná kadence", "180 kroků/min"}, {"Maximální kadence", "180 kroků/min"},
        {"Průměrný výkon", "254 W"},           {"Maximální výkon", "259 W"},
        {"Průměrná teplota", "21,0 °C"},
    };
    for (const auto &f : figures) {
        QLabel *value = d->valueLabel(QString::fromUtf8(f.label));
        ASSERT_NE(value, nullptr) << f.label;
        EXPECT_EQ(value->text(), QString::fromUtf8(f.value)) << f.label;
    }
    QTableWidget *laps = d->lapsTable();
    ASSERT_NE(laps, nullptr);
    EXPECT_TRUE(laps->isVisible());
    ASSERT_EQ(laps->rowCount(), 6);
    QStringList headers;
    for (int c = 0; c < laps->columnCount(); ++c)
        headers << laps->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QString::fromUtf8("Okruh|Délka|Čas|Tempo|Tep|Kadence|Výkon").split(u'|'));
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < laps->columnCount(); ++c)
            cells << laps->item(r, c)->text();
        return cells.join(u'|');
    };
    EXPECT_EQ(row(2), QString::fromUtf8("3|1,00 km|4:00|4:00 min/km|150|180|254"));
    // The last lap had no distance from the watch: that of its points.
    EXPECT_TRUE(row(5).startsWith(QString::fromUtf8("6|0,"))) << row(5).toStdString();
    // The splits stay, above the laps, and both fit the window.
    ASSERT_NE(d->splitsTable(), nullptr);
    EXPECT_EQ(d->splitsTable()->model()->rowCount(), 6);
    EXPECT_LT(d->splitsTable()->geometry().bottom(), laps->geometry().top());
    expectTextsWhole(*d);
    const QRect inside = d->rect();
    EXPECT_TRUE(inside.contains(laps->mapTo(d, laps->rect().bottomRight())));
    saveGrab(*d, QStringLiteral("run_details_watch.png"));
    d->resize(1500, 950);
    QApplication::processEvents();
    QTest::qWait(100);
    expectTextsWhole(*d);
    saveGrab(*d, QStringLiteral("run_details_watch_1500x950.png"));
    // Taller still, the laps show every row.
    d->resize(1500, 1200);
    QApplication::processEvents();
    QTest::qWait(100);
    EXPECT_GE(laps->viewport()->height(), laps->rowCount() * laps->rowHeight(0));

    // A run without them, and with one lap over the whole of it: the
    // kilometres alone and no such figure.
    d->showRun(2);
    QApplication::processEvents();
    EXPECT_EQ(d->lapsTable(), nullptr);
    EXPECT_EQ(d->findChild<QTableWidget *>(QStringLiteral("LapsTable")), nullptr);
    for (const auto &f : figures)
        EXPECT_EQ(d->valueLabel(QString::fromUtf8(f.label)), nullptr) << f.label;
    ASSERT_NE(d->splitsTable(), nullptr);
    saveGrab(*d, QStringLiteral("run_details_without_watch_1500x950.png"));
    d->resize(d->minimumSizeHint());
    QApplication::processEvents();
    saveGrab(*d, QStringLiteral("run_details_without_watch.png"));
    EXPECT_TRUE(msg.shown().empty());
}

TEST(RunDetailsWindow, ASplitClickedMarksItsStretchOnEveryProfile)
{
    TempDir dir;
    fillPictured(dir);
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    RunDetailsDialog *d = openDetails(w, 1);
    ASSERT_NE(d, nullptr);
    QTableView *t = d->splitsTable();
    for (RunProfileView *p : d->profiles())
        EXPECT_FALSE(p->marked());
    const QImage before = d->profiles()[0]->grab().toImage();

    // The third kilometre, by a click on its row.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(2, 1)).center());
    for (RunProfileView *p : d->profiles()) {
        ASSERT_TRUE(p->marked());
        EXPECT_DOUBLE_EQ(p->marked()->first, 2.0);
        EXPECT_DOUBLE_EQ(p->marked()->second, 3.0);
    }
    // On the picture: tinted inside the stretch, as before outside it.
    RunProfileView *p = d->profiles()[0];
    const QImage after = p->grab().toImage();
    const QRectF plot = p->drawing().plotArea(QSizeF(p->size()));
    const int y = int(plot.top()) + 4;
    const int inside = int(p->xOfValue(2.5)), outside = int(p->xOfValue(4.5));
    EXPECT_EQ(before.pixelColor(inside, y), QColor(192, 192, 192));
    EXPECT_NE(after.pixelColor(inside, y), before.pixelColor(inside, y));
    EXPECT_GT(after.pixelColor(inside, y).blue(), after.pixelColor(inside, y).red());
    EXPECT_EQ(after.pixelColor(outside, y), before.pixelColor(outside, y));
    saveGrab(*d, QStringLiteral("run_details_split_marked.png"));

    // The keys move it on; the last split carries the rest.
    t->setCurrentIndex(t->model()->index(5, 0));
    EXPECT_DOUBLE_EQ(p->marked()->first, 5.0);
    EXPECT_NEAR(p->marked()->second, 6.0, 1e-9);
}

TEST(RunDetailsWindow, RunWithoutHeartRateOrAltitudeSaysSoInItsProfiles)
{
    TempDir dir;
    fillPictured(dir);
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    RunDetailsDialog *d = openDetails(w, 2);
    ASSERT_NE(d, nullptr);
    const auto profiles = d->profiles();
    ASSERT_EQ(profiles.size(), 3u);
    const struct {
        size_t profile;
        bool values;
        QString note;
    } cases[] = {
        {0, false, QString::fromUtf8("Záznam nemá nadmořskou výšku.")},
        {1, true, QString()},
        {2, false, QString::fromUtf8("Záznam nemá měření tepové frekvence.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.profile);
        RunProfileView *p = profiles[c.profile];
        EXPECT_EQ(p->hasValues(), c.values);
        const QImage img = p->grab().toImage();
        const QRect plot = p->drawing().plotArea(QSizeF(p->size())).toRect().adjusted(2, 2, -2, -2);
        if (c.values) {
            EXPECT_GT(inkIn(img, plot, [](QColor c) { return c == QColor(255, 0, 0); }), 50);
            continue;
        }
        EXPECT_EQ(p->drawing().emptyNote(), c.note);
        // The note is written in the plot; no line is drawn there.
        EXPECT_GT(inkIn(img, plot, [](QColor c) { return qGray(c.rgb()) < 100; }), 50);
        EXPECT_EQ(inkIn(img, plot, [](QColor c) { return c == QColor(255, 0, 0); }), 0);
    }
    // No zone has time without a reading: the bars stay empty.
    if (d->zoneBars()) {
        const QImage bars = d->zoneBars()->grab().toImage();
        EXPECT_EQ(inkIn(bars, bars.rect(), [](QColor c) { return c.saturation() > 100; }), 0);
    }
    EXPECT_TRUE(d->bestLabels().size() == 1u);
    saveGrab(*d, QStringLiteral("run_details_bare_run.png"));
}

// Without any fastest stretch the details say why: the run is shorter than
// the shortest best, or each kilometre of it crosses a jump of the position.
TEST(RunDetailsWindow, NoFastestStretchIsExplained)
{
    TempDir dir;
    {
        TrackStore s(dir.file("behy.cds"));
        std::vector<TrackPoint> pts;
        testsupport::RunBuilder shortRun(1, QDateTime(QDate(2024, 5, 1), QTime(7, 0)), 300, 12, 150);
        for (int leg = 0; leg < 5; ++leg)
            shortRun.add(100, 30, 300, 12, 150);
        pts = shortRun.points();
        // 1.5 km with the point in the middle 5 km off to the north.
        testsupport::RunBuilder jump(2, QDateTime(QDate(2024, 5, 2), QTime(7, 0)), 300, 12, 150,
                                     qint32(pts.size()) + 1);
        for (int leg = 0; leg < 15; ++leg)
            jump.add(100, 30, 300, 12, 150);
        std::vector<TrackPoint> jumped = jump.points();
        jumped[7].lat += 5.0 / 111.19;
        pts.insert(pts.end(), jumped.begin(), jumped.end());
        s.appendPoints(pts);
    }
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    const struct {
        qint32 run;
        const char *text;
    } cases[] = {{1, "Záznam je kratší než 1 km."}, {2, "Každý úsek 1 km obsahuje skok polohy GPS."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.run);
        RunDetailsDialog *d = openDetails(w, c.run);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->bestLabels().empty());
        QLabel *none = d->findChild<QLabel *>(QStringLiteral("NoBests"));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->text(), QString::fromUtf8(c.text));
    }
}
