#pragma once
// "Přehled tréninku": the totals per week, month or year, a bar chart of the
// distance per period and the personal bests. It shows what the core
// computed from the runs' figures and computes nothing itself.
#include "runs/training.h"

#include <QDialog>
#include <QLocale>
#include <QStringList>
#include <array>
#include <vector>

class FormView;
class QChartView;
class QTabWidget;
class RaceEstimateView;
class QComboBox;
class QLabel;
class QRadioButton;
class QTableWidget;

class TrainingOverviewDialog : public QDialog
{
    Q_OBJECT
  public:
    // `today` decides the current period, which the chart marks.
    // `zoneSets` give each period's time in heart-rate zones.
    TrainingOverviewDialog(std::vector<training::RunFigures> runs, const QDate &today, const QLocale &locale,
                           QWidget *parent = nullptr, std::vector<ZoneSet> zoneSets = {});

    void setGrouping(training::Grouping by);
    // New figures and zone sets (the file changed), shown under the grouping
    // chosen now.
    void setData(std::vector<training::RunFigures> runs, std::vector<ZoneSet> zoneSets);
    training::Grouping grouping() const { return m_by; }
    // The sport counted (running when opened), or every sport.
    void setSport(std::optional<Sport> sport);
    QComboBox *sportBox() const { return m_sportBox; }

    QRadioButton *groupingButton(training::Grouping by) const { return m_buttons[size_t(by)]; }
    QTableWidget *totalsTable() const { return m_totals; }
    QTableWidget *bestsTable() const { return m_bests; }
    QChartView *chartView() const { return m_chart; }
    // Names the runs whose position jumps; hidden when there are none.
    QLabel *impossibleLegsNotice() const { return m_notice; }
    // The pages "Přehled tréninku" and "Forma", and the race estimate.
    QTabWidget *tabs() const { return m_tabs; }
    FormView *formView() const { return m_form; }
    RaceEstimateView *raceEstimate() const { return m_race; }
    // The line under the chart on the period still running.
    QLabel *currentPeriodNote() const { return m_currentNote; }
    // What the chart's bar `index` (oldest first) shows on hover.
    QString barToolTip(int index) const;

  signals:
    // A double click on a personal best asks for its run's details.
    void runRequested(qint32 run);

  private:
    void fillTotals();
    void fillChart();
    void fillBests();
    void fillForm();

    std::vector<training::RunFigures> m_allRuns;
    std::vector<training::RunFigures> m_runs; // of the sport chosen
    std::optional<Sport> m_sport = Sport::Running;
    QComboBox *m_sportBox = nullptr;
    std::vector<ZoneSet> m_zoneSets;
    QDate m_today;
    training::Grouping m_by = training::Grouping::Week;
    std::array<QRadioButton *, 3> m_buttons{};
    QTableWidget *m_totals = nullptr;
    QTableWidget *m_bests = nullptr;
    QChartView *m_chart = nullptr;
    QLabel *m_notice = nullptr;
    QTabWidget *m_tabs = nullptr;
    FormView *m_form = nullptr;
    RaceEstimateView *m_race = nullptr;
    QLabel *m_currentNote = nullptr;
    QStringList m_barTips;
};
