/*
 * Turns training runs into two widgets: a hand-painted year of load, fitness, fatigue and form,
 * and a table of race times. FormView::setData has form::days work out one entry a day, takes the
 * labels from the last entry and then moves the whole vector into FormChart, which keeps it for
 * painting and hovering. In the chart, plotRect is the geometry that both paintEvent and dayAt
 * rely on, so the tooltip names the day drawn under the mouse. RaceEstimateView stands apart: each
 * setData asks form::predict anew and rewrites the same rows.
 */
#include "app/form_view.h"

#include "base/czech_plural.h"
#include "runs/form_texts.h"
#include "runs/run_details.h"
#include "runs/run_summary_text.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace
{

// Used by both the legend and the curves or bars, so a colour changed here stays matched in both.
const QColor kFitnessColour(0x1f, 0x77, 0xb4);
const QColor kFatigueColour(0xd6, 0x27, 0x28);
const QColor kFormColour(0x2c, 0xa0, 0x2c);
const QColor kLoadColour(0x9e, 0x9e, 0x9e);

// Tested from the top down, so each test relies on the ones above having failed. The upper two
// limits are exclusive and the lower two inclusive: 25 is still rested, 5 and -10 are both
// balanced, -30 is still building.
QString meaningOf(double form)
{
    if (form > 25)
        return QString::fromUtf8(formtext::kFresh);
    if (form > 5)
        return QString::fromUtf8(formtext::kRested);
    if (form >= -10)
        return QString::fromUtf8(formtext::kBalanced);
    if (form >= -30)
        return QString::fromUtf8(formtext::kBuilding);
    return QString::fromUtf8(formtext::kOverreaching);
}

} // namespace

FormChart::FormChart(const QLocale &locale, QWidget *parent) : QWidget(parent), m_locale(locale)
{
    // Without tracking, Qt sends move events only while a button is held, and the tooltip would
    // not follow a plain hover.
    setMouseTracking(true);
    // The chart is only painted, so assistive tools have no text of it to read but this name.
    setAccessibleName(QString::fromUtf8(formtext::kForm));
}

// Replaces all days at once; an index got from dayAt before this call may not fit the new ones.
void FormChart::setDays(std::vector<form::Day> days)
{
    m_days = std::move(days);
    update();
}

// Leaves two text lines above for the legend, two below for the months, and room on the left for a
// scale label as wide as "-000,0". The minimum of 10 keeps the sides positive in a tiny widget, as
// dayAt divides by the width.
QRectF FormChart::plotRect() const
{
    const QFontMetrics fm(font());
    const double left = fm.horizontalAdvance(QStringLiteral("-000,0")) + 10;
    return QRectF(left, fm.height() * 2.0, std::max(10.0, width() - left - 12.0),
                  std::max(10.0, height() - fm.height() * 4.0));
}

// Splits the plot's width into equal columns, one a day, whatever the mouse's height. With 350
// days on 700 pixels, 5 pixels from the left edge gives 2.5, thus day 2.
std::optional<size_t> FormChart::dayAt(double x) const
{
    const QRectF r = plotRect();
    if (m_days.empty() || x < r.left() || x >= r.right())
        return std::nullopt;
    const auto i = size_t((x - r.left()) / r.width() * double(m_days.size()));
    // Rounding close to the right edge must not yield an index past the last day.
    return std::min(i, m_days.size() - 1);
}

// The index must come from the current days: at() throws on one out of range.
QString FormChart::hoverText(size_t i) const
{
    const form::Day &d = m_days.at(i);
    QStringList lines{
        m_locale.toString(d.date, runtext::shortDateFormat(m_locale)),
        QString::fromUtf8(formtext::kLoad) + QStringLiteral(": ") + form::oneDecimal(d.load, m_locale),
        QString::fromUtf8(formtext::kFitness) + QStringLiteral(": ") + form::oneDecimal(d.fitness, m_locale),
        QString::fromUtf8(formtext::kFatigue) + QStringLiteral(": ") + form::oneDecimal(d.fatigue, m_locale),
        QString::fromUtf8(formtext::kForm) + QStringLiteral(": ") + form::oneDecimal(d.form, m_locale)};
    QStringList numbers;
    for (qint32 run : d.runNumbers)
        numbers << QString::number(run);
    lines << (numbers.isEmpty()
                  ? QString::fromUtf8(formtext::kNoRuns)
                  : QString::fromUtf8(formtext::kRunsOfDay).arg(numbers.join(QStringLiteral(", "))));
    return lines.join(QLatin1Char('\n'));
}

void FormChart::mouseMoveEvent(QMouseEvent *event)
{
    if (const std::optional<size_t> i = dayAt(event->position().x()))
        QToolTip::showText(event->globalPosition().toPoint(), hoverText(*i), this);
    else
        QToolTip::hideText();
}

// Painted from back to front: scales and month lines, then bars, then curves, so that the bars
// never cover a curve.
void FormChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm(font());
    const QRectF r = plotRect();

    // The legend on top, in the colours of what it names.
    double lx = r.left();
    const std::pair<QColor, const char *> legend[] = {{kFitnessColour, formtext::kFitness},
                                                      {kFatigueColour, formtext::kFatigue},
                                                      {kFormColour, formtext::kForm},
                                                      {kLoadColour, formtext::kLoad}};
    for (const auto &[colour, name] : legend) {
        p.fillRect(QRectF(lx, fm.height() * 0.5, 14, fm.height() * 0.7), colour);
        lx += 18;
        p.setPen(Qt::black);
        p.drawText(QPointF(lx, fm.height() * 0.5 + fm.ascent() * 0.8), QString::fromUtf8(name));
        lx += fm.horizontalAdvance(QString::fromUtf8(name)) + 16;
    }
    p.setPen(QColor(0xc0, 0xc0, 0xc0));
    p.drawRect(r);
    // Without days the legend and the empty frame remain; going on would divide by a day count of
    // zero.
    if (m_days.empty())
        return;

    // Lines above, bars below: the load is of another scale.
    // A line's height apart, so that the scales' labels do not meet.
    const double gap = fm.height() + 6;
    // In a plot 200 high with a gap of 20, the curves get 136 and the bars the remaining 44.
    const QRectF lines(r.left(), r.top(), r.width(), r.height() * 0.68);
    const QRectF bars(r.left(), lines.bottom() + gap, r.width(), r.bottom() - lines.bottom() - gap);
    // These starting values keep zero within the scale and both divisors, hi - lo and maxLoad, at
    // 1 or more, even when every figure is zero.
    double lo = 0, hi = 1, maxLoad = 1;
    for (const form::Day &d : m_days) {
        lo = std::min({lo, d.form, d.fitness, d.fatigue});
        hi = std::max({hi, d.form, d.fitness, d.fatigue});
        maxLoad = std::max(maxLoad, d.load);
    }
    // Five per cent of headroom at each end; a negative lo moves further down. Figures from -20 to
    // 60 give a scale from -21 to 63.
    hi *= 1.05;
    lo = lo < 0 ? lo * 1.05 : 0;
    const double n = double(m_days.size());
    // The middle of the day's column, the same columns as in dayAt: day 2 of 350 on 700 pixels
    // stands 5 pixels from the left.
    const auto xOf = [&](size_t i) { return r.left() + (double(i) + 0.5) * r.width() / n; };
    // Widget y grows downwards, so values are subtracted from the bottom. On a scale from -21 to
    // 63, zero lies a quarter of the way up.
    const auto yOf = [&](double v) { return lines.bottom() - (v - lo) / (hi - lo) * lines.height(); };

    // Scale labels and the zero line.
    p.setPen(Qt::black);
    for (double v : {lo, 0.0, hi}) {
        if (v == lo && lo == 0.0)
            continue;
        const QString t = form::oneDecimal(v, m_locale);
        p.drawText(QPointF(r.left() - fm.horizontalAdvance(t) - 6, yOf(v) + fm.ascent() / 2.0), t);
    }
    const QString loadTop = form::oneDecimal(maxLoad, m_locale);
    p.drawText(QPointF(r.left() - fm.horizontalAdvance(loadTop) - 6, bars.top() + fm.ascent()), loadTop);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DashLine));
    p.drawLine(QPointF(lines.left(), yOf(0)), QPointF(lines.right(), yOf(0)));
    p.drawLine(QPointF(bars.left(), bars.top()), QPointF(bars.right(), bars.top()));

    // Months along the bottom.
    p.setPen(QColor(0xe0, 0xe0, 0xe0));
    for (size_t i = 0; i < m_days.size(); ++i) {
        if (m_days[i].date.day() != 1)
            continue;
        const double x = xOf(i);
        // Set again for every month, because the label below leaves the pen black.
        p.setPen(QColor(0xe0, 0xe0, 0xe0));
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        p.setPen(Qt::black);
        const QString month = m_locale.standaloneMonthName(m_days[i].date.month(), QLocale::ShortFormat);
        p.drawText(QPointF(x + 2, r.bottom() + fm.ascent() + 4), month);
    }

    // Four fifths of a column, so neighbours stay apart; columns narrower than 1.25 pixels still
    // get a bar one pixel wide.
    const double barWidth = std::max(1.0, r.width() / n * 0.8);
    for (size_t i = 0; i < m_days.size(); ++i) {
        if (m_days[i].load <= 0)
            continue;
        // The highest load fills the whole strip, which is why its value labels the strip's top. A
        // load of 30 against a highest of 120 fills a quarter.
        const double h = m_days[i].load / maxLoad * bars.height();
        p.fillRect(QRectF(xOf(i) - barWidth / 2, bars.bottom() - h, barWidth, h), kLoadColour);
    }
    // Takes the figure to draw as a pointer to a member of form::Day, so the three curves share
    // one path builder and the same scale.
    const auto line = [&](double form::Day::*value, const QColor &colour) {
        QPainterPath path;
        for (size_t i = 0; i < m_days.size(); ++i) {
            const QPointF pt(xOf(i), yOf(m_days[i].*value));
            if (i == 0)
                path.moveTo(pt);
            else
                path.lineTo(pt);
        }
        p.setPen(QPen(colour, 2));
        // drawPath also fills with the current brush; a curve must stay a bare line.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    line(&form::Day::fitness, kFitnessColour);
    line(&form::Day::fatigue, kFatigueColour);
    line(&form::Day::form, kFormColour);
}

FormView::FormView(const QLocale &locale, QWidget *parent) : QWidget(parent), m_locale(locale)
{
    auto *layout = new QVBoxLayout(this);
    m_today = new QLabel(this);
    QFont bold = m_today->font();
    bold.setBold(true);
    m_today->setFont(bold);
    m_meaning = new QLabel(this);
    m_meaning->setWordWrap(true);
    m_chart = new FormChart(locale, this);
    m_withoutLoad = new QLabel(this);
    m_withoutLoad->setWordWrap(true);
    auto *explained = new QLabel(QString::fromUtf8(formtext::kFormExplained), this);
    explained->setWordWrap(true);
    layout->addWidget(m_today);
    layout->addWidget(m_meaning);
    // The only stretch factor: extra height goes to the chart, not to the labels.
    layout->addWidget(m_chart, 1);
    layout->addWidget(m_withoutLoad);
    layout->addWidget(explained);
}

// Needs at least one entry back from form::days, as the labels read the last one.
void FormView::setData(const std::vector<training::RunFigures> &runs, const std::vector<ZoneSet> &sets,
                       const QDate &today)
{
    // Both ends count, hence the minus one: a span of 7 days would start 6 days before today.
    std::vector<form::Day> days = form::days(runs, sets, today.addDays(-(form::kPredictionDays - 1)), today);
    int withoutLoad = 0;
    bool anyLoad = false;
    for (const form::Day &d : days) {
        withoutLoad += d.runsWithoutLoad;
        // Tells a history without any load from a real form of zero, which meaningOf would call
        // balanced.
        anyLoad = anyLoad || d.fitness != 0 || d.fatigue != 0;
    }
    // A reference into days, so every use of it must come before the vector is moved to the chart
    // at the end.
    const form::Day &last = days.back();
    m_today->setText(QString::fromUtf8(formtext::kToday)
                         .arg(form::oneDecimal(last.fitness, m_locale),
                              form::oneDecimal(last.fatigue, m_locale),
                              form::oneDecimal(last.form, m_locale)));
    m_meaning->setText(anyLoad ? meaningOf(last.form) : QString::fromUtf8(formtext::kNoLoadYet));
    m_withoutLoad->setText(withoutLoad == 0 ? QString()
                                            : czechCountText(withoutLoad, formtext::kOneRunWithoutLoad,
                                                             formtext::kFewRunsWithoutLoad,
                                                             formtext::kManyRunsWithoutLoad));
    // A hidden label takes no room in the layout, so the chart gets its height.
    m_withoutLoad->setVisible(withoutLoad != 0);
    m_chart->setDays(std::move(days));
}

RaceEstimateView::RaceEstimateView(const QLocale &locale, QWidget *parent) : QWidget(parent), m_locale(locale)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QString::fromUtf8(formtext::kRaceEstimate), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_source = new QLabel(this);
    m_source->setWordWrap(true);
    // The row count is fixed here from form::kRaceKm; setData fills these rows and adds none.
    m_table = new QTableWidget(int(form::kRaceKm.size()), 3, this);
    m_table->setAccessibleName(QString::fromUtf8(formtext::kRaceEstimate));
    m_table->setHorizontalHeaderLabels({QString::fromUtf8(formtext::kDistance),
                                        QString::fromUtf8(formtext::kRiegel),
                                        QString::fromUtf8(formtext::kVdot)});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(title);
    layout->addWidget(m_source);
    layout->addWidget(m_table);
}

// Safe to repeat, with or without a prediction: each call writes the source text and all the cells
// again, so nothing of an earlier estimate stays.
void RaceEstimateView::setData(const std::vector<training::RunFigures> &runs, const QDate &today)
{
    const std::optional<form::Prediction> p = form::predict(runs, today);
    if (!p) {
        m_source->setText(QString::fromUtf8(formtext::kNoPredictionBest));
    } else {
        // Each arg call fills the lowest-numbered places still open, so the text's places must run
        // in this order: distance, time, run, date, VDOT.
        m_source->setText(QString::fromUtf8(formtext::kPredictionSource)
                              .arg(training::bestName(p->distanceKm, m_locale), detailtext::clock(p->timeS))
                              .arg(p->run)
                              .arg(m_locale.toString(p->date, runtext::shortDateFormat(m_locale)),
                                   m_locale.toString(p->vdot, 'f', 1)));
    }
    // The row, form::kRaceKm and the prediction's races share one index, so their orders must
    // agree.
    for (size_t i = 0; i < form::kRaceKm.size(); ++i) {
        const int row = int(i);
        const QString none = QStringLiteral("–");
        const auto cell = [&](int column, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                               : Qt::AlignRight | Qt::AlignVCenter);
            // The table owns the item and deletes the one it replaces.
            m_table->setItem(row, column, item);
        };
        cell(0, training::bestName(form::kRaceKm[i], m_locale));
        cell(1, p ? detailtext::clock(p->races[i].riegelS) : none);
        cell(2, p ? detailtext::clock(p->races[i].vdotS) : none);
    }
    // Comes after the filling, as the widths are measured from the cells' texts.
    m_table->resizeColumnsToContents();
}
