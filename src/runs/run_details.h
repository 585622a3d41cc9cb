#pragma once
// The details of one run: distance, elapsed and moving time, pace, climb,
// heart rate and per-kilometre splits. The details window and
// `morvika-cli stats` both take their figures and texts from here, so that
// they always agree.
#include "store/track_point.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class RunDetails
{
  public:
    // A leg counts as moving when its time is above 0 and at most this long
    // and the speed recorded at its end is at least kMovingMinKmh: a longer
    // leg is a pause of the device, a slower one a stop.
    static constexpr qint64 kMovingMaxLegMs = 30000;
    static constexpr double kMovingMinKmh = 1.0;
    // Altitude has to change this much before it counts as climb or descent,
    // so that GPS noise does not add up to metres of climbing.
    static constexpr double kHysteresisM = 3.0;
    // GPS altitude jitters from fix to fix by more than the hysteresis, so the
    // climb is counted on an altitude averaged over as many neighbouring
    // points as the run's own jitter needs to fall below kResidualNoiseM;
    // a clean track (a barometer, a map, a synthetic run) is left as it is.
    static constexpr double kResidualNoiseM = 0.6;
    // Fewer point-to-point differences than this say nothing about the
    // jitter; such a short run is not smoothed.
    static constexpr int kMinNoiseSamples = 8;
    // The widest average, in points on either side: about 2 minutes at the
    // device's slowest rate, so that even very rough altitude does not melt
    // real hills into one another.
    static constexpr int kMaxHalfWindow = 25;
    // A rest of a run shorter than this is added to the last whole kilometre
    // rather than shown as a split of its own.
    static constexpr double kMinRestKm = 0.05;

    struct Split {
        qint64 km = 0;       // 1, 2, …; the last split carries the rest
        double lengthKm = 0; // 1 for a whole kilometre
        double elapsedS = 0;
        double movingS = 0;
        std::optional<double> paceSPerKm; // none without moving time
        double gainM = 0;
        std::optional<double> avgHr; // none when no point had a heart rate
    };

    // The splits in km order. One leg between two points can cross many
    // kilometres (a glitch of the receiver jumps thousands of them), and
    // every kilometre wholly inside one leg is alike: such a stretch is kept
    // as one entry with a count, so memory and time follow the points, not
    // the kilometres. Each split is made when asked for.
    class Splits
    {
      public:
        qsizetype size() const { return m_count; }
        bool empty() const { return m_count == 0; }
        // How many entries hold them: at most two per leg and one more.
        qsizetype storedEntries() const { return qsizetype(m_stretches.size()); }
        // The split of kilometre i + 1; 0 <= i < size().
        Split operator[](qsizetype i) const;

        class const_iterator
        {
          public:
            using value_type = Split;
            using difference_type = qsizetype;
            const_iterator(const Splits *s, qsizetype i) : m_s(s), m_i(i) {}
            Split operator*() const { return (*m_s)[m_i]; }
            const_iterator &operator++()
            {
                ++m_i;
                return *this;
            }
            bool operator==(const const_iterator &o) const { return m_i == o.m_i; }

          private:
            const Splits *m_s;
            qsizetype m_i;
        };
        const_iterator begin() const { return {this, 0}; }
        const_iterator end() const { return {this, m_count}; }

      private:
        friend class RunDetails;
        struct Stretch {
            Split first; // km of the first of `count` alike splits
            qsizetype count = 1;
        };
        void append(const Split &s, qsizetype count = 1);
        // The last split, made alone so that it can be changed.
        Split &last();
        std::vector<Stretch> m_stretches;
        qsizetype m_count = 0;
    };

    // Computes the details from the points of one run in rising ID. With
    // routeKm, the route length the store keeps for these points
    // (RunSummary::routeKm), that is the distance, and the legs that cut the
    // splits are measured by geo::QuickRoute: the cosine rule in long double
    // that the store sums to get it costs more than all the rest of the
    // details together. Without it the details sum the same route
    // themselves, to the same last bit.
    explicit RunDetails(std::span<const TrackPoint> points, std::optional<double> routeKm = std::nullopt);

    // Whether a leg of dtMs milliseconds ending at a point with this speed
    // counts as moving.
    static bool movingLeg(qint64 dtMs, double speedKmh)
    {
        return dtMs > 0 && dtMs <= kMovingMaxLegMs && speedKmh >= kMovingMinKmh;
    }

    // The altitude the climb is counted on, one per point: a point outside
    // plausible::kMinAltitudeM–kMaxAltitudeM or more than
    // plausible::kAltitudeSpikeM above or below both its neighbours takes
    // the altitude of the kept point before it; then each stretch between
    // stops is averaged over a centred window of 2k+1 points, k chosen from
    // the jitter of the run (see climbHalfWindow), narrowing at the
    // stretch's ends so that a steady slope keeps its height.
    static std::vector<double> climbAltitudes(std::span<const TrackPoint> points);
    // The k of climbAltitudes: 0 for a clean track.
    static int climbHalfWindow(std::span<const TrackPoint> points);

    qint32 run = 0;
    int pointCount = 0;
    QDate date;  // of the first point
    QTime start; // of the first point
    double distanceKm = 0;
    // The latest moment minus the earliest, as the run list's duration: a
    // clock that jumps back never makes it negative.
    double elapsedS = 0;
    double movingS = 0;
    std::optional<double> paceSPerKm;  // moving time per km; none without distance or moving time
    std::optional<double> avgSpeedKmh; // distance per moving time; none without moving time
    double maxSpeedKmh = 0;
    double gainM = 0;
    double lossM = 0;
    std::optional<double> avgHr; // over the points with a heart rate above 0
    std::optional<int> maxHr;
    Splits splits;
};

// The texts of the details, in the Czech words the window shows and the
// numbers of one locale.
namespace detailtext
{

// "5:00": minutes and seconds rounded to the whole second; "1:02:03" from an
// hour on.
QString clock(double seconds);
// "5:00 min/km", or "–" when there is no pace.
QString pace(const std::optional<double> &sPerKm);

// The label and value pairs of the summary, in the order the window shows
// them.
std::vector<std::pair<QString, QString>> summary(const RunDetails &d, const QLocale &locale);

// Headers of the splits table: "Km", "Délka", "Čas", "Tempo", "Stoupání", "Tep".
QStringList splitHeaders();
QStringList splitRow(const RunDetails::Split &s, const QLocale &locale);

// "Detail záznamu č. N".
QString title(qint32 run);

} // namespace detailtext
