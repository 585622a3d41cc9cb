#pragma once
// The comparison chart in the window: paints the chart's one drawing, and
// turns the mouse into zoom and scroll. A drag right and down zooms into the
// rectangle drawn with a navy pen, one up or left returns to the whole
// range, the right button moves the content as a sheet of paper.
#include "chart/chart_drawing.h"

#include <QRectF>
#include <QWidget>
#include <vector>

class QVariantAnimation;

class ChartView : public QWidget
{
    Q_OBJECT
  public:
    explicit ChartView(QWidget *parent = nullptr);

    // Takes every earlier series off the chart and shows these, in order.
    void setSeries(std::vector<ChartSeries> series, ChartQuantity quantity = ChartQuantity::Speed,
                   ChartAxisX axis = ChartAxisX::Time);
    const std::vector<ChartSeries> &seriesData() const { return m_drawing.series(); }
    const ChartDrawing &drawing() const { return m_drawing; }
    ChartDrawing &drawing() { return m_drawing; }

    // The visible range: x in elapsed milliseconds or km, y in the quantity.
    QRectF visibleRange() const { return m_drawing.range(); }
    QRectF wholeRange() const { return m_drawing.wholeRange(); }
    // Where the plot area lies in the widget.
    QRectF plotArea() const { return m_drawing.plotArea(QSizeF(size())); }
    // Shows the given range, moving there over a quarter of a second when
    // animated; a zoom and its return take this path.
    void showRange(const QRectF &range, bool animated);
    // What hovering at pos shows: the nearest run's name, its time or
    // distance and its value there; empty away from every line.
    QString hoverTextAt(const QPointF &pos) const;
    // Shows or hides the drawing's legend.
    void setLegendVisible(bool on);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

  private:
    void applyRange(const QRectF &range);

    ChartDrawing m_drawing;
    QVariantAnimation *m_anim = nullptr;
    QRect m_band;
    QPoint m_pressPos;
    QPoint m_lastPos;
    Qt::MouseButton m_dragButton = Qt::NoButton;
};
