// export (RUN… | --all) --format gpx|tcx [-o FILE]: runs for other programs.
#include "base/app_error.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "cli/standard_output.h"
#include "formats/track_format.h"
#include "store/track_store.h"
#include "workspace/workspace.h"

#include <QStringList>

namespace
{

// "zadejte --format gpx nebo --format tcx", from the table, so that a new
// format is offered as soon as it is written.
QString formatChoiceText()
{
    QStringList choices;
    for (const TrackFormat *f : trackFormats())
        choices.append(QStringLiteral("--format ") + f->name());
    return QString::fromUtf8(clitext::kFormatChoice).arg(choices.join(QString::fromUtf8(clitext::kOr)));
}

int exportRuns(cli::Context &ctx)
{
    QList<qint32> runs;
    bool all = false;
    QString format;
    QString output;
    bool haveOutput = false;
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args[i];
        if (a == QLatin1String("--all")) {
            all = true;
        } else if (a == QLatin1String("--format") || a == QLatin1String("-o")) {
            if (i + 1 >= ctx.args.size())
                throw cli::UsageError{QString::fromUtf8(clitext::kNeedsValue).arg(a)};
            (a == QLatin1String("-o") ? output : format) = ctx.args[++i];
            haveOutput = haveOutput || a == QLatin1String("-o");
        } else if (a.startsWith(QLatin1String("--format="))) {
            format = a.mid(9);
        } else if (a.startsWith(QLatin1Char('-'))) {
            throw cli::UsageError{QString::fromUtf8(clitext::kUnknownArgument).arg(a)};
        } else {
            runs.append(cli::runNumber(a));
        }
    }
    if (all == !runs.isEmpty())
        throw cli::UsageError{QString::fromUtf8(clitext::kRunsOrAll)};
    const TrackFormat *fmt = trackFormatNamed(format);
    if (!fmt)
        throw cli::UsageError{formatChoiceText()};
    if (haveOutput && output.isEmpty())
        throw cli::UsageError{QString::fromUtf8(clitext::kOutputNeedsName)};

    // Only reads: works beside a running program and on a read-only copy.
    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const TrackStore &store = workspace.store();
    if (all) {
        for (const RunSummary &r : store.runs())
            runs.append(r.run);
    }
    if (haveOutput) {
        workspace.exportRuns(runs, *fmt, output);
        return 0;
    }
    const std::vector<RunSummary> summaries = runsToExport(store, runs);
    ctx.out.flush();
    // A failure of standard output is told by main, as for every command;
    // nothing more is written after it.
    cli::PieceWriter out(*ctx.out.device());
    fmt->write(store, summaries, out);
    out.flushPiece();
    return 0;
}

const cli::Register regExport(QStringLiteral("export"), QString::fromUtf8(cliusage::kExport), exportRuns);

} // namespace
