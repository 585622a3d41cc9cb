#include "app/training_overview_dialog.h"

#include "app/form_view.h"
#include "chart/axis_ticks.h"
#include "runs/form_texts.h"
#include "runs/run_summary_text.h"
#include "runs/training_texts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cstdlib>

namespace
{

// The bars of the past periods and the one of the current period, which
// stands out.
const QColor kPastBar(0x4a, 0x7e, 0xbb);
const QColor kCurrentBar(0xe0, 0x6c, 0x1f);
// Steps of the distance axis, at most: the chart is a few hundred pixels
// high.
constexpr int kDistanceTicks = 5;

QTableWidget *makeTable(const QStringList &headers, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setMinimumSectionSize(t->fontMetrics().height() + 4);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 4);
    // The columns share the width, so that the figures stand near their
    // headers rather than one wide last column.
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setWordWrap(false);
    return t;
}

// A header of more than one word on two lines, broken at the space nearest
// its middle: fourteen columns fit the window's width only so.
QString twoLines(const QString &header)
{
    qsizetype best = -1;
    for (qsizetype i = header.indexOf(QLatin1Char(' ')); i >= 0; i = header.indexOf(QLatin1Char(' '), i + 1))
        if (best < 0 || std::abs(header.size() - 2 * i) < std::abs(header.size() - 2 * best))
            best = i;
    if (best < 0)
        return header;
    QString out = header;
    out[best] = QLatin1Char('\n');
    return out;
}

void setRow(QTableWidget *t, int row, const QStringList &texts)
{
    for (int c = 0; c < texts.size(); ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        // The period and the name read from the left, the figures from the
        // right, so that their digits line up.
        item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(row, c, item);
    }
}

QLabel *caption(const char *text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setAccessibleName(l->text());
    l->setBuddy(buddy);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TrainingOverviewDialog::TrainingOverviewDialog(std::vector<training::RunFigures> runs, const QDate &today,
                                               const QLocale &locale, QWidget *parent,
                                               std::vector<ZoneSet> zoneSets)
    : QDialog(parent), m_allRuns(std::move(runs)), m_zoneSets(std::move(zoneSets)), m_today(today)
{
    setObjectName(QStringLiteral("TrainingOverviewDialog"));
    setWindowTitle(QString::fromUtf8(trainingtext::kTitle));
    // An ordinary window beside the run list, which the user may maximise.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setLocale(locale);

    // The totals, the chart and the bests on one page, form and fitness on
    // the other.
    m_tabs = new QTabWidget(this);
    auto *overviewPage = new QWidget(m_tabs);
    auto *outer = new QVBoxLayout(overviewPage);

    auto *switchRow = new QHBoxLayout;
    auto *group = new QButtonGroup(this);
    for (training::Grouping by :
         {training::Grouping::Week, training::Grouping::Month, training::Grouping::Year}) {
        auto *b = new QRadioButton(training::groupingName(by), this);
        b->setAccessibleName(b->text());
        group->addButton(b, int(by));
        switchRow->addWidget(b);
        m_buttons[size_t(by)] = b;
    }
    switchRow->addStretch(1);
    // Running alone unless chosen otherwise: a ride is not a faster run.
    m_sportBox = new QComboBox(this);
    for (Sport s : kSports)
        m_sportBox->addItem(runtext::sportLabel(s), int(s));
    m_sportBox->addItem(QString::fromUtf8(trainingtext::kEverySport), -1);
    auto *sportLabel = new QLabel(QString::fromUtf8(trainingtext::kSportChoice), this);
    sportLabel->setBuddy(m_sportBox);
    m_sportBox->setAccessibleName(QString::fromUtf8(trainingtext::kSportChoice));
    switchRow->addWidget(sportLabel);
    switchRow->addWidget(m_sportBox);
    outer->addLayout(switchRow);
    m_runs = training::ofSport(m_allRuns, m_sport);

    QStringList headers = training::totalsHeaders();
    for (QString &h : headers)
        h = twoLines(h);
    m_totals = makeTable(headers, this);
    m_totals->setObjectName(QStringLiteral("TotalsTable"));
    // Each column keeps the width of its texts; a window made narrower than
    // they need scrolls the table sideways.
    m_totals->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_totals->horizontalHeader()->setStretchLastSection(false);
    m_totals->setAccessibleName(QString::fromUtf8(trainingtext::kTitle));
    outer->addWidget(m_totals, 3);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("ImpossibleLegsNotice"));
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    outer->addWidget(m_notice);

    m_chart = new QChartView(this);
    m_chart->setObjectName(QStringLiteral("DistanceChart"));
    m_chart->setAccessibleName(QString::fromUtf8(trainingtext::kChartTitle));
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumHeight(260);
    outer->addWidget(m_chart, 3);
    // The period still running has a bar of its own colour; one line says why.
    m_currentNote = new QLabel(this);
    m_currentNote->setObjectName(QStringLiteral("CurrentPeriodNote"));
    QPalette notePalette = m_currentNote->palette();
    notePalette.setColor(QPalette::WindowText, kCurrentBar.darker(130));
    m_currentNote->setPalette(notePalette);
    outer->addWidget(m_currentNote);

    m_bests = makeTable(training::bestsHeaders(), this);
    m_bests->setObjectName(QStringLiteral("BestsTable"));
    m_bests->setAccessibleName(QString::fromUtf8(trainingtext::kBestsTitle));
    // The race estimate beside the bests it comes from.
    auto *bestsRow = new QHBoxLayout;
    auto *bestsColumn = new QVBoxLayout;
    bestsColumn->addWidget(caption(trainingtext::kBestsTitle, m_bests, this));
    bestsColumn->addWidget(m_bests, 0);
    bestsColumn->addStretch(1); // the bests at the top, beside the estimate's title
    bestsRow->addLayout(bestsColumn, 3);
    m_race = new RaceEstimateView(locale, this);
    m_race->setObjectName(QStringLiteral("RaceEstimate"));
    bestsRow->addWidget(m_race, 2);
    outer->addLayout(bestsRow);
    m_tabs->addTab(overviewPage, QString::fromUtf8(trainingtext::kTitle));
    m_form = new FormView(locale, m_tabs);
    m_form->setObjectName(QStringLiteral("FormView"));
    m_tabs->addTab(m_form, QString::fromUtf8(formtext::kForm));
    auto *top = new QVBoxLayout(this);
    top->addWidget(m_tabs);
    connect(m_bests, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const QTableWidgetItem *item = m_bests->item(row, 0);
        const qint32 run = item ? item->data(Qt::UserRole).toInt() : 0;
        if (run > 0)
            emit runRequested(run);
    });

    fillBests();
    fillForm();
    setGrouping(training::Grouping::Week);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { setGrouping(training::Grouping(id)); });
    connect(m_sportBox, &QComboBox::activated, this, [this](int index) {
        const int v = m_sportBox->itemData(index).toInt();
        setSport(v < 0 ? std::nullopt : std::optional<Sport>(Sport(v)));
    });
    resize(1000, 760);
}

void TrainingOverviewDialog::setGrouping(training::Grouping by)
{
    m_by = by;
    m_buttons[size_t(by)]->setChecked(true);
    fillTotals();
    fillChart();
}

void TrainingOverviewDialog::setSport(std::optional<Sport> sport)
{
    m_sport = sport;
    m_sportBox->setCurrentIndex(m_sportBox->findData(sport ? int(*sport) : -1));
    m_runs = training::ofSport(m_allRuns, m_sport);
    fillBests();
    setGrouping(m_by);
}

void TrainingOverviewDialog::setData(std::vector<training::RunFigures> runs, std::vector<ZoneSet> zoneSets)
{
    m_allRuns = std::move(runs);
    m_runs = training::ofSport(m_allRuns, m_sport);
    m_zoneSets = std::move(zoneSets);
    fillBests();
    fillForm();
    setGrouping(m_by);
}

void TrainingOverviewDialog::fillForm()
{
    // Every sport loads the body; the race estimate is of running alone,
    // whatever the totals count.
    m_form->setData(m_allRuns, m_zoneSets, m_today);
    m_race->setData(training::ofSport(m_allRuns, Sport::Running), m_today);
}

void TrainingOverviewDialog::fillTotals()
{
    const std::vector<training::PeriodTotals> rows = training::totals(m_runs, m_by, m_zoneSets);
    m_totals->setRowCount(int(rows.size()));
    const QString mark = QString::fromUtf8(trainingtext::kImpossibleLegsMark);
    // Newest first: the week just run is what one looks for.
    for (int i = 0; i < int(rows.size()); ++i) {
        const training::PeriodTotals &t = rows[rows.size() - 1 - size_t(i)];
        QStringList texts = training::totalsRow(t, locale());
        texts[0] = training::periodLabel(t.start, m_by);
        // The period holds a run whose position jumps; the notice says which.
        if (!t.impossibleLegRuns.empty())
            texts[0] += QLatin1Char(' ') + mark;
        setRow(m_totals, i, texts);
    }
    const QString notice = training::impossibleLegsNotice(m_runs, locale());
    m_notice->setText(notice.isEmpty() ? QString() : mark + QLatin1Char(' ') + notice);
    m_notice->setVisible(!notice.isEmpty());
}

void TrainingOverviewDialog::fillChart()
{
    const std::vector<training::ChartBar> bars =
        training::chartBars(training::totals(m_runs, m_by), m_by, m_today);
    auto *past = new QBarSet(QString());
    auto *current = new QBarSet(QString());
    past->setColor(kPastBar);
    past->setBorderColor(kPastBar);
    current->setColor(kCurrentBar);
    current->setBorderColor(kCurrentBar);
    QStringList categories;
    double top = 0;
    m_barTips.clear();
    for (const training::ChartBar &b : bars) {
        // 52 weeks take their ISO names, short enough to stand upright; the
        // tooltip gives their days.
        categories << (m_by == training::Grouping::Week ? b.period : training::periodLabel(b.start, m_by));
        *past << (b.current ? 0.0 : b.distanceKm);
        *current << (b.current ? b.distanceKm : 0.0);
        top = std::max(top, b.distanceKm);
        m_barTips << training::barToolTip(b, m_by, locale());
    }
    // The value of the bar under the mouse, whichever of the two sets it is in.
    for (QBarSet *set : {past, current})
        connect(set, &QBarSet::hovered, this, [this](bool over, int index) {
            if (over)
                QToolTip::showText(QCursor::pos(), barToolTip(index), m_chart);
            else
                QToolTip::hideText();
        });
    m_currentNote->setText(training::currentPeriodNote(m_by, m_today));
    auto *series = new QStackedBarSeries;
    series->append(past);
    series->append(current);
    series->setBarWidth(0.8);

    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setTitle(QString::fromUtf8(trainingtext::kChartTitle));
    chart->setMargins(QMargins(4, 4, 4, 4));
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    // 52 weeks side by side only fit upright.
    x->setLabelsAngle(bars.size() > 12 ? -90 : 0);
    // Upright labels take the height they need instead of an ellipsis.
    x->setTruncateLabels(false);
    QFont small = x->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    x->setLabelsFont(small);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    // Whole kilometres in round steps: an empty chart is labelled 0 and 1,
    // not 0 0 0 1 1 1 by a format without decimals.
    const axisticks::ZeroBasedAxis range = axisticks::zeroBasedAxis(top, kDistanceTicks);
    y->setRange(0, range.max);
    y->setTickCount(range.tickCount());
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setLabelsFont(small);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);

    QChart *old = m_chart->chart();
    m_chart->setChart(chart);
    delete old;
}

QString TrainingOverviewDialog::barToolTip(int index) const
{
    return index >= 0 && index < m_barTips.size() ? m_barTips[index] : QString();
}

void TrainingOverviewDialog::fillBests()
{
    const std::vector<training::PersonalBest> rows = training::personalBests(m_runs);
    m_bests->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        setRow(m_bests, i, training::bestsRow(rows[size_t(i)], locale()));
        if (rows[size_t(i)].timeS)
            m_bests->item(i, 0)->setData(Qt::UserRole, rows[size_t(i)].run);
    }
    // Every best shows without scrolling.
    int h = m_bests->horizontalHeader()->sizeHint().height() + 2 * m_bests->frameWidth();
    for (int i = 0; i < m_bests->rowCount(); ++i)
        h += m_bests->rowHeight(i);
    m_bests->setFixedHeight(h);
}
