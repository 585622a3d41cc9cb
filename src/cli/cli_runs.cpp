// runs, runs --json, points RUN: what the run list shows and what a run holds.
#include "base/app_error.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"
#include "workspace/workspace.h"

#include <QDate>
#include <QIODevice>
#include <QLocale>
#include <QTime>
#include <array>
#include <charconv>
#include <cmath>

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

// A JSON string, escaped as QJsonDocument escapes it: the two characters
// that must be escaped and the control characters, with the short forms where
// JSON has them; everything else as UTF-8.
void appendJsonString(QByteArray &json, const QString &s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    json += '"';
    const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
    const char16_t *const end = p + s.size();
    while (p != end) {
        const char16_t u = *p++;
        if (u >= 0x80) {
            char32_t cp = u;
            if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
                cp = QChar::surrogateToUcs4(u, *p++);
            } else if (QChar::isSurrogate(u)) {
                // No UTF-8 for half a pair: the escape of the unit itself.
                json += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    json += kHex[(u >> shift) & 0xf];
                continue;
            }
            if (cp < 0x800) {
                json += char(0xc0 | (cp >> 6));
            } else if (cp < 0x10000) {
                json += char(0xe0 | (cp >> 12));
                json += char(0x80 | ((cp >> 6) & 0x3f));
            } else {
                json += char(0xf0 | (cp >> 18));
                json += char(0x80 | ((cp >> 12) & 0x3f));
                json += char(0x80 | ((cp >> 6) & 0x3f));
            }
            json += char(0x80 | (cp & 0x3f));
            continue;
        }
        switch (u) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\b':
            json += "\\b";
            break;
        case '\f':
            json += "\\f";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (u < 0x20) {
                json += "\\u00";
                json += kHex[u >> 4];
                json += kHex[u & 0xf];
            } else {
                json += char(u);
            }
        }
    }
    json += '"';
}

void appendJsonNumber(QByteArray &json, double v)
{
    if (std::isfinite(v))
        json += QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
    else
        json += "null"; // JSON has no infinity and no NaN
}

// Two digits of a number below 100, or four of one below 10000.
void appendDigits(QByteArray &json, int v, int width)
{
    char buf[4];
    for (int i = width - 1; i >= 0; --i, v /= 10)
        buf[i] = char('0' + v % 10);
    json.append(buf, width);
}

// "YYYY-MM-DD" as Qt::ISODate writes it; the rare dates that format has no
// four digits for go through Qt to come out the same.
void appendJsonDate(QByteArray &json, QDate date)
{
    if (!date.isValid() || date.year() < 0 || date.year() > 9999) {
        appendJsonString(json, date.toString(Qt::ISODate));
        return;
    }
    json += '"';
    appendDigits(json, date.year(), 4);
    json += '-';
    appendDigits(json, date.month(), 2);
    json += '-';
    appendDigits(json, date.day(), 2);
    json += '"';
}

// "HH:MM:SS" of a stamp's time of day, as timeOfStamp() gives it.
void appendJsonTime(QByteArray &json, qint64 stampMs)
{
    const QTime t = timeOfStamp(stampMs);
    json += '"';
    appendDigits(json, t.hour(), 2);
    json += ':';
    appendDigits(json, t.minute(), 2);
    json += ':';
    appendDigits(json, t.second(), 2);
    json += '"';
}

// The run list as JSON, byte for byte as QJsonDocument::toJson(Indented)
// writes it (keys in their sorted order), without building the document:
// for a long history the document's values cost more than everything else.
QByteArray runsJson(const std::vector<RunSummary> &all)
{
    QByteArray json;
    json.reserve(qsizetype(all.size()) * 320 + 4);
    json += "[\n";
    for (size_t i = 0; i < all.size(); ++i) {
        const RunSummary &r = all[i];
        json += "    {\n        \"avg_speed_kmh\": ";
        appendJsonNumber(json, r.avgSpeed());
        json += ",\n        \"comment\": ";
        appendJsonString(json, r.comment);
        json += ",\n        \"date\": ";
        appendJsonDate(json, r.date);
        json += ",\n        \"duration_s\": ";
        json += QByteArray::number(runtext::durationSeconds(r.durationMs()));
        json += ",\n        \"max_rise_m\": ";
        appendJsonNumber(json, r.maxRise());
        json += ",\n        \"points\": ";
        json += QByteArray::number(r.pointCount);
        json += ",\n        \"route_km\": ";
        appendJsonNumber(json, runtext::roundRouteKm(r.routeKm));
        json += ",\n        \"run\": ";
        json += QByteArray::number(r.run);
        json += ",\n        \"sport\": \"";
        json += sportKey(r.sport).toLatin1();
        json += "\",\n        \"start\": ";
        appendJsonTime(json, r.startLocalMs());
        json += i + 1 < all.size() ? "\n    },\n" : "\n    }\n";
    }
    json += "]\n";
    return json;
}

int runs(cli::Context &ctx)
{
    bool json = false;
    for (const QString &a : ctx.args) {
        if (a == QLatin1String("--json"))
            json = true;
        else
            throw cli::UsageError{QString::fromUtf8(clitext::kUnknownArgument).arg(a)};
    }
    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const TrackStore &store = workspace.store();
    const std::vector<RunSummary> all = store.runs();
    if (json) {
        // The JSON is UTF-8 already, as the stream would write it: straight
        // out, rather than through UTF-16 and back.
        const QByteArray json = runsJson(all);
        ctx.out.flush();
        if (QIODevice *device = ctx.out.device())
            device->write(json);
        else
            ctx.out << json;
        return 0;
    }
    const runtext::Formatter fmt{QLocale()};
    std::array<QString, kSports.size()> sports;
    for (Sport s : kSports)
        sports[size_t(s)] = runtext::sportLabel(s);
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
        text.append(QLatin1Char('\t'));
        text.append(sports[size_t(r.sport)]);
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
        throw cli::UsageError{QString::fromUtf8(clitext::kOneRunNumber)};
    const qint32 run = cli::runNumber(ctx.args.first());
    // Readers take no writer's lock: they work beside the window.
    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const TrackStore &store = workspace.store();
    if (!store.run(run))
        throw noSuchRunError(run, ctx.dbPath);
    // The watch's values after the columns of the point table, empty where
    // the point has none.
    ctx.out << "ID,ID_beh,datum,cas,z_sirka,z_delka,n_vyska,rychlost,tep,komentar,kadence,vykon,teplota\r\n";
    const auto value = [](const PointExtras *e, double PointExtras::*field) {
        return e && !std::isnan(e->*field) ? shortest(e->*field) : QString();
    };
    store.forEachPointWithExtras(run, [&](const TrackPoint &p, const PointExtras *e) {
        const QString time =
            p.time.toString(p.time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
        ctx.out << p.id << ',' << p.run << ',' << p.date.toString(Qt::ISODate) << ',' << time << ','
                << shortest(p.lat) << ',' << shortest(p.lon) << ',' << shortest(p.alt) << ','
                << shortest(p.speed) << ',' << p.hr << ',' << csvField(p.comment) << ','
                << value(e, &PointExtras::cadence) << ',' << value(e, &PointExtras::power) << ','
                << value(e, &PointExtras::temperature) << "\r\n";
    });
    return 0;
}

const cli::Register regRuns(QStringLiteral("runs"), QString::fromUtf8(cliusage::kRuns), runs);
const cli::Register regPoints(QStringLiteral("points"), QString::fromUtf8(cliusage::kPoints), points);

} // namespace
