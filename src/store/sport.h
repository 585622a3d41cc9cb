#pragma once
// What a run was: the watch records a ride or a walk as readily as a run,
// and the totals and bests of running must not count them.
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

enum class Sport : int {
    Running = 0, // the default: a file that names no sport, every download
    Cycling = 1,
    Walking = 2,
    Hiking = 3,
    Other = 4,
};

inline constexpr std::array<Sport, 5> kSports = {Sport::Running, Sport::Cycling, Sport::Walking,
                                                 Sport::Hiking, Sport::Other};

// The sport's name in JSON, on the command line and in the file.
inline QString sportKey(Sport s)
{
    switch (s) {
    case Sport::Cycling:
        return QStringLiteral("cycling");
    case Sport::Walking:
        return QStringLiteral("walking");
    case Sport::Hiking:
        return QStringLiteral("hiking");
    case Sport::Other:
        return QStringLiteral("other");
    case Sport::Running:
        break;
    }
    return QStringLiteral("running");
}

inline std::optional<Sport> sportFromKey(QStringView key)
{
    for (Sport s : kSports)
        if (key == sportKey(s))
            return s;
    return std::nullopt;
}

// A sport as the file stores it; an unknown number (a newer program's sport)
// reads as other.
inline Sport sportFromStored(qint64 v)
{
    return v >= 0 && v <= int(Sport::Other) ? Sport(v) : Sport::Other;
}

// The fastest a body of the sport moves between two points, in m/s: a leg
// faster than this is a jump of the position (a GPS spike), never a best.
// A sprinter touches 12 m/s for a few metres; a walker does not keep 4 m/s;
// a rider downhill stays below 30 m/s.
inline double speedLimitMs(Sport s)
{
    switch (s) {
    case Sport::Cycling:
        return 30.0;
    case Sport::Walking:
    case Sport::Hiking:
        return 4.0;
    case Sport::Other:
        return 50.0;
    case Sport::Running:
        break;
    }
    return 12.0;
}
