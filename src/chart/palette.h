#pragma once
// The colours the chart hands to its series, kept apart from the series so
// that a future chart of another quantity draws from the same palette.
#include <QtGlobal>
#include <vector>

// A colour as 0xRRGGBB; the core has no QtGui.
using Rgb = quint32;

namespace chartpalette
{
// The chart's 20 series colours in the order they are handed out.
const std::vector<Rgb> &colors();
// The back wall's colour (silver): never given to a series, so that no line
// disappears into the wall behind it.
constexpr Rgb kBackWall = 0xC0C0C0;
// Colour of the series at position index (0-based) of a chart that has just
// been cleared: the first palette colour not yet taken and not the back
// wall's; once all are taken, the last palette colour again.
Rgb colorAt(int index);
} // namespace chartpalette
