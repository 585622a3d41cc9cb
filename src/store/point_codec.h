#pragma once
// How points and run summaries are written into the file's columns and read
// back. Inline: reading a long history calls these once per point, and the
// hand-written parsers are what keeps that fast.
#include "store/sqlite_statement.h"
#include "store/track_point.h"

#include <QDate>
#include <QTime>
#include <QtEndian>
#include <cstring>

namespace storesql
{

inline QByteArray dateText(const QDate &d)
{
    return d.toString(Qt::ISODate).toLatin1();
}
inline QByteArray timeText(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
}

// The same texts into a buffer of the caller's, without an allocation: a
// long import writes one per point. Return the length.
constexpr int kDateTextMax = 16;
inline int writeDigits(char *out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return width;
}
inline int writeDate(const QDate &d, char *out)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (!d.isValid() || y < 0 || y > 9999) { // as Qt writes what ISO 8601 cannot hold plainly
        const QByteArray t = dateText(d).left(kDateTextMax);
        std::memcpy(out, t.constData(), size_t(t.size()));
        return int(t.size());
    }
    writeDigits(out, y, 4);
    out[4] = '-';
    writeDigits(out + 5, m, 2);
    out[7] = '-';
    writeDigits(out + 8, day, 2);
    return 10;
}
inline int writeTime(const QTime &t, char *out)
{
    if (!t.isValid())
        return 0;
    writeDigits(out, t.hour(), 2);
    out[2] = ':';
    writeDigits(out + 3, t.minute(), 2);
    out[5] = ':';
    writeDigits(out + 6, t.second(), 2);
    out[8] = '.';
    writeDigits(out + 9, t.msec(), 3);
    return 12;
}

// Fixed-width digits written by this file; parsed by hand since the general
// Qt parsers dominate reading a long history.
inline int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

inline QDate parseDate(QByteArrayView s)
{
    const char *p = s.data();
    if (s.size() == 10 && p[4] == '-' && p[7] == '-')
        return QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
    return QDate::fromString(QString::fromLatin1(s), Qt::ISODate);
}

inline QTime parseTime(QByteArrayView s)
{
    const char *p = s.data();
    if (s.size() == 12 && p[2] == ':' && p[5] == ':' && p[8] == '.')
        return QTime(digits(p, 2), digits(p + 3, 2), digits(p + 6, 2), digits(p + 9, 3));
    return QTime::fromString(QString::fromLatin1(s), QStringLiteral("HH:mm:ss.zzz"));
}

// The per-run numbers are one fixed little-endian record in a BLOB: listing
// runs at start-up then costs one column per run instead of a dozen, which
// is most of the time a long history takes to list.
// The twelfth, the start's offset from UTC, came with the offsets; a summary
// of an older file has eleven and was kept in local time.
constexpr int kSummaryFields = 12;
constexpr int kSummaryBytes = kSummaryFields * 8;
constexpr int kOldSummaryBytes = 11 * 8;

inline QByteArray packSummary(const RunSummary &r)
{
    quint64 v[kSummaryFields] = {quint64(r.firstId), quint64(r.date.toJulianDay()), quint64(r.minStampMs),
                                 quint64(r.maxStampMs), quint64(r.pointCount)};
    const double d[] = {r.speedSum, r.altMin, r.altMax, r.routeKm, r.lastLat, r.lastLon};
    std::memcpy(v + 5, d, sizeof d);
    v[11] = quint64(qint64(r.startOffsetS));
    QByteArray out(kSummaryBytes, Qt::Uninitialized);
    for (int i = 0; i < kSummaryFields; ++i)
        qToLittleEndian(v[i], out.data() + 8 * i);
    return out;
}

inline bool unpackSummary(QByteArrayView blob, RunSummary &r)
{
    if (blob.size() != kSummaryBytes && blob.size() != kOldSummaryBytes)
        return false;
    quint64 v[kSummaryFields] = {};
    for (int i = 0; i < int(blob.size() / 8); ++i)
        v[i] = qFromLittleEndian<quint64>(blob.data() + 8 * i);
    r.firstId = qint32(v[0]);
    r.date = QDate::fromJulianDay(qint64(v[1]));
    r.minStampMs = qint64(v[2]);
    r.maxStampMs = qint64(v[3]);
    r.pointCount = qint64(v[4]);
    double d[6];
    std::memcpy(d, v + 5, sizeof d);
    r.speedSum = d[0];
    r.altMin = d[1];
    r.altMax = d[2];
    r.routeKm = d[3];
    r.lastLat = d[4];
    r.lastLon = d[5];
    r.startOffsetS = qint32(qint64(v[11]));
    return true;
}

// A row of SELECT ID_beh, komentar, summary FROM runs.
inline RunSummary readRun(const Stmt &s, const QString &path)
{
    RunSummary r;
    r.run = qint32(s.i64(0));
    r.comment = s.text(1);
    r.sport = sportFromStored(s.i64(3));
    if (!unpackSummary(s.bytes(2), r)) {
        StoreFault f = unusable(path, StoreFault::Cause::DamagedSummary);
        f.number = r.run;
        raiseFault(f);
    }
    return r;
}

inline TrackPoint readPoint(const Stmt &s)
{
    TrackPoint p;
    p.id = qint32(s.i64(0));
    p.run = qint32(s.i64(1));
    p.date = parseDate(s.bytes(2));
    p.time = parseTime(s.bytes(3));
    p.lat = s.dbl(4);
    p.lon = s.dbl(5);
    p.alt = s.dbl(6);
    p.speed = s.dbl(7);
    p.hr = qint32(s.i64(8));
    p.comment = s.text(9);
    p.utcOffsetS = qint32(s.i64(10));
    return p;
}

} // namespace storesql
