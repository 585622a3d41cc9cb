/*
 * Draws speed series against elapsed time and lets the mouse zoom and scroll them. m_range holds
 * the visible part, its top being the lowest speed shown and its bottom the highest. Zooms,
 * scrolling and new data pass through applyRange(), which sets both axes and then has
 * refreshLines() thin the full data in m_data for that range. A range set directly on an axis
 * comes back through the rangeChanged handlers instead. Elapsed times gain axisBase() on their way
 * to the axis and the lines, and lose it on the way back.
 */
#include "app/speedchartview.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsRectItem>
#include <QLineSeries>
#include <QMouseEvent>
#include <QValueAxis>
#include <QVariantAnimation>

namespace
{
// A drag shorter than this is a click, not a zoom.
constexpr int kMinDrag = 4;

// Takes the colour as 0xRRGGBB: 0x336699 gives red 51, green 102 and blue 153.
QColor toColor(Rgb rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}
} // namespace

qint64 SpeedChartView::axisBase()
{
    // Local midnight, since the axis writes its labels in local time; in
    // January no clock is changed for summer time.
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
}

SpeedChartView::SpeedChartView(QWidget *parent) : QChartView(parent)
{
    // The view's own rubber band stays off because the mouse handlers below draw m_band and decide
    // themselves what a drag means.
    setRubberBand(QChartView::NoRubberBand);
    setRenderHint(QPainter::Antialiasing, false);
    QChart *c = chart();
    c->legend()->hide();
    c->setAnimationOptions(QChart::NoAnimation);

    makeAxes();

    m_band = new QGraphicsRectItem;
    // A pen of width 0 is cosmetic: one pixel wide whatever the view's scale.
    m_band->setPen(QPen(QColor(0, 0, 128), 0));
    m_band->setBrush(Qt::NoBrush);
    m_band->setZValue(1000);
    m_band->hide();
    // The scene owns the band from here on. The band is no part of the chart, so removing the
    // series leaves it alone.
    scene()->addItem(m_band);

    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(250);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { applyRange(v.toRectF()); });
}

void SpeedChartView::setSeries(std::vector<SpeedSeries> series)
{
    // A zoom still running would go on applying ranges meant for the earlier series.
    m_anim->stop();
    QChart *c = chart();
    // Every earlier series goes, so an opening never shows the one before.
    c->removeAllSeries();
    m_lines.clear();
    makeAxes();
    m_data = std::move(series);
    for (const SpeedSeries &s : m_data) {
        auto *line = new QLineSeries;
        line->setName(QString::number(s.run));
        line->setPen(QPen(toColor(s.color), 1));
        line->setPointsVisible(false);
        // The line must be in the chart before an axis can be attached to it, and makeAxes() has
        // already put the axes there.
        c->addSeries(line);
        line->attachAxis(m_axisX);
        line->attachAxis(m_axisY);
        m_lines.append(line);
    }
    applyRange(wholeRange());
}

void SpeedChartView::makeAxes()
{
    // Fresh axes for every drawing, styled as the ones before: an axis laid
    // out while the window was hidden and its range still empty can keep
    // its labels off for good.
    QChart *c = chart();
    auto *x = new QDateTimeAxis(this);
    auto *y = new QValueAxis(this);
    x->setFormat(QStringLiteral("hh:mm:ss"));
    const std::pair<QAbstractAxis *, QAbstractAxis *> pairs[] = {{m_axisX, x}, {m_axisY, y}};
    for (const auto &[from, to] : pairs) {
        // On the first call, from the constructor, there are no earlier axes to copy or remove.
        if (!from)
            continue;
        to->setTitleText(from->titleText());
        to->setTitleFont(from->titleFont());
        to->setTitleBrush(from->titleBrush());
        to->setLabelsFont(from->labelsFont());
        // removeAxis() hands the axis back to the caller, so it has to be deleted here. Its titles
        // and fonts are copied before that.
        c->removeAxis(from);
        from->deleteLater();
    }
    m_axisX = x;
    m_axisY = y;
    c->addAxis(m_axisX, Qt::AlignBottom);
    c->addAxis(m_axisY, Qt::AlignLeft);
    // Zooming and scrolling change the X range, and the lines are thinned
    // again for it.
    connect(m_axisX, &QDateTimeAxis::rangeChanged, this, [this](const QDateTime &a, const QDateTime &b) {
        // applyRange() has already stored the range and refreshes the lines itself; only changes
        // made from outside it are taken over here.
        if (m_applying)
            return;
        const qint64 base = axisBase();
        m_range.setLeft(double(a.toMSecsSinceEpoch() - base));
        m_range.setRight(double(b.toMSecsSinceEpoch() - base));
        refreshLines();
    });
    connect(m_axisY, &QValueAxis::rangeChanged, this, [this](qreal a, qreal b) {
        if (m_applying)
            return;
        m_range.setTop(a);
        m_range.setBottom(b);
    });
}

// Without points the range is 0 to 60000 ms and 0 to 1 km/h. A single point at 5000 ms and 10 km/h
// gives 5000 to 6000 ms and 9 to 11 km/h.
QRectF SpeedChartView::wholeRange() const
{
    const SeriesBounds b = boundsOf(m_data);
    double x0 = b.minX, x1 = b.maxX, y0 = b.minY, y1 = b.maxY;
    if (b.empty)
        x0 = 0, x1 = 60000, y0 = 0, y1 = 1;
    // A single point or a flat line still gets an axis with some length.
    if (x1 <= x0)
        x1 = x0 + 1000;
    if (y1 <= y0)
        y0 -= 1, y1 += 1;
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

void SpeedChartView::applyRange(const QRectF &range)
{
    const qint64 base = axisBase();
    // Both setRange() calls can emit rangeChanged. The flag keeps the handlers from writing the
    // axis's whole milliseconds back over the fractions in m_range and from thinning the lines an
    // extra time.
    m_applying = true;
    m_range = range;
    m_axisY->setRange(range.top(), range.bottom());
    m_axisX->setRange(QDateTime::fromMSecsSinceEpoch(base + qint64(range.left())),
                      QDateTime::fromMSecsSinceEpoch(base + qint64(range.right())));
    m_applying = false;
    refreshLines();
}

void SpeedChartView::showRange(const QRectF &range, bool animated)
{
    m_anim->stop();
    if (!animated) {
        applyRange(range);
        return;
    }
    // Starts from what is visible now, so a zoom that interrupts another goes on from where that
    // one stood. Each step arrives in applyRange() through valueChanged.
    m_anim->setStartValue(m_range);
    m_anim->setEndValue(range);
    m_anim->start();
}

void SpeedChartView::refreshLines()
{
    // The plot area can have no width before the first layout; at least one column is asked for
    // all the same.
    const int columns = std::max(1, int(chart()->plotArea().width()));
    const double base = double(axisBase());
    // m_lines[i] draws m_data[i], so the two lists must keep the same order.
    for (int i = 0; i < m_lines.size() && size_t(i) < m_data.size(); ++i) {
        const SpeedSeries &s = m_data[size_t(i)];
        const std::vector<XY> pts = thinForDisplay(s.x, s.y, m_range.left(), m_range.right(), columns);
        QList<QPointF> list;
        list.reserve(qsizetype(pts.size()));
        for (const XY &p : pts)
            list.append(QPointF(base + p.x, p.y));
        m_lines[i]->replace(list);
    }
}

// Maps a widget position to elapsed ms and km/h by its share of the plot area. With a plot 400
// pixels wide showing 0 to 60000 ms, a point 100 pixels from its left edge gives 15000 ms. The
// vertical share counts from the bottom, as pixels grow downwards and speeds upwards. Positions
// outside the plot are not clamped and give values outside the range.
QPointF SpeedChartView::valueAt(const QPointF &viewPos) const
{
    const QRectF plot = chart()->plotArea();
    const QPointF scenePos = mapToScene(viewPos.toPoint());
    const QPointF p = chart()->mapFromScene(scenePos);
    const double fx = (p.x() - plot.left()) / plot.width();
    const double fy = (plot.bottom() - p.y()) / plot.height();
    return QPointF(m_range.left() + fx * m_range.width(), m_range.top() + fy * m_range.height());
}

void SpeedChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        m_dragButton = event->button();
        m_pressPos = m_lastPos = event->position().toPoint();
        event->accept();
        return;
    }
    QChartView::mousePressEvent(event);
}

void SpeedChartView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragButton == Qt::LeftButton) {
        // The band lives in scene coordinates, hence the mapping; normalized() keeps the rectangle
        // valid when the drag goes left or up.
        const QRectF r = QRectF(mapToScene(m_pressPos), mapToScene(pos)).normalized();
        m_band->setRect(r);
        m_band->show();
    } else if (m_dragButton == Qt::RightButton) {
        // The content follows the mouse, as a sheet of paper would.
        const QPoint d = pos - m_lastPos;
        // Moving 40 pixels right on a plot 400 wide that shows 60000 ms shifts the range by -6000
        // ms, so earlier times come into view. Vertically the sign is the opposite, since speeds
        // grow upwards.
        const double dx = -d.x() * m_range.width() / std::max(1.0, chart()->plotArea().width());
        const double dy = d.y() * m_range.height() / std::max(1.0, chart()->plotArea().height());
        applyRange(m_range.translated(dx, dy));
    }
    m_lastPos = pos;
    event->accept();
}

void SpeedChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != m_dragButton) {
        QChartView::mouseReleaseEvent(event);
        return;
    }
    const Qt::MouseButton button = m_dragButton;
    m_dragButton = Qt::NoButton;
    m_band->hide();
    event->accept();
    if (button != Qt::LeftButton)
        return;
    const QPoint end = event->position().toPoint();
    const QPoint d = end - m_pressPos;
    // Only a drag both right and down by more than kMinDrag zooms in; one that goes left or up by
    // more than that shows everything again. A drag 50 right and 2 down does neither.
    if (d.x() > kMinDrag && d.y() > kMinDrag) {
        const QPointF a = valueAt(m_pressPos), b = valueAt(end);
        // The release point lies lower on screen, so its speed is the smaller one and becomes the
        // top of the range. From (15000, 12) to (30000, 8) the range is 15000 to 30000 ms and 8 to
        // 12 km/h.
        showRange(QRectF(QPointF(a.x(), b.y()), QPointF(b.x(), a.y())), true);
    } else if (d.x() < -kMinDrag || d.y() < -kMinDrag) {
        showRange(wholeRange(), true);
    }
}

void SpeedChartView::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    // The number of columns follows the plot's width, so the lines are thinned anew for the new
    // size.
    refreshLines();
}
