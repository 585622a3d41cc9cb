// load [--from DAY] [--to DAY] [--json]: the load, fitness, fatigue and form
// day by day; predict [--on DAY] [--json]: the race times the best of the
// last year predicts.
#include "base/czech_plural.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "runs/form.h"
#include "runs/form_texts.h"
#include "runs/run_details.h"
#include "runs/run_summary_text.h"
#include "runs/training.h"
#include "store/track_store.h"
#include "workspace/workspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>

namespace
{

// The options of a command: each of `dates` takes a day, --json none.
struct Options {
    bool json = false;
    // Keyed by the option name with its dashes, as in "--from". A missing key means that the
    // option was not given, and the command puts in its own default.
    std::map<QString, QDate> dates;
};

// Shared by both commands, which differ only in the names they pass in dates. A day may be written
// as "--from DAY" or "--from=DAY"; both end as the same entry in the map.
Options options(const QStringList &args, const QStringList &dates)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Compared as a whole, so "--json=1" falls through and is refused as unknown. Repeating
        // --json does no harm.
        if (a == QLatin1String("--json")) {
            o.json = true;
            continue;
        }
        // Without a '=' section() returns the whole argument, so one lookup serves both ways of
        // writing.
        const QString name = a.section(QLatin1Char('='), 0, 0);
        if (!dates.contains(name))
            throw cli::UsageError(QString::fromUtf8(clitext::kUnknownArgument).arg(a));
        // A second day for the same option is refused instead of silently replacing the first,
        // even when the two are written differently.
        if (o.dates.count(name))
            throw cli::UsageError(QString::fromUtf8(clitext::kGivenTwice).arg(name));
        QString value;
        // Everything behind the first '=' is the value. "--on=" gives an empty one, which goes to
        // isoDate() and does not make the loop take the next argument.
        if (a.contains(QLatin1Char('=')))
            value = a.section(QLatin1Char('='), 1);
        else if (i + 1 < args.size())
            value = args[++i];
        else
            throw cli::UsageError(QString::fromUtf8(clitext::kNeedsValue).arg(a));
        o.dates[name] = cli::isoDate(name, value);
    }
    return o;
}

int load(cli::Context &ctx)
{
    const Options o = options(ctx.args, {QStringLiteral("--from"), QStringLiteral("--to")});
    // Settled before the start, because the default start is counted back from this day and not
    // from today.
    const QDate to =
        o.dates.count(QStringLiteral("--to")) ? o.dates.at(QStringLiteral("--to")) : QDate::currentDate();
    // One less than the length, since both end days count: a span of 7 days ending on the 10th
    // starts on the 4th.
    const QDate from = o.dates.count(QStringLiteral("--from")) ? o.dates.at(QStringLiteral("--from"))
                                                               : to.addDays(-(form::kPredictionDays - 1));
    // Equal days pass and make a range of one day. A --from in the future without --to is refused
    // too, because the end is then today.
    if (from > to)
        throw cli::UsageError(QString::fromUtf8(clitext::kFromAfterTo)
                                  .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));

    // The runs are not cut to the range before form::days() gets them: fitness and fatigue on the
    // first day also depend on what was run earlier.
    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const TrackStore &store = workspace.store();
    // Every sport loads the body.
    const std::vector<form::Day> days =
        form::days(training::allRunFigures(store), store.zoneSets(), from, to);
    // Summed over the days asked for, so the notice at the end speaks of this range and not of the
    // whole file.
    int withoutLoad = 0;
    for (const form::Day &d : days)
        withoutLoad += d.runsWithoutLoad;
    if (o.json) {
        QJsonArray a;
        for (const form::Day &d : days) {
            QJsonObject row;
            row.insert(QStringLiteral("date"), d.date.toString(Qt::ISODate));
            // The key is "trimp" although the field is called load; scripts read the key, so
            // renaming it would break them.
            row.insert(QStringLiteral("trimp"), d.load);
            row.insert(QStringLiteral("fitness"), d.fitness);
            row.insert(QStringLiteral("fatigue"), d.fatigue);
            row.insert(QStringLiteral("form"), d.form);
            row.insert(QStringLiteral("runs"), d.runs);
            row.insert(QStringLiteral("runs_without_load"), d.runsWithoutLoad);
            a.append(row);
        }
        ctx.out << QJsonDocument(a).toJson(QJsonDocument::Indented);
    } else {
        // Numbers are rounded to one decimal in the user's locale, while the date stays in ISO
        // form as in the JSON, which carries the values unrounded.
        const QLocale locale;
        ctx.out << QStringList{QString::fromUtf8(formtext::kDate), QString::fromUtf8(formtext::kLoad),
                               QString::fromUtf8(formtext::kFitness), QString::fromUtf8(formtext::kFatigue),
                               QString::fromUtf8(formtext::kForm)}
                       .join(QLatin1Char('\t'))
                << '\n';
        for (const form::Day &d : days)
            ctx.out << d.date.toString(Qt::ISODate) << '\t' << form::oneDecimal(d.load, locale) << '\t'
                    << form::oneDecimal(d.fitness, locale) << '\t' << form::oneDecimal(d.fatigue, locale)
                    << '\t' << form::oneDecimal(d.form, locale) << '\n';
    }
    // Goes to standard error for both forms, so that the JSON on standard output stays parseable.
    // It is a notice only; the status remains 0.
    if (withoutLoad > 0)
        ctx.err << czechCountText(withoutLoad, formtext::kOneRunWithoutLoad, formtext::kFewRunsWithoutLoad,
                                  formtext::kManyRunsWithoutLoad)
                << '\n';
    return 0;
}

// Works from a single best: form::predict() gets the running figures and the day and returns the
// source run with the race times, or nothing. Both output forms must handle the empty result
// before they read from it.
int predict(cli::Context &ctx)
{
    const Options o = options(ctx.args, {QStringLiteral("--on")});
    const QDate on =
        o.dates.count(QStringLiteral("--on")) ? o.dates.at(QStringLiteral("--on")) : QDate::currentDate();
    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    // Bests are of running, as the overview counts them.
    const std::optional<form::Prediction> p =
        form::predict(training::ofSport(training::allRunFigures(workspace.store()), Sport::Running), on);
    if (o.json) {
        QJsonObject out;
        if (p) {
            QJsonObject source;
            source.insert(QStringLiteral("distance_km"), p->distanceKm);
            source.insert(QStringLiteral("time_s"), p->timeS);
            source.insert(QStringLiteral("run"), p->run);
            source.insert(QStringLiteral("date"), p->date.toString(Qt::ISODate));
            out.insert(QStringLiteral("source"), source);
            out.insert(QStringLiteral("vdot"), p->vdot);
            QJsonArray races;
            // Each race carries two estimates made in different ways; they are kept under separate
            // keys and not averaged.
            for (const form::Prediction::Race &r : p->races) {
                QJsonObject race;
                race.insert(QStringLiteral("distance_km"), r.distanceKm);
                race.insert(QStringLiteral("riegel_s"), r.riegelS);
                race.insert(QStringLiteral("vdot_s"), r.vdotS);
                races.append(race);
            }
            out.insert(QStringLiteral("races"), races);
        } else {
            // Without a prediction the same three keys are written, the list of races empty, so
            // that a script can tell this case by a null source without testing for missing keys.
            out.insert(QStringLiteral("source"), QJsonValue(QJsonValue::Null));
            out.insert(QStringLiteral("vdot"), QJsonValue(QJsonValue::Null));
            out.insert(QStringLiteral("races"), QJsonArray());
        }
        ctx.out << QJsonDocument(out).toJson(QJsonDocument::Indented);
        return 0;
    }
    // Having no best to predict from is an answer and not a failure, hence standard output and
    // status 0.
    if (!p) {
        ctx.out << QString::fromUtf8(formtext::kNoPredictionBest) << '\n';
        return 0;
    }
    const QLocale locale;
    // Each arg() call fills the lowest placeholders still left: distance and time first, then the
    // run, then the date and the VDOT. The text has to number its places in that order.
    ctx.out << QString::fromUtf8(formtext::kPredictionSource)
                   .arg(training::bestName(p->distanceKm, locale), detailtext::clock(p->timeS))
                   .arg(p->run)
                   .arg(locale.toString(p->date, runtext::shortDateFormat(locale)),
                        locale.toString(p->vdot, 'f', 1))
            << '\n';
    ctx.out << QStringList{QString::fromUtf8(formtext::kDistance), QString::fromUtf8(formtext::kRiegel),
                           QString::fromUtf8(formtext::kVdot)}
                   .join(QLatin1Char('\t'))
            << '\n';
    // The columns follow the header above: distance, Riegel, VDOT. A change of order has to be
    // made in both places.
    for (const form::Prediction::Race &r : p->races)
        ctx.out << training::bestName(r.distanceKm, locale) << '\t' << detailtext::clock(r.riegelS) << '\t'
                << detailtext::clock(r.vdotS) << '\n';
    return 0;
}

// Nothing else here refers to load(); defining this object is what ties the function to its
// command name and usage text.
const cli::Register regLoad(QStringLiteral("load"), QString::fromUtf8(cliusage::kLoad), load);
const cli::Register regPredict(QStringLiteral("predict"), QString::fromUtf8(cliusage::kPredict), predict);

} // namespace
