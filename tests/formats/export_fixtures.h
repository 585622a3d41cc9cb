#pragma once
// Runs and helpers shared by the exporter tests: a short run that passes
// midnight with a point without heart rate, and reading a file back with
// gpsbabel.
#include "store/local_offsets.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QStringList>
#include <vector>

namespace exporttest
{

// Run 1 passes midnight (local summer time) and its second point has no
// heart rate; run 2 is one point without a comment.
inline void fillShortRuns(const QString &path)
{
    using testsupport::trackPoint;
    TrackStore s(path);
    const QDate may1(2024, 5, 1), may2(2024, 5, 2);
    std::vector<TrackPoint> points = {
        trackPoint(1, 1, may1, QTime(23, 58, 0), 50.0875, 14.4213, 235.5, 9.5, 142),
        trackPoint(2, 1, may1, QTime(23, 59, 0), 50.0881, 14.423, 236, 10.2, 0),
        trackPoint(3, 1, may2, QTime(0, 0, 30), 50.08905, 14.42461, 237.25, 11.0, 151),
        trackPoint(4, 1, may2, QTime(0, 1, 15), 50.0899, 14.4261, 236.8, 10.8, 149),
        trackPoint(5, 2, QDate(2024, 1, 15), QTime(12, 0, 0), 49.2, 16.6, 250, 0, 0)};
    // Recorded in Prague: summer time in May, winter time in January.
    LocalOffsets prague(QTimeZone("Europe/Prague"));
    for (TrackPoint &p : points)
        p.utcOffsetS = prague.next(p.run, p.date, p.time);
    s.appendPoints(points);
    s.setComment(1, QStringLiteral("Noční <okruh> & \"zpět\""));
}

// One point as gpsbabel's unicsv shows it.
struct BabelPoint {
    double lat = 0;
    double lon = 0;
    double alt = 0;
    int heartRate = 0; // 0 when the column is empty
    QString utc;       // "yyyy-MM-ddTHH:mm:ss[.zzz]Z"
};

// Reads a file with gpsbabel (`type` gpx or gtrnctr) into its track points.
inline std::vector<BabelPoint> readWithGpsbabel(const QString &type, const QString &path, QString *error)
{
    const auto r = testsupport::runProgram(QStringLiteral("gpsbabel"),
                                           {"-t", "-i", type, "-f", path, "-o", "unicsv,utc=0", "-F", "-"},
                                           QString(), {}, 120000);
    std::vector<BabelPoint> out;
    if (r.exitCode != 0) {
        *error = QString::fromUtf8(r.err);
        return out;
    }
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) {
        *error = QStringLiteral("no output");
        return out;
    }
    const QStringList head = lines.first().trimmed().split(QLatin1Char(','));
    const int lat = head.indexOf("Latitude"), lon = head.indexOf("Longitude"), alt = head.indexOf("Altitude"),
              hr = head.indexOf("Heartrate"), date = head.indexOf("Date"), time = head.indexOf("Time");
    if (lat < 0 || lon < 0 || date < 0 || time < 0) {
        *error = QStringLiteral("unexpected header ") + lines.first();
        return out;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].trimmed().split(QLatin1Char(','));
        BabelPoint p;
        p.lat = f.value(lat).toDouble();
        p.lon = f.value(lon).toDouble();
        p.alt = alt >= 0 ? f.value(alt).toDouble() : 0;
        p.heartRate = hr >= 0 ? f.value(hr).toInt() : 0;
        QString d = f.value(date);
        d.replace(QLatin1Char('/'), QLatin1Char('-'));
        p.utc = d + QLatin1Char('T') + f.value(time) + QLatin1Char('Z');
        out.push_back(p);
    }
    return out;
}

inline bool haveGpsbabel()
{
    return testsupport::runProgram(QStringLiteral("gpsbabel"), {"-V"}, QString()).exitCode == 0;
}

} // namespace exporttest
