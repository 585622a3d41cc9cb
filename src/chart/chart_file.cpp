/*
 * Picks an output format from a file name and paints one chart into a byte array in that format.
 * Each format's device gets a coordinate space of the same size, so a single paint routine serves
 * all three. Nothing here touches the disk; the caller writes the bytes.
 */
#include "chart/chart_file.h"

#include "chart/chart_drawing.h"
#include "chart/chart_texts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace chartfile
{
bool kindOf(const QString &path, Kind &kind)
{
    // Only the part after the last dot counts: "run.5.PNG" gives "png". Without a match, kind
    // keeps its old value.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        kind = Kind::Png;
    else if (suffix == QLatin1String("svg"))
        kind = Kind::Svg;
    else if (suffix == QLatin1String("pdf"))
        kind = Kind::Pdf;
    else
        return false;
    return true;
}

QByteArray render(const ChartDrawing &drawing, Kind kind, const QSize &size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (kind) {
    case Kind::Png: {
        QImage image(size, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the image is encoded.
            QPainter p(&image);
            drawing.paint(p, QSizeF(size));
        }
        image.save(&buffer, "PNG");
        break;
    }
    case Kind::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(drawing.title());
        // One logical pixel is one SVG unit, and a font of 11 pixels stays
        // 11 units high.
        svg.setResolution(96);
        // Declared after svg, so destroyed first, which finishes the document while its device
        // still exists.
        QPainter p(&svg);
        drawing.paint(p, QSizeF(size));
        break;
    }
    case Kind::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(drawing.title());
        pdf.setCreator(QStringLiteral("Morvika"));
        pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(size), QPageSize::Point), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
        // At 72 dpi one device unit is one point: an 800 x 600 chart fills its 800 x 600 point
        // page, where a higher resolution would shrink it into a corner.
        pdf.setResolution(72);
        QPainter p(&pdf);
        drawing.paint(p, QSizeF(size));
        break;
    }
    }
    return bytes;
}
} // namespace chartfile
