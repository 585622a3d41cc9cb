#pragma once
// The texts the run list shows for a run. The grid and `morvika-cli runs`
// both take their cells from here, so they can never disagree.
#include "store/track_point.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace runtext {

enum Column { Vyber = 0, Cislo, Datum, Delka, Rychlost, Prevyseni, Trasa, Komentar, ColumnCount };

// Header texts of the grid's eight columns.
QStringList headers();

// Whole seconds of a duration, rounded half to even.
qint64 durationSeconds(qint64 ms);
// hh:mm:ss with at least two digits each; 100 hours and more get more digits.
QString duration(qint64 ms);
// "%.2f" with the locale's decimal separator and no grouping.
QString fixed2(double v, const QLocale &locale);
// A route length brought to 3 decimals, halves to even.
double roundRouteKm(double km);
// The rounded length in general format (up to 15 significant digits).
QString routeKm(double km, const QLocale &locale);
// Line breaks become spaces so that the comment fits its one grid line.
QString commentCell(const QString &comment);

// The eight cell texts of a run's row, in column order.
QStringList rowTexts(const RunSummary &run, const QLocale &locale);

} // namespace runtext
