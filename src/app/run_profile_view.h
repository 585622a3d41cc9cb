#pragma once
// A run's profile against elapsed time, drawn by the chart's one drawing,
// with what an edit would do marked on it: the stretch a trim keeps (the
// rest washed out) or the instant a split parts the run. A click or a drag
// in it picks an elapsed time, so the edge can be put where the line shows
// the drive home or the forgotten stop.
#include "chart/chart_drawing.h"
#include "store/track_point.h"

#include <QWidget>
#include <optional>
#include <span>

class RunProfileView : public QWidget
{
    Q_OBJECT
  public:
    // `points`: the run's points; times count from the earliest of them,
    // as the edits count them.
    explicit RunProfileView(std::span<const TrackPoint> points, const QLocale &locale,
                            QWidget *parent = nullptr);

    const ChartDrawing &drawing() const { return m_drawing; }
    qint64 durationMs() const { return m_durationMs; }

    // The kept stretch of a trim; the rest is washed out.
    void setKept(qint64 fromMs, qint64 toMs);
    std::optional<std::pair<qint64, qint64>> kept() const { return m_kept; }
    // The instant of a split, a line across the plot.
    void setSplit(qint64 atMs);
    std::optional<qint64> split() const { return m_split; }

    // Where an elapsed time lies across the widget.
    double xOf(qint64 ms) const;

    QSize sizeHint() const override { return QSize(560, 240); }

  signals:
    // The elapsed time under a click or a drag, within the run.
    void picked(qint64 ms);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    void pick(const QPointF &pos);

    ChartDrawing m_drawing;
    qint64 m_durationMs = 0;
    std::optional<std::pair<qint64, qint64>> m_kept;
    std::optional<qint64> m_split;
};
