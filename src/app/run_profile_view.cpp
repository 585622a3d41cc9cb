#include "app/run_profile_view.h"

#include "chart/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace
{
// What a trim drops is shaded dark, the line still seen through it, so that
// the stretch it keeps stands out in the plot's own colours.
const QColor kDropped(64, 64, 64, 150);
// The new run of a split: a faint tint of the edges' navy, which leaves the
// line as it is.
const QColor kSecondPart(0, 0, 128, 36);
const QColor kEdge(0, 0, 128);
} // namespace

RunProfileView::RunProfileView(std::span<const TrackPoint> points, const QLocale &locale, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RunProfile"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(sizeHint());
    setCursor(Qt::CrossCursor);

    // Speed shows where the runner stopped, walked or rode home; a track
    // without speeds (some imports) is profiled by its altitude.
    const bool speeds =
        std::any_of(points.begin(), points.end(), [](const TrackPoint &p) { return p.speed > 0; });
    const ChartQuantity quantity = speeds ? ChartQuantity::Speed : ChartQuantity::Altitude;
    ChartSeries series = seriesOf(points, quantity, ChartAxisX::Time);
    series.color = chartpalette::colorAt(0);
    // The edits count from the earliest instant, so the axis does too: a run
    // whose points came out of order or that crossed a change of clocks
    // would otherwise be marked off by the difference.
    qint64 first = 0;
    if (!points.empty()) {
        first = std::min_element(points.begin(), points.end(), [](const TrackPoint &a, const TrackPoint &b) {
                    return a.instantMs() < b.instantMs();
                })->instantMs();
    }
    series.x.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        series.x[i] = double(points[i].instantMs() - first);
        m_durationMs = std::max(m_durationMs, points[i].instantMs() - first);
    }
    m_drawing.setLocale(locale);
    m_drawing.setBackground(palette().color(QPalette::Window));
    m_drawing.setSeries({std::move(series)}, quantity, ChartAxisX::Time);
    const QRectF whole = m_drawing.wholeRange();
    m_drawing.setRange(QRectF(QPointF(0, whole.top()),
                              QPointF(double(std::max<qint64>(m_durationMs, 1000)), whole.bottom())));
    setAccessibleName(m_drawing.title());
}

void RunProfileView::setKept(qint64 fromMs, qint64 toMs)
{
    m_kept = std::make_pair(fromMs, toMs);
    update();
}

void RunProfileView::setSplit(qint64 atMs)
{
    m_split = atMs;
    update();
}

double RunProfileView::xOf(qint64 ms) const
{
    return m_drawing.positionOf(double(ms), m_drawing.range().top(), QSizeF(size())).x();
}

void RunProfileView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF canvas(size());
    m_drawing.paint(painter, canvas);
    const QRectF plot = m_drawing.plotArea(canvas);
    const auto clampX = [&](qint64 ms) { return std::clamp(xOf(ms), plot.left(), plot.right()); };
    painter.setPen(QPen(kEdge, 2));
    if (m_kept) {
        const double from = clampX(m_kept->first), to = std::max(from, clampX(m_kept->second));
        painter.fillRect(QRectF(QPointF(plot.left(), plot.top()), QPointF(from, plot.bottom())), kDropped);
        painter.fillRect(QRectF(QPointF(to, plot.top()), QPointF(plot.right(), plot.bottom())), kDropped);
        painter.drawLine(QPointF(from, plot.top()), QPointF(from, plot.bottom()));
        painter.drawLine(QPointF(to, plot.top()), QPointF(to, plot.bottom()));
    }
    if (m_split) {
        const double at = clampX(*m_split);
        painter.fillRect(QRectF(QPointF(at, plot.top()), QPointF(plot.right(), plot.bottom())), kSecondPart);
        painter.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
    }
}

void RunProfileView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pick(event->position());
    event->accept();
}

void RunProfileView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    pick(event->position());
    event->accept();
}

void RunProfileView::pick(const QPointF &pos)
{
    const double ms = m_drawing.valueAt(pos, QSizeF(size())).x();
    emit picked(std::clamp<qint64>(qRound64(ms), 0, m_durationMs));
}
