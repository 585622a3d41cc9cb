#pragma once
// The font of the program's windows, chosen in one place.
#include <QFont>

// `family` at 11 pixels where the system has it; elsewhere the platform's own
// font at that size, since a substitute found through font fallback costs far
// more for every painted cell and matches the family no better.
QFont windowFont(const QString &family);
