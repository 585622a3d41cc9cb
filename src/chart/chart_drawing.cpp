#include "chart/chart_drawing.h"

#include "chart/axis_ticks.h"
#include "chart/chart_texts.h"
#include "runs/run_summary_text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStringList>
#include <algorithm>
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
// The legend: padding inside its frame, the stroke before each name, the
// room between a stroke and its name and between two columns, and the
// share of the canvas's width it may take before it is left out.
constexpr double kLegendPad = 6;
constexpr double kLegendStroke = 18;
constexpr double kLegendStrokeGap = 5;
constexpr double kLegendColumnGap = 12;
constexpr double kLegendMaxShare = 0.45;
// A run so long that more of its points than this lie under the pointer is
// sampled evenly there: the hover answers at once, and a pixel shows no more.
constexpr size_t kHoverScanLimit = 4096;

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

void ChartDrawing::setLocale(const QLocale &l)
{
    m_locale = l;
    makeLegend();
}

void ChartDrawing::makeLegend()
{
    m_legend.clear();
    m_legendTextWidth = 0;
    const QString dateFormat = runtext::shortDateFormat(m_locale);
    const QFontMetricsF metrics(labelFont());
    for (const ChartSeries &s : m_series) {
        LegendEntry e;
        e.run = s.run;
        e.color = toColor(s.color);
        e.noData = std::all_of(s.y.begin(), s.y.end(), [](double y) { return std::isnan(y); });
        e.text = charttexts::runName(s.run, m_locale.toString(s.date, dateFormat));
        if (e.noData)
            e.text += QLatin1Char(' ') + charttexts::noData();
        m_legendTextWidth = std::max(m_legendTextWidth, metrics.horizontalAdvance(e.text));
        m_legend.push_back(std::move(e));
    }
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
    m_sortedX.assign(m_series.size(), false);
    for (size_t i = 0; i < m_series.size(); ++i)
        m_sortedX[i] = std::is_sorted(m_series[i].x.begin(), m_series[i].x.end());
    makeLegend();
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
    if (!m_emptyNote.isEmpty())
        return m_emptyNote;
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

ChartDrawing::Layout ChartDrawing::layout(const QSizeF &size) const
{
    Layout l;
    const QFontMetricsF title(titleFont()), axisTitle(axisTitleFont()), label(labelFont());
    const double top = m_titleVisible ? kMargin + title.height() + kGap : kMargin + label.height() / 2;
    const double bottom = size.height() - kMargin - axisTitle.height() - 2 - label.height() - kGap;
    // The Y labels' width depends on the ticks, which depend only on the
    // height: the height is settled first.
    double labelWidth = 0;
    for (const Tick &t : yTicksFor(std::max(1.0, bottom - top)))
        labelWidth = std::max(labelWidth, label.horizontalAdvance(t.text));
    const double left = kMargin + axisTitle.height() + kGap + labelWidth + kGap;
    // Half of a clock label beyond the right edge stays on the canvas.
    const double halfLabel = label.horizontalAdvance(QStringLiteral("00:00:00")) / 2;
    double right = size.width() - kMargin - halfLabel;
    if (m_legendVisible && !m_legend.empty()) {
        // As many names in a column as the plot's height holds, then the
        // next column: twenty runs stay beside the plot, not over it.
        const double rowHeight = label.height() + 2;
        const double room = std::max(rowHeight, bottom - top - 2 * kLegendPad);
        const int rows = std::max(1, std::min(int(m_legend.size()), int(room / rowHeight)));
        const int columns = int((m_legend.size() + size_t(rows) - 1) / size_t(rows));
        const double columnWidth = kLegendStroke + kLegendStrokeGap + m_legendTextWidth;
        const double width = 2 * kLegendPad + columns * columnWidth + (columns - 1) * kLegendColumnGap;
        if (width <= size.width() * kLegendMaxShare) {
            const double legendLeft = size.width() - kMargin - width;
            l.legend = QRectF(legendLeft, top, width, 2 * kLegendPad + rows * rowHeight);
            l.legendRows = rows;
            l.legendColumnWidth = columnWidth;
            right = legendLeft - std::max(kGap * 2, halfLabel + kGap);
        }
    }
    l.plot = QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
    return l;
}

QRectF ChartDrawing::plotArea(const QSizeF &size) const
{
    return layout(size).plot;
}

QRectF ChartDrawing::legendArea(const QSizeF &size) const
{
    return layout(size).legend;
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
    const Layout lay = layout(size);
    const QRectF plot = lay.plot;
    const QFontMetricsF labelMetrics(labelFont()), axisTitleMetrics(axisTitleFont());

    // Title, bold, centred over the whole chart; black like the rest of the
    // writing, so that red stays the first run's colour alone.
    painter.setPen(Qt::black);
    painter.setFont(titleFont());
    if (m_titleVisible)
        painter.drawText(QRectF(0, kMargin, size.width(), QFontMetricsF(titleFont()).height()),
                         Qt::AlignCenter, title());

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

    // Axis titles: the X one under its labels, the Y one turned.
    painter.setPen(Qt::black);
    painter.setFont(axisTitleFont());
    painter.drawText(QRectF(plot.left(), size.height() - kMargin - axisTitleMetrics.height(), plot.width(),
                            axisTitleMetrics.height()),
                     Qt::AlignCenter, xTitle());
    painter.save();
    painter.translate(kMargin, plot.center().y());
    painter.rotate(-90);
    // A plot lower than its title gets the title shortened with an ellipsis
    // rather than cut at both ends.
    painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), axisTitleMetrics.height()), Qt::AlignCenter,
                     axisTitleMetrics.elidedText(yTitle(), Qt::ElideRight, plot.height()));
    painter.restore();

    // The frame goes under the lines: a run's lowest or highest stretch lies
    // on it and must stay in its colour.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    paintLegend(painter, lay);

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

void ChartDrawing::paintLegend(QPainter &painter, const Layout &l) const
{
    if (l.legend.isEmpty())
        return;
    painter.save();
    // On the plot's silver, where white and cream show as they do on the lines.
    painter.fillRect(l.legend, toColor(kPlotArea));
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(l.legend);
    painter.setFont(labelFont());
    const QFontMetricsF metrics(labelFont());
    const double rowHeight = metrics.height() + 2;
    for (size_t i = 0; i < m_legend.size(); ++i) {
        const LegendEntry &e = m_legend[i];
        const int column = int(i) / l.legendRows, row = int(i) % l.legendRows;
        const double x = l.legend.left() + kLegendPad + column * (l.legendColumnWidth + kLegendColumnGap);
        const double y = l.legend.top() + kLegendPad + row * rowHeight;
        const double mid = y + rowHeight / 2;
        // A run without data has nothing of its colour on the plot: its
        // stroke is dashed, as a line that is not there.
        painter.setPen(QPen(e.color, 3, e.noData ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(QPointF(x, mid), QPointF(x + kLegendStroke, mid));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x + kLegendStroke + kLegendStrokeGap, y, m_legendTextWidth + 2, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, e.text);
    }
    painter.restore();
}

std::optional<ChartDrawing::Hit> ChartDrawing::pointNear(const QPointF &pos, const QSizeF &size,
                                                         double radius) const
{
    const QRectF plot = plotArea(size);
    if (!m_hasValues || !plot.adjusted(-radius, -radius, radius, radius).contains(pos))
        return std::nullopt;
    const double sx = plot.width() / m_range.width(), sy = plot.height() / m_range.height();
    const bool reversed = reversedY();
    const double x0 = m_range.left() + (pos.x() - radius - plot.left()) / sx;
    const double x1 = m_range.left() + (pos.x() + radius - plot.left()) / sx;
    std::optional<Hit> best;
    double bestDistance = radius * radius;
    for (size_t k = 0; k < m_series.size(); ++k) {
        const std::vector<double> &x = m_series[k].x, &y = m_series[k].y;
        const size_t n = std::min(x.size(), y.size());
        size_t begin = 0, end = n;
        if (m_sortedX[k]) {
            begin = size_t(std::lower_bound(x.begin(), x.begin() + long(n), x0) - x.begin());
            end = size_t(std::upper_bound(x.begin(), x.begin() + long(n), x1) - x.begin());
        }
        // A clock set back leaves X out of order, and only such a run is
        // looked at whole, sampled as a long stretch is.
        const size_t step = std::max<size_t>(1, (end - begin) / kHoverScanLimit);
        for (size_t i = begin; i < end; i += step) {
            if (std::isnan(y[i]) || x[i] < x0 || x[i] > x1)
                continue;
            const double px = plot.left() + (x[i] - m_range.left()) * sx;
            const double dy = (y[i] - m_range.top()) * sy;
            const double py = reversed ? plot.top() + dy : plot.bottom() - dy;
            const double d = (px - pos.x()) * (px - pos.x()) + (py - pos.y()) * (py - pos.y());
            if (d <= bestDistance) {
                bestDistance = d;
                best = Hit{k, i, x[i], y[i]};
            }
        }
    }
    return best;
}

QString ChartDrawing::hoverText(const Hit &hit) const
{
    QLocale numbers = m_locale;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    const ChartSeries &s = m_series.at(hit.series);
    const QString x = m_axis == ChartAxisX::Time ? runtext::duration(qint64(std::llround(hit.x)))
                                                 : numbers.toString(hit.x, 'f', 2);
    QString y;
    switch (m_quantity) {
    case ChartQuantity::Speed:
        y = numbers.toString(hit.y, 'f', 2);
        break;
    case ChartQuantity::Pace:
        y = axisticks::minutesText(hit.y);
        break;
    case ChartQuantity::HeartRate:
    case ChartQuantity::Cadence:
    case ChartQuantity::Power:
        y = numbers.toString(qRound(hit.y));
        break;
    case ChartQuantity::Altitude:
        y = numbers.toString(hit.y, 'f', 1);
        break;
    }
    return QStringList{
        charttexts::runName(s.run, m_locale.toString(s.date, runtext::shortDateFormat(m_locale))),
        charttexts::hoverLine(charttexts::axisName(m_axis), x),
        charttexts::hoverLine(charttexts::quantityName(m_quantity), y)}
        .join(QLatin1Char('\n'));
}
