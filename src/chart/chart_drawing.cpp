#include "chart/chart_drawing.h"

#include "chart/axis_ticks.h"
#include "chart/chart_texts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <cmath>

namespace
{
constexpr double kMargin = 8;
constexpr double kGap = 6;
// Room for labels: one X label per this many pixels, one Y label per this.
constexpr double kXLabelRoom = 100;
constexpr double kYLabelRoom = 40;
// The side of the square that marks a point with no neighbour to join.
constexpr double kMarker = 5;

QColor toColor(Rgb rgb)
{
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QFont pixelFont(const QString &family, int px, bool bold)
{
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}
} // namespace

ChartDrawing::ChartDrawing()
{
    // Tahoma where it is installed, as in the rest of the program; else the
    // desktop's own font.
    const QString tahoma = QStringLiteral("Tahoma");
    m_family = QFontDatabase::hasFamily(tahoma) ? tahoma : QGuiApplication::font().family();
    m_background = QGuiApplication::palette().color(QPalette::Button);
    m_range = wholeRange();
}

QFont ChartDrawing::titleFont() const
{
    return pixelFont(m_family, 15, true);
}

QFont ChartDrawing::axisTitleFont() const
{
    return pixelFont(m_family, 12, false);
}

QFont ChartDrawing::labelFont() const
{
    return pixelFont(m_family, 11, false);
}

void ChartDrawing::setSeries(std::vector<ChartSeries> series, ChartQuantity quantity, ChartAxisX axis)
{
    m_series = std::move(series);
    m_quantity = quantity;
    m_axis = axis;
    m_drawn.clear();
    m_drawnColumns = -1;
    m_hasValues = boundsOf(m_series).anyY;
    m_range = wholeRange();
}

QString ChartDrawing::title() const
{
    return charttexts::title(m_quantity, m_axis);
}

QString ChartDrawing::xTitle() const
{
    return charttexts::xTitle(m_axis);
}

QString ChartDrawing::yTitle() const
{
    return charttexts::yTitle(m_quantity);
}

QString ChartDrawing::emptyNote() const
{
    return charttexts::noValues(m_quantity);
}

QRectF ChartDrawing::wholeRange() const
{
    const SeriesBounds b = boundsOf(m_series);
    const bool time = m_axis == ChartAxisX::Time;
    double x0 = b.minX, x1 = b.maxX, y0 = b.minY, y1 = b.maxY;
    if (b.empty)
        x0 = 0, x1 = time ? 60000 : 1;
    if (!b.anyY)
        y0 = 0, y1 = 1;
    // A single point or a flat line still gets an axis with some length;
    // only altitude goes below zero (a speed of 0 is a runner standing).
    if (x1 <= x0)
        x1 = x0 + (time ? 60000 : 0.1);
    if (y1 <= y0) {
        y0 -= 1, y1 += 1;
        if (m_quantity != ChartQuantity::Altitude && b.minY >= 0)
            y0 = std::max(y0, 0.0);
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QRectF ChartDrawing::plotArea(const QSizeF &size) const
{
    const QFontMetricsF title(titleFont()), axisTitle(axisTitleFont()), label(labelFont());
    const double top = kMargin + title.height() + kGap;
    const double bottom = size.height() - kMargin - axisTitle.height() - 2 - label.height() - kGap;
    // The Y labels' width depends on the ticks, which depend only on the
    // height: the height is settled first.
    double labelWidth = 0;
    for (const Tick &t : yTicksFor(std::max(1.0, bottom - top)))
        labelWidth = std::max(labelWidth, label.horizontalAdvance(t.text));
    const double left = kMargin + axisTitle.height() + kGap + labelWidth + kGap;
    // Half of a clock label beyond the right edge stays on the canvas.
    const double right = size.width() - kMargin - label.horizontalAdvance(QStringLiteral("00:00:00")) / 2;
    return QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
}

std::vector<ChartDrawing::Tick> ChartDrawing::yTicksFor(double height) const
{
    std::vector<Tick> out;
    if (!m_hasValues)
        return out;
    const int maxTicks = std::max(2, int(height / kYLabelRoom));
    const double lo = m_range.top(), hi = m_range.bottom();
    if (m_quantity == ChartQuantity::Pace) {
        const double step = axisticks::timeStep((hi - lo) * 60000.0, maxTicks) / 60000.0;
        for (double v : axisticks::ticks(lo, hi, step))
            out.push_back({v, axisticks::minutesText(v)});
        return out;
    }
    const double step = axisticks::numberStep(hi - lo, maxTicks);
    for (double v : axisticks::ticks(lo, hi, step))
        out.push_back({v, axisticks::numberText(m_locale, v, step)});
    return out;
}

std::vector<ChartDrawing::Tick> ChartDrawing::yTicks(const QSizeF &size) const
{
    return yTicksFor(plotArea(size).height());
}

std::vector<ChartDrawing::Tick> ChartDrawing::xTicks(const QSizeF &size) const
{
    std::vector<Tick> out;
    const int maxTicks = std::max(2, int(plotArea(size).width() / kXLabelRoom));
    const double lo = m_range.left(), hi = m_range.right();
    if (m_axis == ChartAxisX::Time) {
        const double step = axisticks::timeStep(hi - lo, maxTicks);
        for (double v : axisticks::ticks(lo, hi, step))
            out.push_back({v, axisticks::clockText(v)});
        return out;
    }
    const double step = axisticks::numberStep(hi - lo, maxTicks);
    for (double v : axisticks::ticks(lo, hi, step))
        out.push_back({v, axisticks::numberText(m_locale, v, step)});
    return out;
}

QPointF ChartDrawing::positionOf(double x, double y, const QSizeF &size) const
{
    const QRectF plot = plotArea(size);
    const double fx = (x - m_range.left()) / m_range.width();
    const double fy = (y - m_range.top()) / m_range.height();
    return QPointF(plot.left() + fx * plot.width(),
                   reversedY() ? plot.top() + fy * plot.height() : plot.bottom() - fy * plot.height());
}

QPointF ChartDrawing::valueAt(const QPointF &pos, const QSizeF &size) const
{
    const QRectF plot = plotArea(size);
    const double fx = (pos.x() - plot.left()) / plot.width();
    const double fy =
        reversedY() ? (pos.y() - plot.top()) / plot.height() : (plot.bottom() - pos.y()) / plot.height();
    return QPointF(m_range.left() + fx * m_range.width(), m_range.top() + fy * m_range.height());
}

const std::vector<XY> &ChartDrawing::drawnPoints(size_t i, const QSizeF &size) const
{
    const int columns = std::max(1, int(plotArea(size).width()));
    if (columns != m_drawnColumns || m_range != m_drawnRange || m_drawn.size() != m_series.size()) {
        m_drawn.assign(m_series.size(), {});
        for (size_t k = 0; k < m_series.size(); ++k)
            m_drawn[k] =
                thinForDisplay(m_series[k].x, m_series[k].y, m_range.left(), m_range.right(), columns);
        m_drawnColumns = columns;
        m_drawnRange = m_range;
    }
    return m_drawn[i];
}

void ChartDrawing::paint(QPainter &painter, const QSizeF &size, const QRectF &target) const
{
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / size.width(), target.height() / size.height());
    paint(painter, size);
    painter.restore();
}

void ChartDrawing::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    const QRectF canvas(QPointF(0, 0), size);
    painter.fillRect(canvas, m_background);
    const QRectF plot = plotArea(size);
    const QFontMetricsF labelMetrics(labelFont()), axisTitleMetrics(axisTitleFont());

    // Title, red and bold, centred over the whole chart.
    painter.setPen(Qt::red);
    painter.setFont(titleFont());
    painter.drawText(QRectF(0, kMargin, size.width(), QFontMetricsF(titleFont()).height()), Qt::AlignCenter,
                     title());

    painter.fillRect(plot, toColor(kPlotArea));

    // Grid and labels.
    const std::vector<Tick> xs = xTicks(size), ys = yTicks(size);
    QPen grid(QColor(128, 128, 128), 0, Qt::DotLine);
    painter.setFont(labelFont());
    for (const Tick &t : xs) {
        const double px = positionOf(t.value, m_range.top(), size).x();
        painter.setPen(grid);
        painter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
        painter.setPen(Qt::black);
        painter.drawLine(QPointF(px, plot.bottom()), QPointF(px, plot.bottom() + 3));
        const double w = labelMetrics.horizontalAdvance(t.text);
        painter.drawText(QRectF(px - w / 2 - 2, plot.bottom() + 4, w + 4, labelMetrics.height()),
                         Qt::AlignCenter, t.text);
    }
    for (const Tick &t : ys) {
        const double py = positionOf(m_range.left(), t.value, size).y();
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
        painter.setPen(Qt::black);
        painter.drawLine(QPointF(plot.left() - 3, py), QPointF(plot.left(), py));
        const double w = labelMetrics.horizontalAdvance(t.text);
        painter.drawText(
            QRectF(plot.left() - kGap - w - 2, py - labelMetrics.height() / 2, w + 2, labelMetrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, t.text);
    }

    // Axis titles, red: the X one under its labels, the Y one turned.
    painter.setPen(Qt::red);
    painter.setFont(axisTitleFont());
    painter.drawText(QRectF(plot.left(), size.height() - kMargin - axisTitleMetrics.height(), plot.width(),
                            axisTitleMetrics.height()),
                     Qt::AlignCenter, xTitle());
    painter.save();
    painter.translate(kMargin, plot.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), axisTitleMetrics.height()), Qt::AlignCenter,
                     yTitle());
    painter.restore();

    // The frame goes under the lines: a run's lowest or highest stretch lies
    // on it and must stay in its colour.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);

    if (!m_hasValues) {
        painter.setFont(axisTitleFont());
        painter.drawText(plot.adjusted(kMargin, kMargin, -kMargin, -kMargin),
                         Qt::AlignCenter | Qt::TextWordWrap, emptyNote());
        painter.restore();
        return;
    }

    // The lines, clipped at the plot area and its frame; a break starts a
    // new polyline.
    painter.save();
    painter.setClipRect(plot.adjusted(-1, -1, 1, 1));
    const double sx = plot.width() / m_range.width(), sy = plot.height() / m_range.height();
    const bool reversed = reversedY();
    auto toPixel = [&](const XY &p) {
        const double px = plot.left() + (p.x - m_range.left()) * sx;
        const double dy = (p.y - m_range.top()) * sy;
        return QPointF(px, reversed ? plot.top() + dy : plot.bottom() - dy);
    };
    std::vector<QPointF> lone;
    for (size_t i = 0; i < m_series.size(); ++i) {
        const QColor color = toColor(m_series[i].color);
        painter.setPen(QPen(color, 1));
        const std::vector<XY> &pts = drawnPoints(i, size);
        QPolygonF piece;
        auto flush = [&] {
            if (piece.size() == 1)
                lone.push_back(piece.front());
            else if (piece.size() > 1)
                painter.drawPolyline(piece);
            piece.clear();
        };
        lone.clear();
        for (const XY &p : pts) {
            if (std::isnan(p.y)) {
                flush();
                continue;
            }
            piece.append(toPixel(p));
        }
        flush();
        // A point with nothing to join (a run of one point, or one between
        // two breaks) gets a mark, so it is seen at all; at the very edge
        // of the plot it is not cut in half.
        if (!lone.empty()) {
            painter.save();
            painter.setClipping(false);
            for (const QPointF &p : lone) {
                if (!plot.adjusted(-0.5, -0.5, 0.5, 0.5).contains(p))
                    continue;
                painter.fillRect(QRectF(p.x() - kMarker / 2, p.y() - kMarker / 2, kMarker, kMarker), color);
            }
            painter.restore();
        }
    }
    painter.restore();
    painter.restore();
}
