#include "chart/palette.h"

namespace chartpalette
{
const std::vector<Rgb> &colors()
{
    static const std::vector<Rgb> c = {
        0xFF0000, // red
        0x008000, // green
        0xFFFF00, // yellow
        0x0000FF, // blue
        0xFFFFFF, // white
        0x808080, // grey
        0xFF00FF, // fuchsia
        0x008080, // teal
        0x000080, // navy
        0x800000, // maroon
        0x00FF00, // lime
        0x808000, // olive
        0x800080, // purple
        0xC0C0C0, // silver
        0x00FFFF, // aqua
        0x000000, // black
        0xC0DCC0, // money green
        0xA6CAF0, // sky blue
        0xFFFBF0, // cream
        0xA0A0A4, // medium grey
    };
    return c;
}

Rgb colorAt(int index)
{
    const auto &c = colors();
    int free = 0;
    for (Rgb rgb : c) {
        if (rgb == kBackWall)
            continue;
        if (free == index)
            return rgb;
        ++free;
    }
    return c.back();
}
} // namespace chartpalette
