#pragma once
// The comparison chart as one drawing: the window paints it, the print
// preview paints it onto the page and morvika-cli paints it into PNG, SVG
// or PDF, so all three show the same chart. It holds each run's points
// whole and draws, for the visible range, only what a pixel column needs.
#include "chart/chart_series.h"

#include <QColor>
#include <QFont>
#include <QLocale>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

class ChartDrawing
{
  public:
    // The size of the chart in the window, and of a file unless told.
    static constexpr int kDefaultWidth = 1002;
    static constexpr int kDefaultHeight = 561;
    // The plot area's colour: the silver that every colour of the palette
    // stands out from (white and cream included).
    static constexpr Rgb kPlotArea = chartpalette::kBackWall;

    ChartDrawing();

    // Takes every earlier series and shows these, in order, over the whole
    // range.
    void setSeries(std::vector<ChartSeries> series, ChartQuantity quantity, ChartAxisX axis);
    const std::vector<ChartSeries> &series() const { return m_series; }
    ChartQuantity quantity() const { return m_quantity; }
    ChartAxisX axisX() const { return m_axis; }

    // Around the plot area; the window passes its button-face colour.
    void setBackground(const QColor &c) { m_background = c; }
    QColor background() const { return m_background; }
    // Numbers and the legend's dates are written in this locale.
    void setLocale(const QLocale &l);

    QString title() const;
    QString xTitle() const;
    QString yTitle() const;
    // Whether any point has a value of the quantity: a run that stood still
    // has no pace and one without a chest strap no heart rate. Without
    // values the plot area is left empty with a note saying why, and the Y
    // axis has no labels.
    bool hasValues() const { return m_hasValues; }
    QString emptyNote() const;
    // A note of the caller's own instead, e.g. about one run rather than
    // the runs compared; empty for the chart's.
    void setEmptyNote(const QString &note) { m_emptyNote = note; }
    // Pace is drawn with the faster (smaller) values on top.
    bool reversedY() const { return m_quantity == ChartQuantity::Pace; }

    // Visible range: x in elapsed milliseconds or km, y in the quantity;
    // left/top are the smaller values.
    QRectF range() const { return m_range; }
    void setRange(const QRectF &r) { m_range = r; }
    QRectF wholeRange() const;

    struct Tick {
        double value;
        QString text;
    };
    std::vector<Tick> xTicks(const QSizeF &size) const;
    std::vector<Tick> yTicks(const QSizeF &size) const;

    // The legend names each run by its number and date beside a stroke of
    // its colour, and "(bez dat)" after a run with nothing to draw for the
    // quantity, so that such a run is not silently missing. It stands right
    // of the plot area, in as many columns as the height needs, where it
    // covers no line; a canvas too narrow for it goes without.
    struct LegendEntry {
        qint32 run = 0;
        QString text;
        QColor color;
        bool noData = false;
    };
    const std::vector<LegendEntry> &legendEntries() const { return m_legend; }
    void setLegendVisible(bool on) { m_legendVisible = on; }
    // A chart among others, whose Y title names it, may leave out its title
    // and give the room to the plot.
    void setTitleVisible(bool on) { m_titleVisible = on; }
    bool legendVisible() const { return m_legendVisible; }
    // Where the legend lies on a canvas of `size`; empty when none is drawn.
    QRectF legendArea(const QSizeF &size) const;

    // Where the plot area lies on a canvas of `size` logical pixels.
    QRectF plotArea(const QSizeF &size) const;
    // The value at a canvas position, and the position of a value.
    QPointF valueAt(const QPointF &pos, const QSizeF &size) const;
    QPointF positionOf(double x, double y, const QSizeF &size) const;

    // Paints the chart into (0, 0, size) of the painter's coordinates.
    void paint(QPainter &painter, const QSizeF &size) const;
    // Paints a chart laid out for `size` scaled into target, as on a page.
    void paint(QPainter &painter, const QSizeF &size, const QRectF &target) const;

    // The points of series i that a canvas of `size` draws, with a NaN y
    // between the pieces of a broken line (kept until range or size change).
    const std::vector<XY> &drawnPoints(size_t i, const QSizeF &size) const;

    // The drawn point nearest to a canvas position, within `radius` pixels:
    // each run's points under the pointer are found by binary search on X,
    // so the cost follows the pixels, not the length of the runs.
    struct Hit {
        size_t series = 0;
        size_t index = 0;
        double x = 0, y = 0;
    };
    static constexpr double kHoverRadius = 12;
    std::optional<Hit> pointNear(const QPointF &pos, const QSizeF &size, double radius = kHoverRadius) const;
    // The run, the time or distance and the value of a hit, one per line.
    QString hoverText(const Hit &hit) const;

    QFont titleFont() const;
    QFont axisTitleFont() const;
    QFont labelFont() const;

  private:
    std::vector<Tick> yTicksFor(double plotHeight) const;
    struct Layout {
        QRectF plot, legend;
        int legendRows = 0;
        double legendColumnWidth = 0;
    };
    Layout layout(const QSizeF &size) const;
    void makeLegend();
    void paintLegend(QPainter &painter, const Layout &l) const;

    std::vector<ChartSeries> m_series;
    ChartQuantity m_quantity = ChartQuantity::Speed;
    ChartAxisX m_axis = ChartAxisX::Time;
    QRectF m_range;
    QColor m_background;
    QLocale m_locale;
    QString m_family;
    bool m_hasValues = false;
    bool m_legendVisible = true;
    bool m_titleVisible = true;
    QString m_emptyNote;
    std::vector<LegendEntry> m_legend;
    double m_legendTextWidth = 0;
    // Per series: whether its X rise, so that a binary search finds a point.
    std::vector<bool> m_sortedX;

    mutable std::vector<std::vector<XY>> m_drawn;
    mutable QRectF m_drawnRange;
    mutable int m_drawnColumns = -1;
};
