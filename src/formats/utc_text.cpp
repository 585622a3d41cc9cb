/*
 * Formats UTC milliseconds since the epoch as date-time text, such as 1970-01-01T00:00:00Z for 0,
 * in a buffer of kTextMax units that gets no terminator, so the returned length is needed to read
 * it.
 */
#include "formats/utc_text.h"

#include <QDateTime>
#include <algorithm>

namespace
{

char16_t *putDigits(char16_t *out, int value, int width)
{
    // Filled from the right, so 7 in width 2 gives "07"; digits beyond the width are dropped.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    return out + width;
}

} // namespace

namespace utctext
{

QString text(qint64 utcMs)
{
    char16_t buf[kTextMax];
    const int n = write(utcMs, buf);
    return QString(reinterpret_cast<const QChar *>(buf), n);
}

int write(qint64 utcMs, char16_t *out)
{
    qint64 days = utcMs / kDayMs;
    qint64 ms = utcMs % kDayMs;
    // Division truncates toward zero: -1 gives day 0 and -1 ms, corrected here to the day before
    // at 23:59:59.999.
    if (ms < 0) {
        ms += kDayMs;
        --days;
    }
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(days + kJulianDayOfEpoch).getDate(&y, &m, &d);
    if (y < 0 || y > 9999) { // outside what xsd:dateTime's four digits hold plainly
        const QString t = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(Qt::ISODateWithMs);
        const qsizetype n = std::min<qsizetype>(t.size(), kTextMax);
        std::copy_n(t.utf16(), n, out);
        return int(n);
    }
    char16_t *p = out;
    p = putDigits(p, y, 4);
    *p++ = u'-';
    p = putDigits(p, m, 2);
    *p++ = u'-';
    p = putDigits(p, d, 2);
    *p++ = u'T';
    const int secs = int(ms / 1000);
    p = putDigits(p, secs / 3600, 2);
    *p++ = u':';
    p = putDigits(p, secs / 60 % 60, 2);
    *p++ = u':';
    p = putDigits(p, secs % 60, 2);
    // Whole seconds carry no fraction: 1500 ends in "01.500Z", 1000 in "01Z".
    if (ms % 1000) {
        *p++ = u'.';
        p = putDigits(p, int(ms % 1000), 3);
    }
    *p++ = u'Z';
    return int(p - out);
}

} // namespace utctext
