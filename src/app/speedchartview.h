#pragma once
// The speed chart on screen and on paper: one QChartView whose scene is
// both painted in the window and rendered onto the printer's page, so what
// is printed is what is shown. Each run's points stay here whole; the line
// series get only what the visible range needs at the chart's width.
#include "chart/speed_series.h"

#include <QChartView>
#include <QRectF>
#include <vector>

class QDateTimeAxis;
class QValueAxis;
class QLineSeries;
class QGraphicsRectItem;
class QVariantAnimation;

class SpeedChartView : public QChartView
{
    Q_OBJECT
  public:
    explicit SpeedChartView(QWidget *parent = nullptr);

    // Takes every earlier series off the chart and shows these, in order.
    void setSeries(std::vector<SpeedSeries> series);
    const std::vector<SpeedSeries> &seriesData() const { return m_data; }
    QList<QLineSeries *> lineSeries() const { return m_lines; }
    QDateTimeAxis *axisX() const { return m_axisX; }
    QValueAxis *axisY() const { return m_axisY; }

    // The visible range in elapsed milliseconds (x) and km/h (y).
    QRectF visibleRange() const { return m_range; }
    // The range that shows every point.
    QRectF wholeRange() const;
    // Shows the given range, moving there over a quarter of a second when
    // animated; a zoom and its return take this path.
    void showRange(const QRectF &range, bool animated);
    // Milliseconds since the epoch that stand for an elapsed time of zero:
    // the axis labels then read as hours, minutes and seconds from 00:00:00.
    static qint64 axisBase();

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void makeAxes();
    void applyRange(const QRectF &range);
    void refreshLines();
    QPointF valueAt(const QPointF &viewPos) const;

    std::vector<SpeedSeries> m_data;
    QList<QLineSeries *> m_lines;
    QDateTimeAxis *m_axisX = nullptr;
    QValueAxis *m_axisY = nullptr;
    QGraphicsRectItem *m_band = nullptr;
    QVariantAnimation *m_anim = nullptr;
    QRectF m_range;
    bool m_applying = false;
    QPoint m_pressPos;
    QPoint m_lastPos;
    Qt::MouseButton m_dragButton = Qt::NoButton;
};
