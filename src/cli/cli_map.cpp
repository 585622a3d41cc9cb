// map RUN [-o FILE]: the route page of a run as one file that needs nothing
// but a browser (and the tiles, when online), to keep or to send.
#include "base/app_error.h"
#include "base/app_paths.h"
#include "base/base_texts.h"
#include "base/output_file.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "map/map_page.h"
#include "map/map_settings.h"
#include "map/route_colours.h"
#include "store/output_guard.h"
#include "workspace/workspace.h"

#include <QIODevice>
#include <cerrno>

namespace
{

int map(cli::Context &ctx)
{
    QString outPath;
    QString runText;
    RouteColouring colouring = RouteColouring::None;
    QStringList args = ctx.args;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("-o")) {
            if (args.isEmpty() || !outPath.isEmpty())
                throw cli::UsageError{QString::fromUtf8(clitext::kOneOutputFile)};
            outPath = args.takeFirst();
        } else if (a == QLatin1String("--colour")) {
            const QString v = args.isEmpty() ? QString() : args.takeFirst();
            if (v == QLatin1String("none"))
                colouring = RouteColouring::None;
            else if (v == QLatin1String("speed"))
                colouring = RouteColouring::Speed;
            else if (v == QLatin1String("hr"))
                colouring = RouteColouring::HeartRate;
            else
                throw cli::UsageError{QString::fromUtf8(clitext::kColourChoice)};
        } else if (runText.isEmpty() && !a.startsWith(QLatin1Char('-'))) {
            runText = a;
        } else {
            throw cli::UsageError{QString::fromUtf8(clitext::kUnknownArgument).arg(a)};
        }
    }
    if (runText.isEmpty())
        throw cli::UsageError{QString::fromUtf8(clitext::kOneRunNumber)};
    const qint32 run = cli::runNumber(runText);

    // Reading only: works beside a running window and creates no file.
    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    if (!outPath.isEmpty())
        refuseOutputOverDataFile(outPath, ctx.dbPath);
    const Route route = workspace.route(run, colouring);
    const QByteArray html = MapPage::html(route.latLngs, MapSettings::read(settingsIniPath()).tileUrl,
                                          &route.colours, &route.facts);

    if (outPath.isEmpty()) {
        // Bytes as they are; a failure is told by main, as for every command.
        ctx.out.flush();
        ctx.out.device()->write(html);
        return 0;
    }
    writeOutputFile(outPath, [&](QIODevice &file) {
        errno = 0;
        if (file.write(html) != html.size())
            throw AppError(
                QString::fromUtf8(basetext::kWriteFailed).arg(outPath, writeFailureReason(file, errno)));
    });
    return 0;
}

const cli::Register regMap(QStringLiteral("map"), QString::fromUtf8(cliusage::kMap), map);

} // namespace
