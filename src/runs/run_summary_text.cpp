#include "runs/run_summary_text.h"

#include "runs/runs_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace runtext
{

// std::to_chars ignores the C locale, which Qt sets from the environment; the
// separators are then taken from QLocale alone.

QStringList headers()
{
    using namespace runstext;
    return {QString::fromUtf8(kTicked),      QString::fromUtf8(kRunNumber),  QString::fromUtf8(kDate),
            QString::fromUtf8(kRunLength),   QString::fromUtf8(kAvgSpeed),   QString::fromUtf8(kMaxClimb),
            QString::fromUtf8(kRouteLength), QString::fromUtf8(kRunComment), QString::fromUtf8(kSport)};
}

QString sportLabel(Sport sport)
{
    using namespace runstext;
    switch (sport) {
    case Sport::Cycling:
        return QString::fromUtf8(kSportCycling);
    case Sport::Walking:
        return QString::fromUtf8(kSportWalking);
    case Sport::Hiking:
        return QString::fromUtf8(kSportHiking);
    case Sport::Other:
        return QString::fromUtf8(kSportOther);
    case Sport::Running:
        break;
    }
    return QString::fromUtf8(kSportRunning);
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

QString shortDateFormat(const QLocale &locale)
{
    QString f = locale.dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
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
    m_dateFormat = shortDateFormat(locale);
    if (locale.zeroDigit() != QLatin1String("0"))
        return; // native digits: QLocale writes those dates
    const QString &fmt = m_dateFormat;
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

QChar *Formatter::putLocalized(QChar *out, const char *begin, const char *end) const
{
    for (const char *p = begin; p != end; ++p) {
        if (*p == '.') {
            *out++ = m_point;
        } else if (*p == '-') {
            for (QChar c : m_minus)
                *out++ = c;
        } else {
            *out++ = QLatin1Char(*p);
        }
    }
    return out;
}

namespace
{
// Room for UTF-16 text that, unlike an array of QChar, is not cleared first.
template <int N> struct Buffer {
    alignas(QChar) char16_t units[N];
    QChar *data() { return reinterpret_cast<QChar *>(units); }
};

// Exact "%.2f" through the shortest text that reads back to the same double,
// which is several times cheaper than exact fixed formatting. Rounding that
// text to two decimals gives the exact result unless it sits on a tie
// (third decimal 5 and nothing after it); then the exact path decides.
// Writes the digits of n with a point before the last `decimals` of them.
char *putScaled(char *out, quint64 n, int decimals)
{
    char digits[24];
    char *e = std::to_chars(digits, digits + sizeof digits, n).ptr;
    int len = int(e - digits);
    for (; len <= decimals; ++len) { // at least one digit before the point
        std::memmove(digits + 1, digits, size_t(len));
        digits[0] = '0';
    }
    out = std::copy(digits, digits + len - decimals, out);
    if (decimals > 0) {
        *out++ = '.';
        out = std::copy(digits + len - decimals, digits + len, out);
    }
    return out;
}

char *fastFixed2(char *buf, char *end, double v)
{
    // Far enough from a rounding tie, v * 100 rounded is the exact answer: its
    // error stays below 2e-5 for |v| < 1e9, well inside the margin.
    if (!std::signbit(v) && v < 1e9) {
        const double x = v * 100.0;
        const double frac = x - std::floor(x);
        if (std::fabs(frac - 0.5) > 1e-4)
            return putScaled(buf, quint64(std::nearbyint(x)), 2);
    }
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

QChar *Formatter::putFixed2(QChar *out, double v) const
{
    char buf[400]; // "%.2f" of the largest double has 309 digits
    return putLocalized(out, buf, fastFixed2(buf, buf + sizeof buf, v));
}

QChar *Formatter::putRouteKm(QChar *out, double km) const
{
    char buf[64];
    // The length is a whole number k of metres times 0.001; for k below 1e15
    // "%.15g" of it is exactly k / 1000 without trailing zeros, since the two
    // roundings in between stay far below half a unit of the 15th digit.
    const double k = std::nearbyint(km * 1000.0);
    if (!std::signbit(k) && k < 1e15) {
        char *e = putScaled(buf, quint64(k), 3);
        while (e[-1] == '0')
            --e;
        if (e[-1] == '.')
            --e;
        return putLocalized(out, buf, e);
    }
    const double v = roundRouteKm(km);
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
    return putLocalized(out, buf, e);
}

QChar *Formatter::putDate(QChar *out, const QDate &d) const
{
    if (m_dateTokens.empty() || !d.isValid() || d.year() < 1) {
        const QString text = m_locale.toString(d, m_dateFormat).left(kMaxDateChars);
        return std::copy(text.cbegin(), text.cend(), out);
    }
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day); // one calendar conversion, not three
    for (const Token &t : m_dateTokens) {
        if (t.field == 0) {
            out = std::copy(t.text.cbegin(), t.text.cend(), out);
            continue;
        }
        int v = t.field == 'd' ? day : t.field == 'M' ? month : year;
        if (t.field == 'y' && t.width == 2)
            v %= 100;
        char buf[16];
        char *e = std::to_chars(buf, buf + sizeof buf, v).ptr;
        for (int pad = t.width - int(e - buf); pad > 0; --pad)
            *out++ = QLatin1Char('0');
        out = putLocalized(out, buf, e);
    }
    return out;
}

QString Formatter::fixed2(double v) const
{
    Buffer<kMaxNumberChars> buf;
    return QString(buf.data(), putFixed2(buf.data(), v) - buf.data());
}

QString Formatter::routeKm(double km) const
{
    Buffer<kMaxNumberChars> buf;
    return QString(buf.data(), putRouteKm(buf.data(), km) - buf.data());
}

QString Formatter::date(const QDate &d) const
{
    Buffer<kMaxDateChars + 64> buf;
    return QString(buf.data(), putDate(buf.data(), d) - buf.data());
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
            commentCell(run.comment),
            sportLabel(run.sport)};
}

void Formatter::appendCells(QString &line, const RunSummary &run, QChar separator) const
{
    // One buffer for the whole line: a long history is listed without a
    // string per cell.
    Buffer<3 * kMaxNumberChars + kMaxDateChars + 192> buf;
    QChar *out = buf.data();
    char num[32];
    out = putLocalized(out, num, std::to_chars(num, num + sizeof num, run.run).ptr);
    *out++ = separator;
    out = putDate(out, run.date);
    *out++ = separator;
    const QString d = duration(run.durationMs());
    out = std::copy(d.cbegin(), d.cend(), out);
    *out++ = separator;
    out = putFixed2(out, run.avgSpeed());
    *out++ = separator;
    out = putFixed2(out, run.maxRise());
    *out++ = separator;
    out = putRouteKm(out, run.routeKm);
    line.append(buf.data(), out - buf.data());
}

} // namespace runtext
