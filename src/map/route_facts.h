#pragma once
// What the route page tells beyond the line: the run and its date for the
// title, each point's time, distance, speed and heart rate for a click on
// the route, and where each whole kilometre is reached.
#include "store/track_point.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <span>
#include <vector>

struct RouteFacts {
    qint32 run = 0;
    QDate date;
    // One per point, in run order: seconds from the first point's instant,
    // km covered (the run list's great-circle sum), km/h, beats per minute
    // (0 for none).
    std::vector<double> elapsedS;
    std::vector<double> km;
    std::vector<double> speedKmh;
    std::vector<int> hr;
    // Latitude, longitude of each whole kilometre reached, in order: the
    // first pair is km 1, placed on its leg by linear interpolation.
    std::vector<double> kmMarks;
};

// The facts of a run from its points in rising ID.
RouteFacts routeFacts(std::span<const TrackPoint> points);

// "Trasa běhu – záznam č. 5, 01.05.2024": the window's and the page's
// title, the date as the run list shows it.
QString routeTitle(const RouteFacts &facts, const QLocale &locale);
