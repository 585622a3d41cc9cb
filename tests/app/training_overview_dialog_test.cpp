// "Zpracování" → "Přehled tréninku": the totals newest first under a switch
// of week, month and year, the chart of the last periods with the current
// one marked, and the personal bests, whose double click opens the run.
#include "app/form_view.h"
#include "app/main_window.h"
#include "app/run_details_dialog.h"
#include "app/training_overview_dialog.h"
#include "run_fixtures.h"
#include "runs/run_summary_text.h"
#include "runs/training.h"
#include "runs/training_texts.h"
#include "store/track_store.h"
#include "test_support.h"
#include "window_fixtures.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

using testsupport::TempDir;

namespace
{

const QLocale kCzech(QLocale::Czech, QLocale::CzechRepublic);

void fill(const QString &path)
{
    TrackStore s(path);
    training::keepFigures(s);
    s.appendPoints(testsupport::overviewHistory());
}

QStringList row(QTableWidget *t, int r)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << t->item(r, c)->text();
    return out;
}

// Every label and button shows its whole text; the tables' columns hold
// their texts and fit without scrolling sideways.
void expectTextsWhole(TrainingOverviewDialog &d)
{
    // A label that wraps its words shows its whole text on more lines; one
    // on the page not shown is laid out when it is.
    for (QLabel *l : d.findChildren<QLabel *>())
        if (!l->wordWrap() && l->isVisible())
            EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << qPrintable(l->text());
    for (QAbstractButton *b : d.findChildren<QAbstractButton *>()) {
        if (b->text().isEmpty() || !b->isVisible())
            continue; // a table's corner button
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << qPrintable(b->text());
    }
    for (QTableWidget *t : {d.totalsTable(), d.bestsTable()}) {
        const QFontMetrics fm(t->font());
        const QFontMetrics hfm(t->horizontalHeader()->font());
        for (int c = 0; c < t->columnCount(); ++c) {
            // A header may stand on two lines.
            for (const QString &line : t->horizontalHeaderItem(c)->text().split(QLatin1Char('\n')))
                EXPECT_GE(t->columnWidth(c), hfm.horizontalAdvance(line) + 8) << qPrintable(line);
            for (int r = 0; r < t->rowCount(); ++r)
                EXPECT_GE(t->columnWidth(c), fm.horizontalAdvance(t->item(r, c)->text()) + 6)
                    << r << "," << c;
        }
        EXPECT_LE(t->horizontalHeader()->length(), t->viewport()->width() + 1) << qPrintable(t->objectName());
    }
    // Every best shows without scrolling.
    EXPECT_FALSE(d.bestsTable()->verticalScrollBar()->isVisible());
}

struct Bars {
    QStringList periods;
    QList<qreal> past, current;
};

Bars bars(TrainingOverviewDialog &d)
{
    Bars b;
    QChart *chart = d.chartView()->chart();
    auto *series = qobject_cast<QStackedBarSeries *>(chart->series().value(0));
    if (!series || series->barSets().size() != 2)
        return b;
    for (int i = 0; i < series->barSets()[0]->count(); ++i) {
        b.past << series->barSets()[0]->at(i);
        b.current << series->barSets()[1]->at(i);
    }
    auto *axis = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
    if (axis)
        b.periods = axis->categories();
    return b;
}

// The labels of the chart's distance axis, as its range and tick count
// give them.
QStringList distanceLabels(TrainingOverviewDialog &d)
{
    auto *axis = qobject_cast<QValueAxis *>(d.chartView()->chart()->axes(Qt::Vertical).value(0));
    if (!axis)
        return {};
    QStringList out;
    const int n = axis->tickCount();
    for (int i = 0; i < n; ++i) {
        const double v = axis->min() + (axis->max() - axis->min()) * i / (n - 1);
        out << QString::asprintf(axis->labelFormat().toLatin1().constData(), v);
    }
    return out;
}

} // namespace

TEST(TrainingOverviewWindow, TotalsChartAndBestsInEachGrouping)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const TrackStore store(dir.file("behy.cds"), TrackStore::Mode::ReadOnly);
    // Every reading is 150 bpm: zone 3 of this set, from the second run on.
    const ZoneSet set{QDate(2024, 5, 6), ZoneMethod::HrMax, 190, std::nullopt, {95, 114, 133, 152, 171, 190}};
    TrainingOverviewDialog d(training::allRunFigures(store), QDate(2025, 1, 3), kCzech, nullptr, {set});
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Přehled tréninku"));
    EXPECT_TRUE(d.isSizeGripEnabled());
    EXPECT_NE(d.minimumSize(), d.maximumSize());
    EXPECT_EQ(d.groupingButton(training::Grouping::Week)->text(), QStringLiteral("Týden"));
    EXPECT_EQ(d.groupingButton(training::Grouping::Month)->text(), QStringLiteral("Měsíc"));
    EXPECT_EQ(d.groupingButton(training::Grouping::Year)->text(), QStringLiteral("Rok"));
    EXPECT_TRUE(d.groupingButton(training::Grouping::Week)->isChecked());

    QTableWidget *t = d.totalsTable();
    ASSERT_EQ(t->columnCount(), 14);
    const char *headers[] = {"Období",
                             "Běhy",
                             "Vzdálenost [km]",
                             "Celkový čas",
                             "Čas v pohybu",
                             "Stoupání [m]",
                             "Průměrné tempo",
                             "Nejdelší běh [km]",
                             "Pod Z1",
                             "Z1",
                             "Z2",
                             "Z3",
                             "Z4",
                             "Z5"};
    // Headers of more than one word stand on two lines, so that all
    // fourteen columns fit the window.
    for (int c = 0; c < 14; ++c)
        EXPECT_EQ(t->horizontalHeaderItem(c)->text().replace(QLatin1Char('\n'), QLatin1Char(' ')),
                  QString::fromUtf8(headers[c]));
    ASSERT_EQ(t->rowCount(), 3);
    // Weeks by their days beside the ISO week; before the zone set's first
    // day a week has no zones ("–"), which is not the same as 0:00.
    EXPECT_EQ(row(t, 0),
              QStringList({"2025-W01 (30. 12. 2024–5. 1. 2025)", "1", "6,00", "29:00", "29:00", "0",
                           "4:50 min/km", "6,00", "0:00", "0:00", "0:00", "29:00", "0:00", "0:00"}));
    EXPECT_EQ(row(t, 1),
              QStringList({"2024-W19 (6.–12. 5. 2024)", "1", "1,00", "4:50", "4:50", "0", "4:50 min/km",
                           "1,00", "0:00", "0:00", "0:00", "4:50", "0:00", "0:00"}));
    EXPECT_EQ(row(t, 2), QStringList({"2024-W18 (29. 4.–5. 5. 2024)", "1", "2,00", "10:00", "10:00", "0",
                                      "5:00 min/km", "2,00", "–", "–", "–", "–", "–", "–"}));

    Bars b = bars(d);
    ASSERT_EQ(b.periods.size(), 52);
    EXPECT_EQ(b.periods.back(), QStringLiteral("2025-W01"));
    EXPECT_NEAR(b.current.back(), 6, 1e-5);
    EXPECT_EQ(b.past.back(), 0);
    EXPECT_EQ(std::count_if(b.current.begin(), b.current.end(), [](qreal v) { return v != 0; }), 1);
    const auto w19 = b.periods.indexOf(QStringLiteral("2024-W19"));
    ASSERT_GE(w19, 0);
    EXPECT_NEAR(b.past[w19], 1, 1e-5);
    // Each bar tells its value on hover; the running week is explained.
    EXPECT_EQ(d.barToolTip(int(w19)), QStringLiteral("2024-W19 (6.–12. 5. 2024): 1,00 km"));
    EXPECT_EQ(d.barToolTip(51), QStringLiteral("2025-W01 (30. 12. 2024–5. 1. 2025): 6,00 km (probíhá)"));
    {
        auto *series = qobject_cast<QStackedBarSeries *>(d.chartView()->chart()->series().value(0));
        ASSERT_NE(series, nullptr);
        emit series->barSets()[0]->hovered(true, int(w19));
        EXPECT_EQ(QToolTip::text(), d.barToolTip(int(w19)));
        emit series->barSets()[0]->hovered(false, int(w19));
    }
    EXPECT_EQ(
        d.currentPeriodNote()->text(),
        QStringLiteral("Oranžový sloupec je tento týden (30. 12. 2024–5. 1. 2025): ještě neskončil, jeho "
                       "vzdálenost ještě poroste."));
    EXPECT_TRUE(d.currentPeriodNote()->isVisible());
    expectTextsWhole(d);
    saveGrab(d, QStringLiteral("training_overview_week.png"));

    d.groupingButton(training::Grouping::Month)->click();
    EXPECT_EQ(d.grouping(), training::Grouping::Month);
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(row(t, 1), QStringList({"květen 2024", "2", "3,00", "14:50", "14:50", "0", "4:57 min/km",
                                      "2,00", "0:00", "0:00", "0:00", "4:50", "0:00", "0:00"}));
    EXPECT_EQ(row(t, 0)[0], QStringLiteral("leden 2025"));
    b = bars(d);
    ASSERT_EQ(b.periods.size(), 24);
    EXPECT_EQ(b.periods.back(), QStringLiteral("leden 2025"));
    EXPECT_EQ(b.periods.front(), QStringLiteral("únor 2023"));
    EXPECT_EQ(d.barToolTip(23), QStringLiteral("leden 2025: 6,00 km (probíhá)"));
    EXPECT_EQ(
        d.currentPeriodNote()->text(),
        QStringLiteral("Oranžový sloupec je tento měsíc (leden 2025): ještě neskončil, jeho vzdálenost ještě "
                       "poroste."));
    expectTextsWhole(d);
    saveGrab(d, QStringLiteral("training_overview_month.png"));

    d.groupingButton(training::Grouping::Year)->click();
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(row(t, 0)[0], QStringLiteral("2025"));
    b = bars(d);
    EXPECT_EQ(b.periods, QStringList({"2024", "2025"}));
    EXPECT_NEAR(b.past[0], 3, 1e-5);
    EXPECT_NEAR(b.current[1], 6, 1e-5);

    QTableWidget *bests = d.bestsTable();
    ASSERT_EQ(bests->rowCount(), 5);
    const QString date = kCzech.toString(QDate(2025, 1, 2), runtext::shortDateFormat(kCzech));
    EXPECT_EQ(row(bests, 0), QStringList({"1 km", "4:00", "4:00 min/km", date, "3"}));
    EXPECT_EQ(row(bests, 1), QStringList({"5 km", "24:00", "4:48 min/km", date, "3"}));
    EXPECT_EQ(row(bests, 2), QStringList({"10 km", "–", "–", "–", "–"}));
    EXPECT_EQ(row(bests, 3)[0], QStringLiteral("Půlmaraton"));
    EXPECT_EQ(row(bests, 4)[0], QStringLiteral("Maraton"));
}

// No run in the last 52 weeks: the distance axis reads 0 and 1, no label
// twice; with runs, whole round steps above the longest bar.
TEST(TrainingOverviewWindow, DistanceAxisHasRoundLabelsEachOnce)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const TrackStore store(dir.file("behy.cds"), TrackStore::Mode::ReadOnly);
    TrainingOverviewDialog d(training::allRunFigures(store), QDate(2027, 6, 1), kCzech);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(distanceLabels(d), QStringList({"0", "1"}));
    saveGrab(d, QStringLiteral("training_overview_empty_weeks.png"));
    // The years hold 3 and 6 km: steps of 2 up to 8, a tenth above 6.
    d.groupingButton(training::Grouping::Year)->click();
    EXPECT_EQ(distanceLabels(d), QStringList({"0", "2", "4", "6", "8"}));
}

// A run whose position jumps 5 km away and back keeps its distance in the
// totals; its period is marked and a note names the run.
TEST(TrainingOverviewWindow, RunWithAJumpIsMarkedAndNamed)
{
    std::vector<TrackPoint> pts = testsupport::overviewHistory();
    for (TrackPoint &p : pts)
        if (p.id == 27) // the sixth point of run 2
            p.lat += 5.0 / 111.19;
    std::vector<training::RunFigures> runs;
    for (qint32 run = 1; run <= 3; ++run) {
        std::vector<TrackPoint> of;
        std::copy_if(pts.begin(), pts.end(), std::back_inserter(of),
                     [&](const TrackPoint &p) { return p.run == run; });
        runs.push_back(training::runFigures(of, Sport::Running));
    }
    TrainingOverviewDialog d(runs, QDate(2025, 1, 3), kCzech);
    d.show();
    QApplication::processEvents();
    QTableWidget *t = d.totalsTable();
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->item(1, 0)->text(), QStringLiteral("2024-W19 (6.–12. 5. 2024) *"));
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("2025-W01 (30. 12. 2024–5. 1. 2025)"));
    EXPECT_GT(kCzech.toDouble(t->item(1, 2)->text()), 10);
    ASSERT_FALSE(d.impossibleLegsNotice()->isHidden());
    EXPECT_EQ(d.impossibleLegsNotice()->text(),
              QStringLiteral("* ") + QString::fromUtf8(trainingtext::kImpossibleLegs).arg("43,2", "2"));
    EXPECT_EQ(row(d.bestsTable(), 0)[4], QStringLiteral("3"));
    expectTextsWhole(d);
    saveGrab(d, QStringLiteral("training_overview_jump.png"));

    // The same jump in a ride, shown with every sport: each sport's limit.
    std::vector<TrackPoint> ride;
    for (const TrackPoint &p : pts)
        if (p.run == 2)
            ride.push_back(p);
    for (TrackPoint &p : ride)
        p.run = 4;
    std::vector<training::RunFigures> withRide = runs;
    withRide.push_back(training::runFigures(ride, Sport::Cycling));
    d.setData(withRide, {});
    d.setSport(std::nullopt);
    EXPECT_EQ(d.impossibleLegsNotice()->text(),
              QStringLiteral("* Úseky rychlejší, než daný sport dovoluje (skok polohy GPS), mají tyto běhy: "
                             "běh nad 43,2 km/h – 2; kolo nad 108 km/h – 4. Jejich vzdálenost je v součtech "
                             "taková, jakou ukazuje seznam běhů; osobní rekordy se přes tyto úseky neměří."));
    expectTextsWhole(d);
    saveGrab(d, QStringLiteral("training_overview_jump_sports.png"));
    d.setSport(Sport::Running);

    // Without such runs the note is gone.
    d.setData({runs[0], runs[2]}, {});
    EXPECT_TRUE(d.impossibleLegsNotice()->isHidden());
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("2025-W01 (30. 12. 2024–5. 1. 2025)"));
}

TEST(TrainingOverviewWindow, MenuOpensItAndADoubleClickedBestOpensItsRun)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    ASSERT_NE(w.overviewAction, nullptr);
    EXPECT_EQ(w.overviewAction->text().remove(QLatin1Char('&')), QStringLiteral("Přehled tréninku"));
    EXPECT_TRUE(w.processingMenu->actions().contains(w.overviewAction));

    // Neither window is modal: the run list stays at hand.
    w.overviewAction->trigger();
    auto *d = shownWindow<TrainingOverviewDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The details open over the overview; Escape closes them, then it.
    emit d->bestsTable()->cellDoubleClicked(0, 1);
    auto *details = shownWindow<RunDetailsDialog>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->windowTitle(), QStringLiteral("Detail záznamu č. 3"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(details, &esc);
    EXPECT_FALSE(details->isVisible());
    QApplication::sendEvent(d, &esc);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(msg.shown().empty());
}

TEST(TrainingOverviewWindow, BestWithoutARunOpensNothing)
{
    TrainingOverviewDialog d({}, QDate(2025, 1, 3), kCzech);
    d.show();
    int asked = 0;
    QObject::connect(&d, &TrainingOverviewDialog::runRequested, [&](qint32) { ++asked; });
    emit d.bestsTable()->cellDoubleClicked(0, 0);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(d.totalsTable()->rowCount(), 0);
    EXPECT_EQ(bars(d).periods.size(), 52);
    expectTextsWhole(d);
}

// Looking writes nothing: runs stored without their figures (by an older
// program) are measured for the overview, and the file keeps its bytes, its
// time and its lack of a backup until something is really written; then the
// measured figures are kept with it.
TEST(TrainingOverviewWindow, LookingChangesNoByteAndTheNextWriteKeepsTheFigures)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    {
        TrackStore s(path); // no figures maker: the runs have none
        s.appendPoints(testsupport::overviewHistory());
    }
    const QByteArray before = testsupport::readFile(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    ScriptedMessenger msg;
    {
        MainWindow w(windowOptions(dir, msg));
        ASSERT_TRUE(w.waitForCheck());
        w.overviewAction->trigger();
        auto *d = shownWindow<TrainingOverviewDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_GT(d->totalsTable()->rowCount(), 0);
        d->reject();
        EXPECT_EQ(testsupport::readFile(path), before);
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
        EXPECT_FALSE(QFileInfo::exists(path + ".bak"));

        ASSERT_TRUE(w.workspace().setComment(1, QStringLiteral("po přehledu")));
    }
    EXPECT_TRUE(msg.shown().empty());
    const TrackStore reader(path, TrackStore::Mode::ReadOnly);
    for (const TrackStore::RunWithFigures &r : reader.runsWithFigures())
        EXPECT_TRUE(training::unpack(r.figures, r.summary)) << "run " << r.summary.run;
}

// Running alone unless another sport, or every sport, is chosen.
TEST(TrainingOverviewWindow, CountsTheChosenSport)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    {
        TrackStore s(dir.file("behy.cds"));
        ASSERT_TRUE(s.setSport({2}, Sport::Cycling));
    }
    const TrackStore store(dir.file("behy.cds"), TrackStore::Mode::ReadOnly);
    const std::vector<training::RunFigures> all = training::allRunFigures(store);
    TrainingOverviewDialog d(all, QDate(2025, 1, 3), kCzech);
    d.setGrouping(training::Grouping::Year);
    d.show();
    QApplication::processEvents();
    auto counted = [&] {
        int runs = 0;
        for (int r = 0; r < d.totalsTable()->rowCount(); ++r)
            runs += d.totalsTable()->item(r, 1)->text().toInt();
        return runs;
    };
    EXPECT_EQ(d.sportBox()->currentText(), QStringLiteral("Běh"));
    EXPECT_EQ(counted(), int(all.size()) - 1);
    QStringList items;
    for (int i = 0; i < d.sportBox()->count(); ++i)
        items << d.sportBox()->itemText(i);
    EXPECT_EQ(items, (QStringList{"Běh", "Kolo", "Chůze", "Turistika", "Jiné", "Vše"}));
    d.sportBox()->setCurrentIndex(5);
    emit d.sportBox()->activated(5);
    EXPECT_EQ(counted(), int(all.size()));
    d.setSport(Sport::Cycling);
    EXPECT_EQ(counted(), 1);
    EXPECT_EQ(d.sportBox()->currentText(), QStringLiteral("Kolo"));
    expectTextsWhole(d);
    saveGrab(d, QStringLiteral("training_overview_cycling.png"));
}

// The page "Forma": a year of fitness, fatigue and form with the daily load,
// today's values and what they mean, a hover that names the day's runs; and
// the race estimate beside the bests.
TEST(TrainingOverviewWindow, FormPageAndRaceEstimate)
{
    // 10 km at 12 km/h with a stop, at 150 bpm, three and ten days ago.
    const QDate today(2026, 12, 15);
    std::vector<training::RunFigures> runs;
    for (const auto &[run, ago] : {std::pair{1, 10}, std::pair{2, 3}}) {
        std::vector<TrackPoint> pts = testsupport::tenKilometresWithStop(run, run * 1000);
        for (TrackPoint &p : pts)
            p.date = today.addDays(-ago);
        runs.push_back(training::runFigures(pts, Sport::Running));
    }
    ZoneSet set;
    set.validFrom = QDate(2026, 1, 1);
    set.method = ZoneMethod::HrReserve;
    set.maxBpm = 190;
    set.restBpm = 60;
    set.bounds = {125, 138, 151, 164, 177, 190};
    TrainingOverviewDialog d(runs, today, kCzech, nullptr, {set});
    d.show();
    d.tabs()->setCurrentWidget(d.formView());
    QApplication::processEvents();

    const std::vector<form::Day> &days = d.formView()->chart()->days();
    ASSERT_EQ(days.size(), 365u);
    EXPECT_EQ(days.back().date, today);
    const form::Day &ran = days[days.size() - 4];
    EXPECT_GT(ran.load, 50.0);
    EXPECT_EQ(ran.runNumbers, std::vector<qint32>{2});
    const std::vector<form::Day> expected = form::days(runs, {set}, today, today);
    EXPECT_EQ(d.formView()->todayLabel()->text(), QStringLiteral("Dnes: kondice %1 · únava %2 · forma %3")
                                                      .arg(kCzech.toString(expected[0].fitness, 'f', 1),
                                                           kCzech.toString(expected[0].fatigue, 'f', 1),
                                                           kCzech.toString(expected[0].form, 'f', 1)));
    EXPECT_FALSE(d.formView()->meaningLabel()->text().isEmpty());
    EXPECT_TRUE(d.formView()->withoutLoadLabel()->isHidden());

    // The hover of the day of run 2 names it, with its load.
    FormChart *chart = d.formView()->chart();
    const QString hover = chart->hoverText(days.size() - 4);
    EXPECT_TRUE(hover.contains(QStringLiteral("Běhy: 2"))) << hover.toStdString();
    EXPECT_TRUE(hover.contains(QStringLiteral("Zátěž: ") + kCzech.toString(ran.load, 'f', 1)));
    // The plot leaves 12 pixels on the right; today is its last column.
    ASSERT_TRUE(chart->dayAt(chart->width() - 13));
    EXPECT_EQ(*chart->dayAt(chart->width() - 13), days.size() - 1);
    EXPECT_FALSE(chart->dayAt(chart->width() - 2));
    saveGrab(d, QStringLiteral("training_overview_form.png"));

    // The estimate comes from the 5 km of 25:00 in run 1 or 2 (the earlier
    // of equal bests), both within the year.
    d.tabs()->setCurrentIndex(0);
    QTableWidget *race = d.raceEstimate()->table();
    ASSERT_EQ(race->rowCount(), 4);
    EXPECT_EQ(race->item(0, 0)->text(), QStringLiteral("5 km"));
    EXPECT_EQ(race->item(0, 1)->text(), QStringLiteral("25:00"));
    EXPECT_EQ(race->item(0, 2)->text(), QStringLiteral("25:00"));
    EXPECT_TRUE(d.raceEstimate()->sourceLabel()->text().startsWith(
        QStringLiteral("Odhad z nejlepšího výkonu: 5 km za 25:00")))
        << d.raceEstimate()->sourceLabel()->text().toStdString();
    saveGrab(d, QStringLiteral("training_overview_estimate.png"));

    // Without a set holding both rates nothing has a load, and the page says
    // what to do.
    ZoneSet noRest = set;
    noRest.method = ZoneMethod::HrMax;
    noRest.restBpm.reset();
    d.setData(runs, {noRest});
    EXPECT_EQ(
        d.formView()->meaningLabel()->text(),
        QStringLiteral(
            "Zatím žádný běh nemá zátěž: v „Tepových zónách“ doplňte maximální a klidový tep a pohlaví."));
    EXPECT_EQ(d.formView()->withoutLoadLabel()->text().left(38),
              QStringLiteral("2 běhy v tomto období nemají zátěž: ch"));
}
