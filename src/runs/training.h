#pragma once
// The training overview: totals per week, month or year and the personal
// bests. Every figure of a run is the one its details show (distance,
// elapsed and moving time, climb), so the overview, the details window and
// morvika-cli always agree. The per-run figures are kept with the run
// summaries in the file, so the overview of a long history reads no points.
#include "runs/zones.h"
#include "store/track_point.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>
#include <vector>

class TrackStore;

namespace training
{

enum class Grouping { Week, Month, Year };

// The distances of the personal bests, in km: 1 km, 5 km, 10 km, half
// marathon, marathon.
inline constexpr std::array<double, 5> kBestKm = {1.0, 5.0, 10.0, 21.0975, 42.195};
using BestIndex = size_t;

// The fastest stretch of one run over a distance.
struct Best {
    double timeS = 0;  // elapsed, stops included
    double startS = 0; // from the run's first point to the stretch's start
    // Along the route from the run's first point to the stretch's start; it
    // ends the best's distance further on. The details show where it lies.
    double startKm = 0;

    bool operator==(const Best &) const = default;
};

// The fastest stretch over `km`: it starts at a point and ends where the
// distance covered reaches `km`, placed within that leg by linear
// interpolation. It never crosses a leg faster than the sport allows
// (speedLimitMs) or one covering ground in no time. None when the run is
// shorter. One pass, two pointers.
std::optional<Best> bestOver(std::span<const TrackPoint> points, double km, Sport sport);

// The fastest stretch over each distance of kBestKm, the route measured
// once for all of them; `impossibleLegs`, when given, gets the number of
// legs that no best crosses.
std::array<std::optional<Best>, kBestKm.size()> runBests(std::span<const TrackPoint> points, Sport sport,
                                                         qint64 *impossibleLegs = nullptr);

// What the overview needs of one run.
struct RunFigures {
    qint32 run = 0;
    QDate date; // of the first point: the run belongs to this day's week
    qint64 pointCount = 0;
    double distanceKm = 0;
    double elapsedS = 0;
    double movingS = 0;
    double gainM = 0;
    std::array<std::optional<Best>, kBestKm.size()> bests;
    // Legs faster than the run's sport allows: their distance counts, but
    // no best is measured across them and the overview names the run.
    qint64 impossibleLegs = 0;
    // The moving time by heart-rate reading, for the time in zones under
    // whatever set holds on the run's day.
    zones::ReadingTimes readingMs;
    // The time by reading that makes the run's load under whatever set
    // holds on its day (zones::loadTimeByReading).
    zones::ReadingTimes loadMs;
    // The run's sport, which sets the fastest leg a best may cross: figures
    // measured for another sport than the summary's are measured again.
    Sport sport = Sport::Running;

    bool operator==(const RunFigures &) const = default;
};

// The runs of one sport, or of every sport when none is given. Totals,
// bests and the overview count running alone unless told otherwise: a ride
// is not a faster run.
std::vector<RunFigures> ofSport(std::vector<RunFigures> runs, std::optional<Sport> sport);

// The figures of one run of `sport` from its points in rising ID.
RunFigures runFigures(std::span<const TrackPoint> points, Sport sport);

// The figures as the file keeps them, and back. unpack() gives none for
// figures of another version of this computation, of other points than
// the summary's (written by an older program, say) or of another sport
// (changed by a program that kept no figures): those are recomputed.
QByteArray pack(const RunFigures &f);
// Changes whenever what the figures hold or how they are computed does.
quint32 figuresVersion();
std::optional<RunFigures> unpack(QByteArrayView bytes, const RunSummary &summary);

// Makes the store keep every run's figures with its summary as it stores
// points. Every program that writes points sets this on its store.
void keepFigures(TrackStore &store);

// The figures of every run in rising run number: those kept in the file,
// the rest computed from the points (nothing is written). `measured` gets
// the computed ones as the file would keep them, for a writer to keep later.
std::vector<RunFigures> allRunFigures(const TrackStore &store,
                                      std::vector<std::pair<qint32, QByteArray>> *measured = nullptr);
// The same, and the computed ones are kept in the file for next time when
// it can take them.
std::vector<RunFigures> allRunFiguresKeepingNew(TrackStore &store);

// "2025-W01" (ISO 8601 week), "2025-01", "2025".
QString periodKey(const QDate &date, Grouping by);
// The first day of the period `date` is in.
QDate periodStart(const QDate &date, Grouping by);
// The days of the week that starts on `monday`, as Czech writes a span:
// "7.–13. 12. 2026", "30. 11.–6. 12. 2026", "28. 12. 2026–3. 1. 2027".
QString weekDays(const QDate &monday);
// The period that starts on `start` as the overview names it: the ISO week
// with its days ("2026-W50 (7.–13. 12. 2026)"), the month by its Czech
// name ("prosinec 2026"), the year ("2026").
QString periodLabel(const QDate &start, Grouping by);

struct PeriodTotals {
    QString period;
    QDate start;
    int runs = 0;
    double distanceKm = 0;
    double elapsedS = 0;
    double movingS = 0;
    double gainM = 0;
    double longestKm = 0;
    // Seconds in zone 0 (below Z1) to Z5, each run under the set valid on
    // its day; runs before every set add nothing.
    std::array<double, zones::kZoneCount> zonesS{};
    // Whether a zone set held on the day of any of its runs: without one
    // the period has no zones to show, which is not the same as 0:00.
    bool zonesHeld = false;
    // The summed moving time by the summed distance; none without distance.
    std::optional<double> paceSPerKm;
    // The period's runs with legs faster than their sport allows (their
    // distance is in distanceKm all the same), in rising number.
    std::vector<qint32> impossibleLegRuns;
};

// One row per period with at least one run, oldest first.
std::vector<PeriodTotals> totals(const std::vector<RunFigures> &runs, Grouping by,
                                 const std::vector<ZoneSet> &zoneSets = {});

// The distance of each period the chart shows, oldest first, empty periods
// included: the 52 weeks or 24 months up to the one holding `today`, or
// every year from the first run's up to today's.
struct ChartBar {
    QString period;
    QDate start;
    double distanceKm = 0;
    bool current = false; // the period holding today
};
std::vector<ChartBar> chartBars(const std::vector<PeriodTotals> &totals, Grouping by, const QDate &today);
// A bar's value as its tooltip: the period and its distance, and that it is
// still running.
QString barToolTip(const ChartBar &bar, Grouping by, const QLocale &locale);
// The one line that explains the bar of the period holding `today`.
QString currentPeriodNote(Grouping by, const QDate &today);

struct PersonalBest {
    double distanceKm = 0;
    std::optional<double> timeS; // none when no run is that long
    std::optional<double> paceSPerKm;
    qint32 run = 0;
    QDate date;
    double startS = 0;
};

// One per distance of kBestKm; of equal times the earlier run holds it.
std::vector<PersonalBest> personalBests(const std::vector<RunFigures> &runs);

// The runs with legs faster than their sport allows, in rising number.
std::vector<qint32> impossibleLegRuns(const std::vector<RunFigures> &runs);
// What the overview and `morvika-cli totals` say of such runs among
// `runs`: the speed over which a leg is a jump, per sport when they are of
// several, and that their distance is summed as the run list shows it and
// no best crosses those legs. Empty when there are none.
QString impossibleLegsNotice(const std::vector<RunFigures> &runs, const QLocale &locale);

// The texts the window and morvika-cli show, in the Czech words and one
// locale's numbers.
QStringList totalsHeaders();
// The period as its key ("2025-W01"), as scripts read it; the window names
// it by periodLabel(). Zone cells are "–" for a period without a zone set.
QStringList totalsRow(const PeriodTotals &t, const QLocale &locale);
QStringList bestsHeaders();
QStringList bestsRow(const PersonalBest &b, const QLocale &locale);
// "1 km", "5 km", "10 km", "Půlmaraton", "Maraton".
QString bestName(double km, const QLocale &locale);
// "Týden", "Měsíc", "Rok".
QString groupingName(Grouping by);

} // namespace training
