#pragma once
// The texts the run list shows for a run. The grid and `morvika-cli runs`
// both take their cells from here, so they can never disagree.
#include "store/track_point.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

namespace runtext
{

enum Column {
    Vyber = 0,
    Cislo,
    Datum,
    Delka,
    Rychlost,
    Prevyseni,
    Trasa,
    Komentar,
    SportColumn,
    ColumnCount
};

// Header texts of the grid's nine columns.
QStringList headers();
// A sport as the run list and the overview name it ("Běh", "Kolo", …).
QString sportLabel(Sport sport);

// The locale's short date format with a four-digit year: a history of runs
// spans decades, and "03.04.23" could be any of them.
QString shortDateFormat(const QLocale &locale);
// Whole seconds of a duration, rounded half to even.
qint64 durationSeconds(qint64 ms);
// hh:mm:ss with at least two digits each; 100 hours and more get more digits.
QString duration(qint64 ms);
// "%.2f" with the locale's decimal separator and no grouping.
QString fixed2(double v, const QLocale &locale);
// A route length brought to 3 decimals, halves to even.
double roundRouteKm(double km);
// Line breaks become spaces so that the comment fits its one grid line.
QString commentCell(const QString &comment);

// Formats many rows for one locale. Asking QLocale for every cell costs more
// than everything else of a start-up with a long history, so the separators
// and the short date format are taken once.
class Formatter
{
  public:
    explicit Formatter(const QLocale &locale);
    QStringList rowTexts(const RunSummary &run) const;
    QString date(const QDate &d) const;
    QString fixed2(double v) const;
    QString routeKm(double km) const;

    // The texts of columns 1 to 6 joined by `separator`, appended to `line`.
    void appendCells(QString &line, const RunSummary &run, QChar separator) const;

  private:
    // Room for the longest texts: "%.2f" of the largest double (309 digits)
    // with a minus sign of up to 3 characters; a date is cut at kMaxDateChars.
    static constexpr int kMaxNumberChars = 330;
    static constexpr int kMaxDateChars = 64;
    // Write at `out` and return the end; the caller provides the room.
    QChar *putLocalized(QChar *out, const char *begin, const char *end) const;
    QChar *putFixed2(QChar *out, double v) const;
    QChar *putRouteKm(QChar *out, double km) const;
    QChar *putDate(QChar *out, const QDate &d) const;

    QLocale m_locale;
    QString m_dateFormat; // the short date format with a four-digit year
    QChar m_point;
    QString m_minus;
    // The short date format split into fields and literal text; empty when it
    // holds anything but day, month and year numbers, and QLocale does it.
    struct Token {
        char field; // 'd', 'M', 'y' or 0 for literal text
        int width;
        QString text;
    };
    std::vector<Token> m_dateTokens;
};

} // namespace runtext
