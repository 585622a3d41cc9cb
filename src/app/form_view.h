#pragma once
// The view "Forma" of the training overview: fitness, fatigue and form over
// the last year as lines, the daily load as bars under them, today's values
// and what they mean; and the race estimate shown beside the bests. Both
// show what the form module computed and compute nothing themselves.
#include "runs/form.h"

#include <QLocale>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QTableWidget;

// The lines and bars, drawn by hand: a year is 365 bars and three lines of
// 365 points, which a chart library only makes slower to redraw.
class FormChart : public QWidget
{
    Q_OBJECT
  public:
    explicit FormChart(const QLocale &locale, QWidget *parent = nullptr);
    void setDays(std::vector<form::Day> days);
    const std::vector<form::Day> &days() const { return m_days; }
    // The day under x (widget coordinates), if any; and the text a hover
    // there shows.
    std::optional<size_t> dayAt(double x) const;
    QString hoverText(size_t day) const;
    QSize sizeHint() const override { return {760, 320}; }
    QSize minimumSizeHint() const override { return {320, 200}; }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    QRectF plotRect() const;
    std::vector<form::Day> m_days;
    QLocale m_locale;
};

class FormView : public QWidget
{
    Q_OBJECT
  public:
    // The last form::kPredictionDays days up to `today`.
    FormView(const QLocale &locale, QWidget *parent = nullptr);
    void setData(const std::vector<training::RunFigures> &runs, const std::vector<ZoneSet> &sets,
                 const QDate &today);

    FormChart *chart() const { return m_chart; }
    QLabel *todayLabel() const { return m_today; }
    QLabel *meaningLabel() const { return m_meaning; }
    QLabel *withoutLoadLabel() const { return m_withoutLoad; }

  private:
    QLocale m_locale;
    FormChart *m_chart = nullptr;
    QLabel *m_today = nullptr;
    QLabel *m_meaning = nullptr;
    QLabel *m_withoutLoad = nullptr;
};

// "Odhad závodu": the four distances, both predictions, the VDOT and the
// best they come from.
class RaceEstimateView : public QWidget
{
    Q_OBJECT
  public:
    explicit RaceEstimateView(const QLocale &locale, QWidget *parent = nullptr);
    // Of the running runs, as the bests count them.
    void setData(const std::vector<training::RunFigures> &runs, const QDate &today);
    QTableWidget *table() const { return m_table; }
    QLabel *sourceLabel() const { return m_source; }

  private:
    QLocale m_locale;
    QLabel *m_source = nullptr;
    QTableWidget *m_table = nullptr;
};
