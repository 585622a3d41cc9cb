#pragma once
// A heart-rate zone set as the file keeps it: how its bounds were made and
// the six bounds themselves, from the day it holds on.
#include <QDate>
#include <array>
#include <optional>

enum class ZoneMethod {
    HrMax,     // percentages of the maximal heart rate
    HrReserve, // percentages of the reserve above the resting rate (Karvonen)
    Custom,    // six bounds typed by the runner
};

// The constants of a run's load differ between men and women.
enum class Sex { Male, Female };

struct ZoneSet {
    QDate validFrom;
    ZoneMethod method = ZoneMethod::HrMax;
    // Needed by HrMax and HrReserve, and the resting rate by HrReserve;
    // any set may hold both for the load of its runs, which needs both.
    std::optional<int> maxBpm;
    std::optional<int> restBpm;
    // Zone k (1–4) is bounds[k-1] ≤ h < bounds[k]; zone 5 starts at
    // bounds[4]; bounds[5] is the top of zone 5 as set (the maximum).
    std::array<int, 6> bounds{};
    Sex sex = Sex::Male; // sets of a file older than the sex: a man's

    bool operator==(const ZoneSet &) const = default;
};
