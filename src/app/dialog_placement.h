#pragma once
// The program's dialogs open in the middle of the screen the main window is
// on, rather than over the main window, each time they are shown.
class QWidget;

void centreOnScreen(QWidget *window);
