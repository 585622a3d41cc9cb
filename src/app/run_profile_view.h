#pragma once
// A run's profile, drawn by the chart's one drawing. Against elapsed time it
// shows what an edit would do: the stretch a trim keeps (the rest washed
// out) or the instant a split parts the run, and a click or a drag in it
// picks an elapsed time, so the edge can be put where the line shows the
// drive home or the forgotten stop. The details show a quantity against
// distance, with a stretch of the route (a split) marked on it.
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
    // One quantity against distance (km from the start, as the splits count
    // it) or elapsed time. Without any value of it (no chest strap, a track
    // without altitude) the plot says so in `emptyNote`.
    RunProfileView(std::span<const TrackPoint> points, ChartQuantity quantity, ChartAxisX axis,
                   const QString &emptyNote, const QLocale &locale, QWidget *parent = nullptr);
    // The same from the run's series of that quantity (see seriesOf), when
    // several profiles share one axis.
    RunProfileView(ChartSeries series, std::span<const TrackPoint> points, ChartQuantity quantity,
                   ChartAxisX axis, const QString &emptyNote, const QLocale &locale,
                   QWidget *parent = nullptr);

    // Whether the run has anything of the quantity to draw.
    bool hasValues() const { return m_drawing.hasValues(); }
    // A stretch along the X axis (km or ms), tinted with its edges drawn,
    // e.g. the split chosen in the details; clearMarked takes it away.
    void setMarked(double from, double to);
    void clearMarked();
    std::optional<std::pair<double, double>> marked() const { return m_marked; }
    // Where an X value (km or ms) lies across the widget.
    double xOfValue(double x) const;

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
    std::optional<std::pair<double, double>> m_marked;
};
