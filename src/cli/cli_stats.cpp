// stats RUN [--json]: the details of one run, as the details window shows them.
#include "base/app_error.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "runs/form.h"
#include "runs/run_details.h"
#include "runs/watch_figures.h"
#include "runs/zones.h"
#include "runs/zones_texts.h"
#include "store/track_store.h"
#include "workspace/workspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace
{

// An absent figure becomes an explicit null, so its key stays in the object; QJsonObject::insert
// drops a key that is given an Undefined value.
QJsonValue orNull(const std::optional<double> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// Six objects, zone 0 to 5, or null when no set holds on the run's day.
QJsonValue zonesJson(const std::optional<zones::RunZones> &z)
{
    if (!z)
        return QJsonValue(QJsonValue::Null);
    QJsonArray a;
    for (int k = 0; k < zones::kZoneCount; ++k) {
        // The same k picks the range from the bounds and the time from seconds, so both must
        // follow the zone numbering. A range with no lower limit gives a null low_bpm.
        const zones::Range r = zones::range(z->set.bounds, k);
        QJsonObject o;
        o.insert(QStringLiteral("zone"), k);
        o.insert(QStringLiteral("low_bpm"), r.low ? QJsonValue(*r.low) : QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("high_bpm"), r.high);
        o.insert(QStringLiteral("time_s"), z->seconds[size_t(k)]);
        a.append(o);
    }
    return a;
}

// The start as the points' own local date and time, with milliseconds
// only when there are any.
QString isoLocal(const QDateTime &t)
{
    // A start at 08:15:30 and 250 ms ends in 30.250, one with 0 ms ends in 30. No offset is
    // appended, so the text alone does not give the UTC time.
    return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                      : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QJsonArray lapsJson(const WatchFigures &f)
{
    QJsonArray a;
    for (const WatchFigures::LapRow &row : f.laps) {
        QJsonObject o;
        o.insert(QStringLiteral("start"), isoLocal(row.localStart()));
        // The cast to double keeps the milliseconds: 90500 gives 90.5, where whole-number division
        // would give 90.
        o.insert(QStringLiteral("duration_s"), double(row.lap.durationMs) / 1000.0);
        // NaN stands for a lap without a distance; JSON has no such number, so null goes out
        // instead.
        o.insert(QStringLiteral("distance_m"), std::isnan(row.lap.distanceM) ? QJsonValue(QJsonValue::Null)
                                                                             : QJsonValue(row.lap.distanceM));
        o.insert(QStringLiteral("trigger"), lapTriggerKey(row.lap.trigger));
        o.insert(QStringLiteral("avg_hr"), orNull(row.avgHr));
        o.insert(QStringLiteral("cadence_avg"), orNull(row.avgCadence));
        o.insert(QStringLiteral("power_avg"), orNull(row.avgPower));
        a.append(o);
    }
    return a;
}

// Gathers all but the splits, which stats() adds as text behind this object. It must hold at least
// one key, because stats() puts a comma after the last one. QJsonObject keeps its keys sorted, so
// the order of the inserts does not show in the output.
QJsonObject toJson(const RunDetails &d, const std::optional<zones::RunZones> &z, const form::PointsLoad &load,
                   const WatchFigures &watch)
{
    QJsonObject o;
    o.insert(QStringLiteral("run"), d.run);
    o.insert(QStringLiteral("distance_km"), d.distanceKm);
    o.insert(QStringLiteral("elapsed_s"), d.elapsedS);
    o.insert(QStringLiteral("moving_s"), d.movingS);
    o.insert(QStringLiteral("pace_s_per_km"), orNull(d.paceSPerKm));
    o.insert(QStringLiteral("avg_speed_kmh"), orNull(d.avgSpeedKmh));
    o.insert(QStringLiteral("max_speed_kmh"), d.maxSpeedKmh);
    o.insert(QStringLiteral("gain_m"), d.gainM);
    o.insert(QStringLiteral("loss_m"), d.lossM);
    o.insert(QStringLiteral("avg_hr"), orNull(d.avgHr));
    o.insert(QStringLiteral("max_hr"), d.maxHr ? QJsonValue(*d.maxHr) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("cadence_avg"), orNull(watch.avgCadence));
    o.insert(QStringLiteral("cadence_max"), orNull(watch.maxCadence));
    o.insert(QStringLiteral("power_avg"), orNull(watch.avgPower));
    o.insert(QStringLiteral("power_max"), orNull(watch.maxPower));
    o.insert(QStringLiteral("temperature_avg"), orNull(watch.avgTemperature));
    o.insert(QStringLiteral("laps"), lapsJson(watch));
    o.insert(QStringLiteral("zones"), zonesJson(z));
    o.insert(QStringLiteral("trimp"), orNull(load.trimp));
    // A load must come with its set and with both rates in it, for they are dereferenced below
    // without a test. The keys trimp and trimp_set are therefore filled together or null together.
    if (load.trimp) {
        QJsonObject set;
        set.insert(QStringLiteral("valid_from"), load.set->validFrom.toString(Qt::ISODate));
        set.insert(QStringLiteral("max_bpm"), *load.set->maxBpm);
        set.insert(QStringLiteral("rest_bpm"), *load.set->restBpm);
        set.insert(QStringLiteral("sex"), zones::sexKey(load.set->sex));
        o.insert(QStringLiteral("trimp_set"), set);
    } else {
        o.insert(QStringLiteral("trimp_set"), QJsonValue(QJsonValue::Null));
    }
    return o;
}

int stats(cli::Context &ctx)
{
    bool json = false;
    QStringList rest;
    // Only the exact word --json is a switch, in any position; the other words are taken for run
    // numbers. "5 --foo" leaves two of them and is refused before the data file is opened.
    for (const QString &a : ctx.args) {
        if (a == QLatin1String("--json"))
            json = true;
        else
            rest << a;
    }
    if (rest.size() != 1)
        throw cli::UsageError{QString::fromUtf8(clitext::kOneRunNumber)};
    const qint32 run = cli::runNumber(rest.first());

    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const TrackStore &store = workspace.store();
    const std::optional<RunSummary> summary = store.run(run);
    if (!summary)
        throw noSuchRunError(run, ctx.dbPath);
    const RunRecording recording = readRecording(store, run);
    // A reference into recording, which has to outlive it. The details, watch figures, zones and
    // load are all worked out from these same points.
    const std::vector<TrackPoint> &points = recording.points;
    const RunDetails details(points, summary->routeKm);
    const WatchFigures watch = watchFigures(points, recording.extras, recording.laps);
    const std::vector<ZoneSet> sets = store.zoneSets();
    const std::optional<zones::RunZones> runZones = zones::forRun(points, sets);
    const form::PointsLoad load = form::loadOfPoints(points, sets);

    if (json) {
        // The splits are written one by one: a glitch can make hundreds of
        // thousands of them, which must not all be objects at once.
        QByteArray head =
            QJsonDocument(toJson(details, runZones, load, watch)).toJson(QJsonDocument::Indented);
        // Opens the finished object again: the closing brace and its newline go, then the newline
        // before the brace. With no zone set the text now ends in "zones": null, and the comma and
        // the splits key follow directly, indented by four spaces like the members above.
        head.chop(head.endsWith("}\n") ? 2 : 0);
        while (head.endsWith('\n'))
            head.chop(1);
        ctx.out << QString::fromUtf8(head) << ",\n    \"splits\": [";
        // The first split gets no comma before it, the later ones do, because the separator
        // changes after each write.
        const char *sep = "\n        ";
        for (const RunDetails::Split &s : details.splits) {
            QJsonObject so;
            so.insert(QStringLiteral("km"), s.km);
            so.insert(QStringLiteral("length_km"), s.lengthKm);
            so.insert(QStringLiteral("elapsed_s"), s.elapsedS);
            so.insert(QStringLiteral("moving_s"), s.movingS);
            so.insert(QStringLiteral("pace_s_per_km"), orNull(s.paceSPerKm));
            so.insert(QStringLiteral("gain_m"), s.gainM);
            so.insert(QStringLiteral("avg_hr"), orNull(s.avgHr));
            ctx.out << sep << QString::fromUtf8(QJsonDocument(so).toJson(QJsonDocument::Compact));
            sep = ",\n        ";
        }
        // Without splits the bracket closes at once as [], otherwise on a line of its own. The
        // last brace replaces the one cut from head.
        ctx.out << (details.splits.empty() ? "]\n}\n" : "\n    ]\n}\n");
        return 0;
    }
    const QLocale locale;
    ctx.out << detailtext::title(run) << '\n';
    for (const auto &[label, value] : detailtext::summary(details, locale))
        ctx.out << label << ": " << value << '\n';
    for (const auto &[label, value] : watchtext::summary(watch, summary->sport, locale))
        ctx.out << label << ": " << value << '\n';
    ctx.out << form::loadLabel() << ": " << form::loadText(load, locale) << '\n';
    ctx.out << '\n' << detailtext::splitHeaders().join(QLatin1Char('\t')) << '\n';
    for (const RunDetails::Split &s : details.splits)
        ctx.out << detailtext::splitRow(s, locale).join(QLatin1Char('\t')) << '\n';
    if (!watch.laps.empty()) {
        ctx.out << '\n'
                << watchtext::lapsCaption() << '\n'
                << watchtext::lapHeaders().join(QLatin1Char('\t')) << '\n';
        for (size_t i = 0; i < watch.laps.size(); ++i)
            ctx.out << watchtext::lapRow(qsizetype(i), watch.laps[i], locale).join(QLatin1Char('\t')) << '\n';
    }
    ctx.out << '\n' << zonetext::timeInZones() << '\n';
    // A run without zones still counts as success, so the result is 0. The return also keeps the
    // loop below from dereferencing an empty runZones.
    if (!runZones) {
        ctx.out << zonetext::noZoneSet() << '\n';
        return 0;
    }
    ctx.out << zones::rowHeaders().join(QLatin1Char('\t')) << '\n';
    // Counts down, so zone 5 heads the table and zone 0 ends it, the reverse of the JSON.
    for (int k = zones::kZoneCount - 1; k >= 0; --k)
        ctx.out << zones::row(*runZones, k, locale).join(QLatin1Char('\t')) << '\n';
    return 0;
}

// Constructed with the program's static objects, this ties the command's name, its usage entry and
// its function together. The function sits in an unnamed namespace, so other files cannot call it
// by name.
const cli::Register regStats(QStringLiteral("stats"), QString::fromUtf8(cliusage::kStats), stats);

} // namespace
