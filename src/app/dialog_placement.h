#pragma once
// The program's dialogs open in the middle of the screen the main window is
// on, rather than over the main window, each time they are shown.
#include <QSize>

class QWidget;

// The chart and the map are shown in windows of one size.
inline constexpr QSize kViewWindowSize(1018, 612);

void centreOnScreen(QWidget *window);
