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

struct ZoneSet {
    QDate validFrom;
    ZoneMethod method = ZoneMethod::HrMax;
    std::optional<int> maxBpm;  // HrMax and HrReserve
    std::optional<int> restBpm; // HrReserve only
    // Zone k (1–4) is bounds[k-1] ≤ h < bounds[k]; zone 5 starts at
    // bounds[4]; bounds[5] is the top of zone 5 as set (the maximum).
    std::array<int, 6> bounds{};

    bool operator==(const ZoneSet &) const = default;
};
