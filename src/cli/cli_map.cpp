// map RUN [-o FILE]: the route page of a run as one file that needs nothing
// but a browser (and the tiles, when online), to keep or to send.
#include "base/app_error.h"
#include "base/app_paths.h"
#include "cli/cli.h"
#include "map/map_page.h"
#include "map/map_settings.h"
#include "store/track_store.h"

#include <QSaveFile>
#include <cstdio>

namespace
{

int map(cli::Context &ctx)
{
    QString outPath;
    QString runText;
    QStringList args = ctx.args;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("-o")) {
            if (args.isEmpty() || !outPath.isEmpty())
                throw cli::UsageError{QStringLiteral("za -o patří jeden název souboru")};
            outPath = args.takeFirst();
        } else if (runText.isEmpty() && !a.startsWith(QLatin1Char('-'))) {
            runText = a;
        } else {
            throw cli::UsageError{QStringLiteral("neznámý argument %1").arg(a)};
        }
    }
    if (runText.isEmpty())
        throw cli::UsageError{QStringLiteral("zadejte jedno číslo běhu")};
    bool ok = false;
    const qint32 run = runText.toInt(&ok);
    if (!ok)
        throw cli::UsageError{QStringLiteral("číslo běhu %1 není celé číslo").arg(runText)};

    // Reading only: works beside a running window and creates no file.
    const TrackStore store(ctx.dbPath, TrackStore::Mode::ReadOnly);
    if (!store.run(run))
        throw AppError(noSuchRunText(run, ctx.dbPath));
    std::vector<double> latLngs;
    store.forEachPoint(run, [&](const TrackPoint &p) {
        latLngs.push_back(p.z_sirka);
        latLngs.push_back(p.z_delka);
    });
    const QByteArray html =
        MapPage::html(latLngs, MapSettings::read(settingsIniPath()).tileUrl, MapPage::Leaflet::Inline);

    if (outPath.isEmpty()) {
        ctx.out.flush();
        if (std::fwrite(html.constData(), 1, size_t(html.size()), stdout) != size_t(html.size()) ||
            std::fflush(stdout) != 0)
            throw AppError(QStringLiteral("Stránku se nepodařilo zapsat na standardní výstup."));
        return 0;
    }
    QSaveFile file(outPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size() || !file.commit())
        throw AppError(QStringLiteral("Soubor %1 se nepodařilo zapsat: %2").arg(outPath, file.errorString()));
    return 0;
}

const cli::Register regMap(QStringLiteral("map"),
                           QStringLiteral("map BĚH [-o SOUBOR]  trasa běhu jako samostatná stránka HTML"),
                           map);

} // namespace
