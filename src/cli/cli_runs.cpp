// runs, runs --json, points RUN: what the run list shows and what a run holds.
#include "base/app_error.h"
#include "cli/cli.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <charconv>

namespace
{

QString escapeComment(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Shortest text that reads back to the same double, never localized.
QString shortest(double v)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString csvField(const QString &s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The time of day of a point's stamp (milliseconds since the start of the
// Julian day count). The device records local wall-clock time without a zone,
// so it is taken as it is: going through a local QDateTime would ask the
// system's time zone for every run and move a time inside a daylight-saving
// gap.
QTime timeOfStamp(qint64 ms)
{
    constexpr qint64 kDayMs = 86400000;
    return QTime::fromMSecsSinceStartOfDay(int(((ms % kDayMs) + kDayMs) % kDayMs));
}

int runs(cli::Context &ctx)
{
    bool json = false;
    for (const QString &a : ctx.args) {
        if (a == QLatin1String("--json"))
            json = true;
        else
            throw cli::UsageError{QStringLiteral("neznámý argument %1").arg(a)};
    }
    TrackStore store(ctx.dbPath);
    const std::vector<RunSummary> all = store.runs();
    if (json) {
        QJsonArray arr;
        for (const RunSummary &r : all) {
            QJsonObject o;
            o.insert(QStringLiteral("run"), r.run);
            o.insert(QStringLiteral("date"), r.date.toString(Qt::ISODate));
            o.insert(QStringLiteral("start"), timeOfStamp(r.minStampMs).toString(QStringLiteral("HH:mm:ss")));
            o.insert(QStringLiteral("duration_s"), runtext::durationSeconds(r.durationMs()));
            o.insert(QStringLiteral("avg_speed_kmh"), r.avgSpeed());
            o.insert(QStringLiteral("max_rise_m"), r.maxRise());
            o.insert(QStringLiteral("route_km"), runtext::roundRouteKm(r.routeKm));
            o.insert(QStringLiteral("points"), r.pointCount);
            o.insert(QStringLiteral("comment"), r.comment);
            arr.append(o);
        }
        ctx.out << QJsonDocument(arr).toJson(QJsonDocument::Indented);
        return 0;
    }
    const runtext::Formatter fmt{QLocale()};
    ctx.out << runtext::headers().mid(1).join(QLatin1Char('\t')) << '\n';
    // Lines are handed to the stream in large pieces: converting each line on
    // its own costs more than making it.
    constexpr qsizetype kPiece = 1 << 16;
    QString text;
    text.reserve(kPiece + 1024);
    for (const RunSummary &r : all) {
        fmt.appendCells(text, r, QLatin1Char('\t'));
        text.append(QLatin1Char('\t'));
        if (r.comment.isEmpty())
            text.append(QLatin1String("-----"));
        else
            text.append(escapeComment(r.comment));
        text.append(QLatin1Char('\n'));
        if (text.size() >= kPiece) {
            ctx.out << text;
            text.clear();
        }
    }
    ctx.out << text;
    return 0;
}

int points(cli::Context &ctx)
{
    if (ctx.args.size() != 1)
        throw cli::UsageError{QStringLiteral("zadejte jedno číslo běhu")};
    bool ok = false;
    const qint32 run = ctx.args.first().toInt(&ok);
    if (!ok)
        throw cli::UsageError{QStringLiteral("číslo běhu %1 není celé číslo").arg(ctx.args.first())};
    TrackStore store(ctx.dbPath);
    if (!store.run(run))
        throw AppError(FaultKind::Store,
                       QStringLiteral("Běh číslo %1 v souboru %2 není.").arg(run).arg(ctx.dbPath));
    ctx.out << "ID,ID_beh,datum,cas,z_sirka,z_delka,n_vyska,rychlost,tep,komentar\r\n";
    store.forEachPoint(run, [&](const TrackPoint &p) {
        const QString time =
            p.cas.toString(p.cas.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
        ctx.out << p.ID << ',' << p.ID_beh << ',' << p.datum.toString(Qt::ISODate) << ',' << time << ','
                << shortest(p.z_sirka) << ',' << shortest(p.z_delka) << ',' << shortest(p.n_vyska) << ','
                << shortest(p.rychlost) << ',' << p.tep << ',' << csvField(p.komentar) << "\r\n";
    });
    return 0;
}

const cli::Register regRuns(QStringLiteral("runs"),
                            QStringLiteral("runs [--json]   běhy, jak je ukazuje seznam"), runs);
const cli::Register regPoints(QStringLiteral("points"),
                              QStringLiteral("points BĚH      body jednoho běhu jako CSV"), points);

} // namespace
