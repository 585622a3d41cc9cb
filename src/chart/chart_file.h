#pragma once
// The chart written to a file, as the window would show it.
#include <QByteArray>
#include <QSize>
#include <QString>

class ChartDrawing;

namespace chartfile
{
enum class Kind { Png, Svg, Pdf };
// By the name's suffix, in any letter case; false for another one.
bool kindOf(const QString &path, Kind &kind);
// The file's bytes for a chart laid out at `size` logical pixels: a PNG of
// that many pixels, an SVG of that view box, a PDF page of that many points.
QByteArray render(const ChartDrawing &drawing, Kind kind, const QSize &size);
} // namespace chartfile
