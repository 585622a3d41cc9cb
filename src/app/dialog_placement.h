#pragma once
// The program's dialogs open in the middle of the screen the main window is
// on, rather than over the main window, each time they are shown.
#include <QSize>

class QWidget;

// The chart and the map open in windows of one size, and can be made
// smaller only as far as their controls still fit.
inline constexpr QSize kViewWindowSize(1018, 612);
inline constexpr QSize kViewWindowMinimumSize(480, 320);

void centreOnScreen(QWidget *window);
