// totals [--by week|month|year] [--json]: the distance, time and climb of
// every week, month or year, as the training overview shows them.
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "runs/training.h"
#include "store/track_store.h"
#include "workspace/workspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace
{

// The match is exact and case-sensitive: "Week" is refused, and so is the empty name that "--by="
// leaves. The message quotes the name as given.
training::Grouping grouping(const QString &name)
{
    if (name == QLatin1String("week"))
        return training::Grouping::Week;
    if (name == QLatin1String("month"))
        return training::Grouping::Month;
    if (name == QLatin1String("year"))
        return training::Grouping::Year;
    throw cli::UsageError(QString::fromUtf8(clitext::kGroupingChoiceNot).arg(name));
}

int totals(cli::Context &ctx)
{
    bool json = false;
    training::Grouping by = training::Grouping::Week;
    // Without --sport only running is counted, not all sports.
    std::optional<Sport> sport = Sport::Running;
    // Runs by index because an option may use up the next word. "--by month" and "--by=month" mean
    // the same, and a later --by replaces an earlier one. A --by at the very end gets its own
    // message, while "--by --json" takes --json as the value and grouping() refuses it.
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args[i];
        if (a == QLatin1String("--json"))
            json = true;
        else if (a == QLatin1String("--by") && i + 1 < ctx.args.size())
            by = grouping(ctx.args[++i]);
        else if (a.startsWith(QLatin1String("--by=")))
            by = grouping(a.mid(5));
        else if (a == QLatin1String("--by"))
            throw cli::UsageError(QString::fromUtf8(clitext::kGroupingChoice));
        else if (a == QLatin1String("--sport") || a.startsWith(QLatin1String("--sport=")))
            sport = cli::sportOption(ctx.args, i);
        else
            throw cli::UsageError(QString::fromUtf8(clitext::kUnknownArgument).arg(a));
    }

    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const TrackStore &store = workspace.store();
    // Filtered by sport once and kept, because both the totals and the notice at the end are made
    // from these figures.
    const std::vector<training::RunFigures> figures =
        training::ofSport(training::allRunFigures(store), sport);
    const std::vector<training::PeriodTotals> rows = training::totals(figures, by, store.zoneSets());
    if (json) {
        QJsonArray out;
        for (const training::PeriodTotals &t : rows) {
            QJsonObject o;
            o.insert(QStringLiteral("period"), t.period);
            o.insert(QStringLiteral("runs"), t.runs);
            o.insert(QStringLiteral("distance_km"), t.distanceKm);
            o.insert(QStringLiteral("elapsed_s"), t.elapsedS);
            o.insert(QStringLiteral("moving_s"), t.movingS);
            o.insert(QStringLiteral("gain_m"), t.gainM);
            // A period without a pace keeps the key, with null as its value.
            o.insert(QStringLiteral("pace_s_per_km"),
                     t.paceSPerKm ? QJsonValue(*t.paceSPerKm) : QJsonValue(QJsonValue::Null));
            o.insert(QStringLiteral("longest_km"), t.longestKm);
            QJsonArray zones;
            // Bare seconds without zone numbers: a reader has to tell the zones by their place in
            // the array.
            for (double seconds : t.zonesS)
                zones.append(seconds);
            o.insert(QStringLiteral("zones_s"), zones);
            QJsonArray jumps;
            for (qint32 run : t.impossibleLegRuns)
                jumps.append(run);
            o.insert(QStringLiteral("impossible_leg_runs"), jumps);
            out.append(o);
        }
        ctx.out << QJsonDocument(out).toJson(QJsonDocument::Indented);
        // Returns before the notice, as each JSON row already lists its own runs under
        // impossible_leg_runs.
        return 0;
    }
    const QLocale locale;
    ctx.out << training::totalsHeaders().join(QLatin1Char('\t')) << '\n';
    for (const training::PeriodTotals &t : rows)
        ctx.out << training::totalsRow(t, locale).join(QLatin1Char('\t')) << '\n';
    // On standard error, so that the table stays one a script can read.
    const QString notice = training::impossibleLegsNotice(figures, locale);
    // An empty notice means there is nothing to report, and then not even a blank line is written.
    if (!notice.isEmpty())
        ctx.err << notice << '\n';
    return 0;
}

// The constructor takes the name, the usage entry and the function, so the command needs no
// mention elsewhere in this file.
const cli::Register regTotals(QStringLiteral("totals"), QString::fromUtf8(cliusage::kTotals), totals);

} // namespace
