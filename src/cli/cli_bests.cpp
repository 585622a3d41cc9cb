// bests [--json]: the fastest 1 km, 5 km, 10 km, half marathon and marathon
// of all runs, as the training overview shows them.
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

// Prints the best time for each distance from a read-only workspace. The arguments are worked
// through before the file is opened, so a wrong one stops the command without touching it. The
// figures of all runs are then narrowed to the chosen sport and reduced to one list of bests, from
// which either the JSON or the tab-separated table is written.
int bests(cli::Context &ctx)
{
    bool json = false;
    std::optional<Sport> sport = Sport::Running;
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args[i];
        if (a == QLatin1String("--json"))
            json = true;
        else if (a == QLatin1String("--sport") || a.startsWith(QLatin1String("--sport=")))
            sport = cli::sportOption(ctx.args, i);
        else
            throw cli::UsageError(QString::fromUtf8(clitext::kUnknownArgument).arg(a));
    }

    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const TrackStore &store = workspace.store();
    const std::vector<training::PersonalBest> rows =
        training::personalBests(training::ofSport(training::allRunFigures(store), sport));
    if (json) {
        // Stands for a value that a best lacks. The row is still written with its distance, so a
        // reader finds the same keys in every object.
        const QJsonValue null(QJsonValue::Null);
        QJsonArray out;
        for (const training::PersonalBest &b : rows) {
            QJsonObject o;
            o.insert(QStringLiteral("distance_km"), b.distanceKm);
            o.insert(QStringLiteral("time_s"), b.timeS ? QJsonValue(*b.timeS) : null);
            o.insert(QStringLiteral("pace_s_per_km"), b.paceSPerKm ? QJsonValue(*b.paceSPerKm) : null);
            // Run, date and start have no empty state of their own here; timeS decides whether
            // they mean anything. Reading them without that test would print leftovers as if a run
            // had been found.
            o.insert(QStringLiteral("run"), b.timeS ? QJsonValue(b.run) : null);
            o.insert(QStringLiteral("date"), b.timeS ? QJsonValue(b.date.toString(Qt::ISODate)) : null);
            o.insert(QStringLiteral("start_s"), b.timeS ? QJsonValue(b.startS) : null);
            out.append(o);
        }
        ctx.out << QJsonDocument(out).toJson(QJsonDocument::Indented);
        return 0;
    }
    const QLocale locale;
    // The headers come out even when no row follows.
    ctx.out << training::bestsHeaders().join(QLatin1Char('\t')) << '\n';
    for (const training::PersonalBest &b : rows)
        ctx.out << training::bestsRow(b, locale).join(QLatin1Char('\t')) << '\n';
    return 0;
}

const cli::Register regBests(QStringLiteral("bests"), QString::fromUtf8(cliusage::kBests), bests);

} // namespace
