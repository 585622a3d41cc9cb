#include "app/run_profile_view.h"

#include "chart/palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <limits>

namespace
{
// What a trim drops is shaded dark, the line still seen through it, so that
// the stretch it keeps stands out in the plot's own colours.
const QColor kDropped(64, 64, 64, 150);
// The new run of a split: a faint tint of the edges' navy, which leaves the
// line as it is.
const QColor kSecondPart(0, 0, 128, 36);
const QColor kEdge(0, 0, 128);
// A stretch chosen in the details: the same navy, a little stronger than a
// split's part, so it is found at a glance on all three profiles.
const QColor kMarkedStretch(0, 0, 128, 60);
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
    m_drawing.setLegendVisible(false);
    m_drawing.setSeries({std::move(series)}, quantity, ChartAxisX::Time);
    const QRectF whole = m_drawing.wholeRange();
    m_drawing.setRange(QRectF(QPointF(0, whole.top()),
                              QPointF(double(std::max<qint64>(m_durationMs, 1000)), whole.bottom())));
    setAccessibleName(m_drawing.title());
}

RunProfileView::RunProfileView(std::span<const TrackPoint> points, ChartQuantity quantity, ChartAxisX axis,
                               const QString &emptyNote, const QLocale &locale, QWidget *parent)
    : RunProfileView(seriesOf(points, quantity, axis), points, quantity, axis, emptyNote, locale, parent)
{
}

RunProfileView::RunProfileView(ChartSeries series, std::span<const TrackPoint> points, ChartQuantity quantity,
                               ChartAxisX axis, const QString &emptyNote, const QLocale &locale,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RunProfile"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    series.color = chartpalette::colorAt(0);
    // A track without altitude (many imports) stores 0 at every point: that
    // is no profile at sea level, but none at all.
    if (quantity == ChartQuantity::Altitude &&
        std::all_of(points.begin(), points.end(), [](const TrackPoint &p) { return p.alt == 0; }))
        std::fill(series.y.begin(), series.y.end(), std::numeric_limits<double>::quiet_NaN());
    if (!series.x.empty())
        m_durationMs = qint64(series.x.back());
    m_drawing.setLocale(locale);
    m_drawing.setBackground(palette().color(QPalette::Window));
    // One run among its profiles: the Y title says what is drawn, and no
    // legend needs to say whose.
    m_drawing.setLegendVisible(false);
    m_drawing.setTitleVisible(false);
    m_drawing.setEmptyNote(emptyNote);
    m_drawing.setSeries({std::move(series)}, quantity, axis);
    setAccessibleName(m_drawing.title());
}

void RunProfileView::setMarked(double from, double to)
{
    m_marked = std::make_pair(from, to);
    update();
}

void RunProfileView::clearMarked()
{
    m_marked.reset();
    update();
}

double RunProfileView::xOfValue(double x) const
{
    return m_drawing.positionOf(x, m_drawing.range().top(), QSizeF(size())).x();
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
    if (m_marked) {
        const double from = std::clamp(xOfValue(m_marked->first), plot.left(), plot.right());
        const double to = std::clamp(xOfValue(m_marked->second), from, plot.right());
        painter.fillRect(QRectF(QPointF(from, plot.top()), QPointF(to, plot.bottom())), kMarkedStretch);
        painter.drawLine(QPointF(from, plot.top()), QPointF(from, plot.bottom()));
        painter.drawLine(QPointF(to, plot.top()), QPointF(to, plot.bottom()));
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
