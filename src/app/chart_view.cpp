/*
 * Shows one drawing in a widget and turns the mouse into changes of its visible range. Painting,
 * hit tests and the way from pixels to values all use m_drawing with the widget's current size, so
 * they agree with each other. A new range reaches the drawing through applyRange, directly while
 * scrolling or once per step of the animation that showRange starts. A press stores the button and
 * place, moves read them, and the release clears them before it decides about a zoom.
 */
#include "app/chart_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>

namespace
{
// A drag shorter than this is a click, not a zoom.
constexpr int kMinDrag = 4;
} // namespace

ChartView::ChartView(QWidget *parent) : QWidget(parent)
{
    // Qt then does not clear the widget before paintEvent, so the drawing has to cover the whole
    // area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pointer is followed without a button, for the hover text.
    setMouseTracking(true);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(250);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { applyRange(v.toRectF()); });
}

void ChartView::setSeries(std::vector<ChartSeries> series, ChartQuantity quantity, ChartAxisX axis)
{
    // A zoom still running would go on writing ranges of the old series over the new one.
    m_anim->stop();
    m_band = QRect();
    m_dragButton = Qt::NoButton;
    // The drawing is made from the series alone: nothing of an earlier
    // opening can stay behind.
    m_drawing.setSeries(std::move(series), quantity, axis);
    update();
}

void ChartView::applyRange(const QRectF &range)
{
    m_drawing.setRange(range);
    update();
}

void ChartView::showRange(const QRectF &range, bool animated)
{
    m_anim->stop();
    if (!animated) {
        applyRange(range);
        return;
    }
    // Starting from the range on show lets a zoom that interrupts another go on without a jump.
    m_anim->setStartValue(m_drawing.range());
    m_anim->setEndValue(range);
    m_anim->start();
}

QString ChartView::hoverTextAt(const QPointF &pos) const
{
    const std::optional<ChartDrawing::Hit> hit = m_drawing.pointNear(pos, QSizeF(size()));
    return hit ? m_drawing.hoverText(*hit) : QString();
}

void ChartView::setLegendVisible(bool on)
{
    m_drawing.setLegendVisible(on);
    update();
}

void ChartView::leaveEvent(QEvent *event)
{
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}

void ChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_drawing.paint(painter, QSizeF(size()));
    if (!m_band.isNull()) {
        painter.setPen(QPen(QColor(0, 0, 128), 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_band);
    }
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        m_dragButton = event->button();
        m_pressPos = m_lastPos = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragButton == Qt::LeftButton) {
        m_band = QRect(m_pressPos, pos).normalized();
        update();
    } else if (m_dragButton == Qt::RightButton) {
        // The content follows the mouse, as a sheet of paper would.
        const QRectF plot = plotArea();
        const QRectF r = m_drawing.range();
        const QPoint d = pos - m_lastPos;
        // With 1,000,000 ms across 500 pixels, a step of 5 pixels to the right moves the range
        // 10,000 ms back. The divisor is at least 1, so a widget too small for a plot does not
        // divide by zero.
        const double dx = -d.x() * r.width() / std::max(1.0, plot.width());
        double dy = d.y() * r.height() / std::max(1.0, plot.height());
        if (m_drawing.reversedY())
            dy = -dy;
        applyRange(r.translated(dx, dy));
    } else if (m_anim->state() != QAbstractAnimation::Running) {
        const QString text = hoverTextAt(event->position());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), text, this);
    }
    m_lastPos = pos;
    event->accept();
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    // A second button pressed during a drag takes it over; the first one's release then ends up
    // here.
    if (event->button() != m_dragButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Qt::MouseButton button = m_dragButton;
    m_dragButton = Qt::NoButton;
    m_band = QRect();
    update();
    event->accept();
    if (button != Qt::LeftButton)
        return;
    const QPoint end = event->position().toPoint();
    const QPoint d = end - m_pressPos;
    // A drag of (30, 12) zooms, (-30, 12) returns to the whole range, and (30, 2) does neither.
    if (d.x() > kMinDrag && d.y() > kMinDrag) {
        const QSizeF s(size());
        // Pixels grow downwards and the y axis may be reversed, so the corners are sorted again as
        // values.
        const QPointF a = m_drawing.valueAt(m_pressPos, s), b = m_drawing.valueAt(end, s);
        showRange(QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                         QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y()))),
                  true);
    } else if (d.x() < -kMinDrag || d.y() < -kMinDrag) {
        showRange(wholeRange(), true);
    }
}
