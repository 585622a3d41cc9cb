/*
 * Builds the form body that asks for a route page, from coordinates to encoded bytes. pointList()
 * pairs the numbers, coordinateText() writes each one with up to 15 significant digits, and
 * pointItem() joins two of them into a "new GLatLng(…)" text. requestBody() then percent-encodes
 * the items, each as its own latlngs[] field. The functions share no mutable state, only a
 * constant table of the characters that stay as they are.
 */
#include "map/map_request.h"

#include <QStringBuilder>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mapreq
{

namespace
{

// The number in ASCII with '.' as the decimal point; returns the length.
int formatGeneral15(double v, char *out)
{
    // The text gets no terminating zero, so callers must use the returned length. The longest
    // result is 22 characters: a sign, "0.", four zeros and 15 digits.
    char *p = out;
    if (std::isnan(v)) {
        std::memcpy(p, "NAN", 3);
        return 3;
    }
    if (std::isinf(v)) {
        if (v < 0)
            *p++ = '-';
        std::memcpy(p, "INF", 3);
        return int(p - out) + 3;
    }
    // Catches -0.0 as well, which so loses its sign.
    if (v == 0) {
        *p = '0';
        return 1;
    }
    // Rounding to 15 significant digits first, so that the choice between
    // fixed and exponent notation is made on the rounded value.
    char sci[40];
    // 14 digits after the point make 15 significant ones. 50.0755 becomes "5.00755000000000e+01",
    // and 999999999999999.9 rounds up to "1.00000000000000e+15", which moves it to exponent
    // notation as "1E15".
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 14);
    const char *s = sci;
    if (*s == '-') {
        *p++ = '-';
        ++s;
    }
    char digits[15];
    int nd = 0;
    for (; s < r.ptr && *s != 'e'; ++s)
        if (*s != '.')
            digits[nd++] = *s;
    int exp = 0;
    // from_chars() accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(*(s + 1) == '+' ? s + 2 : s + 1, r.ptr, exp);
    // Trailing zeros go, but one digit always stays: 50.0755 keeps "500755" with exp 1.
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;

    // Fixed notation covers 0.00001 up to 15 digits before the point; 0.000001 becomes "1E-6".
    if (exp >= -5 && exp <= 14) {
        if (exp >= 0) {
            // Places beyond the kept digits are filled with zeros: 100 has the single digit "1"
            // and exp 2.
            for (int i = 0; i <= exp; ++i)
                *p++ = i < nd ? digits[i] : '0';
            if (nd > exp + 1) {
                *p++ = '.';
                for (int i = exp + 1; i < nd; ++i)
                    *p++ = digits[i];
            }
        } else {
            *p++ = '0';
            *p++ = '.';
            // 0.00123 has exp -3, so two zeros come before "123".
            for (int i = 0; i < -exp - 1; ++i)
                *p++ = '0';
            for (int i = 0; i < nd; ++i)
                *p++ = digits[i];
        }
    } else {
        *p++ = digits[0];
        if (nd > 1) {
            *p++ = '.';
            for (int i = 1; i < nd; ++i)
                *p++ = digits[i];
        }
        *p++ = 'E';
        if (exp < 0)
            *p++ = '-';
        // A double's exponent has at most three digits, so four places are enough.
        p = std::to_chars(p, p + 4, std::abs(exp)).ptr;
    }
    return int(p - out);
}

constexpr std::array<bool, 256> makeUnreserved()
{
    std::array<bool, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = true;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = true;
    for (char c : {'!', '$', '\'', '(', ')', '*', '-', '.', '_', '@'})
        t[quint8(c)] = true;
    return t;
}
constexpr std::array<bool, 256> kUnreserved = makeUnreserved();

// Writes through a pointer into room made beforehand: the body of a long
// run is tens of megabytes, byte by byte.
void appendEncoded(QByteArray &out, const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    // Every byte can grow to three, so the worst case is reserved and the surplus cut off at the
    // end. The pointer is taken after resize(), which may move the data.
    const qsizetype start = out.size();
    out.resize(start + 3 * bytes.size());
    char *p = out.data() + start;
    for (char ch : bytes) {
        // Unsigned, because a plain char may be negative from 0x80 up and would then index outside
        // the table.
        const quint8 c = quint8(ch);
        if (kUnreserved[c]) {
            *p++ = ch;
        } else if (c == ' ') {
            *p++ = '+';
        } else {
            *p++ = '%';
            *p++ = hex[c >> 4];
            *p++ = hex[c & 15];
        }
    }
    out.resize(p - out.constData());
}

} // namespace

QString coordinateText(std::optional<double> value, const QString &decimalPoint)
{
    // An absent value leaves its place in the item empty, as in "new GLatLng(, 14.4)".
    if (!value)
        return {};
    char buf[48];
    const int n = formatGeneral15(*value, buf);
    QString text = QString::fromLatin1(buf, n);
    // A comma written for the point would at once become a point again.
    if (decimalPoint == QLatin1String(".") || decimalPoint == QLatin1String(","))
        return text;
    text.replace(QLatin1Char('.'), decimalPoint);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    return text;
}

QString coordinateText(std::optional<double> value, const QLocale &locale)
{
    return coordinateText(value, locale.decimalPoint());
}

QString pointItem(const QString &latText, const QString &lonText)
{
    return QLatin1String("new GLatLng(") % latText % QLatin1String(", ") % lonText % QLatin1Char(')');
}

QStringList pointList(std::span<const double> latLngs, const QLocale &locale)
{
    const QString dp = locale.decimalPoint();
    QStringList items;
    items.reserve(qsizetype(latLngs.size() / 2));
    // A last value without a partner is dropped: five values give two items.
    for (size_t i = 0; i + 1 < latLngs.size(); i += 2)
        items.append(pointItem(coordinateText(latLngs[i], dp), coordinateText(latLngs[i + 1], dp)));
    return items;
}

QByteArray formEncode(const QString &item)
{
    QByteArray out;
    appendEncoded(out, item.toUtf8());
    return out;
}

QByteArray requestBody(const QStringList &items)
{
    static const QByteArray name("latlngs[]=");
    qsizetype size = 0;
    // An ASCII item grows by two for its comma and one for the "&". Other separators may need
    // more, and the body then simply grows.
    for (const QString &item : items)
        size += name.size() + item.size() + 8; // room for the %2C of the comma
    QByteArray body;
    body.reserve(size);
    QByteArray bytes;
    for (const QString &item : items) {
        body.append(name);
        // The items are ASCII unless the locale's decimal separator is not,
        // and ASCII needs no conversion.
        bytes.resize(item.size());
        // The buffer is reused for all items. If a non-ASCII character stops the copy, its
        // half-written content is ignored and toUtf8() is used instead.
        char *b = bytes.data();
        bool ascii = true;
        for (QChar c : item) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
            *b++ = char(c.unicode());
        }
        appendEncoded(body, ascii ? bytes : item.toUtf8());
        // Every field ends with "&", the last one too: "latlngs[]=new+GLatLng(50.1%2C+14.4)&".
        body.append('&');
    }
    return body;
}

} // namespace mapreq
