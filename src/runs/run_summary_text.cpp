#include "runs/run_summary_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>

namespace runtext {

// std::to_chars ignores the C locale, which Qt sets from the environment; the
// separators are then taken from QLocale alone.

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
    char buf[40];
    char *p = buf;
    const qint64 h = s / 3600;
    if (h < 10)
        *p++ = '0';
    p = std::to_chars(p, buf + 24, h).ptr;
    const int m = int((s % 3600) / 60), sec = int(s % 60);
    *p++ = ':';
    *p++ = char('0' + m / 10);
    *p++ = char('0' + m % 10);
    *p++ = ':';
    *p++ = char('0' + sec / 10);
    *p++ = char('0' + sec % 10);
    return QString::fromLatin1(buf, p - buf);
}

QString fixed2(double v, const QLocale &locale)
{
    return Formatter(locale).fixed2(v);
}

double roundRouteKm(double km)
{
    return std::nearbyint(km * 1000.0) * 0.001;
}

QString routeKm(double km, const QLocale &locale)
{
    return Formatter(locale).routeKm(km);
}

QString commentCell(const QString &comment)
{
    if (comment.isEmpty())
        return QStringLiteral("-----");
    if (!comment.contains(QLatin1Char('\r')) && !comment.contains(QLatin1Char('\n')))
        return comment;
    QString s = comment;
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

QStringList rowTexts(const RunSummary &run, const QLocale &locale)
{
    return Formatter(locale).rowTexts(run);
}

Formatter::Formatter(const QLocale &locale)
    // A locale of the system answers every query through the platform; the
    // same locale by name answers from Qt's own tables, which is much faster.
    : m_locale(locale.name() == QLatin1String("C") ? locale : QLocale(locale.name())),
      m_point(locale.decimalPoint().size() == 1 ? locale.decimalPoint().at(0) : QChar('.')),
      m_minus(locale.negativeSign())
{
    if (m_locale.decimalPoint() != locale.decimalPoint() || m_locale.negativeSign() != locale.negativeSign())
        m_locale = locale;
    if (locale.zeroDigit() != QLatin1String("0"))
        return; // native digits: QLocale writes those dates
    const QString fmt = locale.dateFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (qsizetype i = 0; i < fmt.size();) {
        const QChar c = fmt.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'))) {
            qsizetype j = i;
            while (j < fmt.size() && fmt.at(j) == c)
                ++j;
            const int width = int(j - i);
            const bool simple = (c == QLatin1Char('y')) ? (width == 2 || width == 4) : width <= 2;
            if (!simple) {
                m_dateTokens.clear();
                return;
            }
            m_dateTokens.push_back({char(c.unicode()), width, {}});
            i = j;
            continue;
        }
        if (!quoted && c.isLetter()) { // any other field: leave it to QLocale
            m_dateTokens.clear();
            return;
        }
        if (m_dateTokens.empty() || m_dateTokens.back().field != 0)
            m_dateTokens.push_back({0, 0, {}});
        m_dateTokens.back().text += c;
        ++i;
    }
}

QString Formatter::localized(const char *begin, const char *end) const
{
    if (m_minus.size() == 1) {
        QString s(end - begin, Qt::Uninitialized);
        QChar *out = s.data();
        for (const char *p = begin; p != end; ++p)
            *out++ = *p == '.' ? m_point : *p == '-' ? m_minus.front() : QChar(QLatin1Char(*p));
        return s;
    }
    QString s;
    s.reserve(end - begin + 1);
    for (const char *p = begin; p != end; ++p) {
        if (*p == '.')
            s += m_point;
        else if (*p == '-')
            s += m_minus;
        else
            s += QLatin1Char(*p);
    }
    return s;
}

namespace {
// Exact "%.2f" through the shortest text that reads back to the same double,
// which is several times cheaper than exact fixed formatting. Rounding that
// text to two decimals gives the exact result unless it sits on a tie
// (third decimal 5 and nothing after it); then the exact path decides.
char *fastFixed2(char *buf, char *end, double v)
{
    if (!(std::fabs(v) < 1e15))
        return std::to_chars(buf, end, v, std::chars_format::fixed, 2).ptr;
    char s[400];
    auto conv = std::to_chars(s, s + sizeof s, v, std::chars_format::fixed);
    if (conv.ec != std::errc())
        return std::to_chars(buf, end, v, std::chars_format::fixed, 2).ptr;
    char *e = conv.ptr;
    char *dot = std::find(s, e, '.');
    const long decimals = dot == e ? 0 : long(e - dot - 1);
    if (decimals == 3 && e[-1] == '5')
        return std::to_chars(buf, end, v, std::chars_format::fixed, 2).ptr;
    // Integer part and two decimals as digits, then round on the third.
    char digits[400];
    int n = 0;
    bool negative = s[0] == '-';
    for (char *p = s + (negative ? 1 : 0); p != dot; ++p)
        digits[n++] = *p;
    for (int i = 0; i < 2; ++i)
        digits[n++] = (i < decimals) ? dot[1 + i] : '0';
    if (decimals > 2 && dot[3] >= '5') {
        int i = n - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            std::memmove(digits + 1, digits, size_t(n));
            digits[0] = '1';
            ++n;
        }
    }
    const int whole = n - 2;
    char *p = buf;
    if (negative) // "%.2f" keeps the sign even when the value rounds to zero
        *p++ = '-';
    for (int i = 0; i < whole; ++i)
        *p++ = digits[i];
    *p++ = '.';
    *p++ = digits[whole];
    *p++ = digits[whole + 1];
    return p;
}
} // namespace

QString Formatter::fixed2(double v) const
{
    char buf[400]; // "%.2f" of the largest double has 309 digits
    return localized(buf, fastFixed2(buf, buf + sizeof buf, v));
}

QString Formatter::routeKm(double km) const
{
    const double v = roundRouteKm(km);
    char buf[64];
    // The shortest text equals "%.15g" whenever it has at most 15 significant
    // digits and no exponent; only longer ones need the exact path.
    char *e = std::to_chars(buf, buf + sizeof buf, v).ptr;
    int significant = 0;
    bool leading = true, exponent = false;
    for (char *p = buf; p != e; ++p) {
        if (*p == 'e') {
            exponent = true;
            break;
        }
        if (*p >= '0' && *p <= '9') {
            if (*p != '0')
                leading = false;
            if (!leading)
                ++significant;
        }
    }
    if (exponent || significant > 15 || !(std::fabs(v) < 1e15))
        e = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr;
    return localized(buf, e);
}

QString Formatter::date(const QDate &d) const
{
    if (m_dateTokens.empty() || !d.isValid() || d.year() < 1)
        return m_locale.toString(d, QLocale::ShortFormat);
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day); // one calendar conversion, not three
    QString out;
    out.reserve(12);
    for (const Token &t : m_dateTokens) {
        if (t.field == 0) {
            out += t.text;
            continue;
        }
        int v = t.field == 'd' ? day : t.field == 'M' ? month : year;
        int width = t.width;
        if (t.field == 'y' && width == 2)
            v %= 100;
        char buf[16];
        char *e = std::to_chars(buf, buf + sizeof buf, v).ptr;
        for (int pad = width - int(e - buf); pad > 0; --pad)
            out += QLatin1Char('0');
        out += QLatin1String(buf, e - buf);
    }
    return out;
}

QStringList Formatter::rowTexts(const RunSummary &run) const
{
    return {QString(),
            QString::number(run.run),
            date(run.date),
            duration(run.durationMs()),
            fixed2(run.avgSpeed()),
            fixed2(run.maxRise()),
            routeKm(run.routeKm),
            commentCell(run.comment)};
}

} // namespace runtext
