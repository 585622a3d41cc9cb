#include "runs/run_summary_text.h"

#include <charconv>
#include <cmath>

namespace runtext {

namespace {
// std::to_chars ignores the C locale, which Qt sets from the environment; the
// separator is then taken from QLocale alone.
QString localized(const char *begin, const char *end, const QLocale &locale)
{
    QString s = QString::fromLatin1(begin, end - begin);
    s.replace(QLatin1Char('.'), locale.decimalPoint());
    s.replace(QLatin1Char('-'), locale.negativeSign());
    return s;
}
} // namespace

QStringList headers()
{
    return {QStringLiteral("Výběr"),
            QStringLiteral("Číslo záznamu"),
            QStringLiteral("Datum"),
            QStringLiteral("Délka záznamu"),
            QStringLiteral("Pruměrná rychlost [km/h]"),
            QStringLiteral("Maximální převýšení [m]"),
            QStringLiteral("Délka trasy [km]"),
            QStringLiteral("Komentář záznamu")};
}

qint64 durationSeconds(qint64 ms)
{
    return qint64(std::nearbyint(double(ms) / 1000.0));
}

QString duration(qint64 ms)
{
    const qint64 s = durationSeconds(ms);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString fixed2(double v, const QLocale &locale)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return localized(buf, r.ptr, locale);
}

double roundRouteKm(double km)
{
    return std::nearbyint(km * 1000.0) * 0.001;
}

QString routeKm(double km, const QLocale &locale)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, roundRouteKm(km), std::chars_format::general, 15);
    return localized(buf, r.ptr, locale);
}

QString commentCell(const QString &comment)
{
    if (comment.isEmpty())
        return QStringLiteral("-----");
    QString s = comment;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QStringList rowTexts(const RunSummary &run, const QLocale &locale)
{
    return {QString(),
            QString::number(run.run),
            locale.toString(run.date, QLocale::ShortFormat),
            duration(run.durationMs()),
            fixed2(run.avgSpeed(), locale),
            fixed2(run.maxRise(), locale),
            routeKm(run.routeKm, locale),
            commentCell(run.comment)};
}

} // namespace runtext
