/*
 * Picks a font family by availability and fixes its pixel size.
 */
#include "app/window_font.h"

#include <QApplication>
#include <QFontDatabase>

QFont windowFont(const QString &family)
{
    QFont f = QFontDatabase::hasFamily(family) ? QFont(family) : QApplication::font();
    f.setPixelSize(11);
    return f;
}
