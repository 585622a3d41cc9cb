#pragma once
// What the XML writers of every format share: numbers and times as text
// without an allocation per point, and which heart rates a file may hold.
#include "formats/utc_text.h"
#include "store/sport.h"

#include <QString>
#include <QtGlobal>
#include <charconv>
#include <cmath>

namespace xmlvalues
{

// A number or a time as text in a buffer of its own, handed to the writer as
// a QString that borrows the buffer: a point's values then cost no
// allocation of their own.
class ValueText
{
  public:
    // Shortest text that reads back to the same double, never localized.
    const QString &shortest(double v)
    {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return set(buf, r.ptr);
    }
    const QString &fixed(double v, int decimals)
    {
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        return set(buf, r.ptr);
    }
    const QString &integer(qint64 v)
    {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return set(buf, r.ptr);
    }
    const QString &utc(qint64 utcMs)
    {
        static_assert(sizeof m_buf / sizeof m_buf[0] >= utctext::kTextMax);
        return borrow(utctext::write(utcMs, m_buf));
    }

  private:
    const QString &set(const char *begin, const char *end)
    {
        qsizetype n = 0;
        for (const char *c = begin; c != end; ++c)
            m_buf[n++] = char16_t(uchar(*c));
        return borrow(n);
    }
    const QString &borrow(qsizetype n)
    {
        m_text = QString::fromRawData(reinterpret_cast<const QChar *>(m_buf), n);
        return m_text;
    }
    char16_t m_buf[400];
    QString m_text;
};

// A heart rate the device did not record reads 0. Both formats keep it in an
// unsigned byte, so anything outside 1..255 is left out as well rather than
// making the file invalid.
inline bool hasHeartRate(qint32 tep)
{
    return tep > 0 && tep <= 255;
}

// The cadence a file carries of a stored one: strides of one foot (half the
// steps we keep) on foot, revolutions on a bike as they are. Both formats
// keep it in an unsigned byte, so it is rounded to a whole number; nothing
// (-1) where there is none or it would not fit.
inline int cadenceInFile(double stored, bool onFoot)
{
    if (!(stored >= 0))
        return -1;
    const double v = std::round(onFoot ? stored / 2 : stored);
    return v <= 254 ? int(v) : -1;
}

inline bool isOnFoot(Sport s)
{
    return s == Sport::Running || s == Sport::Walking || s == Sport::Hiking;
}

// Power as the formats keep it, whole watts; -1 where there is none.
inline int wattsInFile(double stored)
{
    return stored >= 0 && stored <= 65535 ? int(std::lround(stored)) : -1;
}

// The text with every character that XML 1.0 cannot carry (controls but tab
// and line breaks, lone surrogates, U+FFFE, U+FFFF) replaced by U+FFFD: a
// comment may hold anything, and one such character would make the whole
// file unreadable.
QString xmlSafeText(const QString &text);

} // namespace xmlvalues
