// zones [--json], zones add …, zones remove …: the heart-rate zone sets and
// the days from which they hold.
#include "base/app_error.h"
#include "cli/cli.h"
#include "cli/cli_usage_texts.h"
#include "cli/cli_zones_texts.h"
#include "runs/zones.h"
#include "runs/zones_texts.h"
#include "store/track_store.h"
#include "workspace/workspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <map>

namespace
{

// A set may lack either rate; null keeps the key in the object all the same.
QJsonValue orNull(const std::optional<int> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// The options of add and remove, each with its value; a switch given twice,
// one without a value or one that is not known is wrong usage.
std::map<QString, QString> options(const QStringList &args, const QStringList &known)
{
    std::map<QString, QString> out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Checked before the value is looked at, so a mistyped switch is reported as unknown even
        // when nothing follows it.
        if (!known.contains(a))
            throw cli::UsageError{clizonetext::unknownOption(a)};
        // A word starting with two dashes is taken for the next switch: "--from --max 190" lacks a
        // value for --from. A single dash passes, so "-5" goes on as a value.
        if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--")))
            throw cli::UsageError{clizonetext::missingValue(a)};
        if (out.count(a))
            throw cli::UsageError{clizonetext::givenTwice(a)};
        // Takes the value and steps over it, so the loop goes on with the next switch. The
        // reference a still names the switch after i has moved.
        out[a] = args[++i];
    }
    return out;
}

QDate dateArg(const std::map<QString, QString> &opts)
{
    const auto it = opts.find(QStringLiteral("--from"));
    if (it == opts.end())
        throw cli::UsageError{clizonetext::missingFrom()};
    // Exactly YYYY-MM-DD: QDate would also take other forms.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // Neither test is enough alone: 2023-02-30 has the right form but is no date, so the pattern
    // and isValid() must both agree.
    const QDate d = QDate::fromString(it->second, Qt::ISODate);
    if (!form.match(it->second).hasMatch() || !d.isValid())
        throw cli::UsageError{clizonetext::badDate(it->second)};
    return d;
}

// Takes whole numbers only, so "150.5" and an empty text are refused. There is no range check
// here: "-5" is converted, and setFromArgs() leaves the judgement to zones::problem(). The name
// serves only the message.
int bpmArg(const QString &name, const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok)
        throw cli::UsageError{clizonetext::notBpm(name, text)};
    return v;
}

// Builds a set from the words after "add" without touching the data file. The method is settled
// before the numbers, because it decides which of them are required or refused. Each failure is
// thrown as a usage error.
ZoneSet setFromArgs(const QStringList &args)
{
    const auto opts =
        options(args, {QStringLiteral("--from"), QStringLiteral("--method"), QStringLiteral("--max"),
                       QStringLiteral("--rest"), QStringLiteral("--bounds"), QStringLiteral("--sex")});
    ZoneSet set;
    set.validFrom = dateArg(opts);
    const auto method = opts.find(QStringLiteral("--method"));
    if (method == opts.end())
        throw cli::UsageError{clizonetext::missingMethod()};
    const std::optional<ZoneMethod> m = zones::methodFromKey(method->second);
    if (!m)
        throw cli::UsageError{clizonetext::unknownMethod(method->second)};
    set.method = *m;

    // Each method takes the values it needs, and bounds only the custom
    // one, so that a value typed for another method is not silently
    // dropped. The rates any set may hold: they make the load of its runs.
    const auto want = [&](const QString &name, bool needed, bool taken) -> std::optional<QString> {
        // A needed option that is missing and an unwanted one that is given both throw. What is
        // left is the value, or nothing for an option that may be omitted.
        const auto it = opts.find(name);
        if (needed && it == opts.end())
            throw cli::UsageError{clizonetext::methodNeeds(method->second, name)};
        if (!taken && it != opts.end())
            throw cli::UsageError{clizonetext::methodTakesNo(method->second, name)};
        return it == opts.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    const bool custom = set.method == ZoneMethod::Custom;
    // Required by hrmax and hrr, optional with custom.
    if (const auto max = want(QStringLiteral("--max"), !custom, true))
        set.maxBpm = bpmArg(QStringLiteral("--max"), *max);
    // Only hrr requires a resting rate; the other methods accept one.
    if (const auto rest = want(QStringLiteral("--rest"), set.method == ZoneMethod::HrReserve, true))
        set.restBpm = bpmArg(QStringLiteral("--rest"), *rest);
    // The two flags are equal here, so bounds are either required or refused, never optional.
    if (const auto bounds = want(QStringLiteral("--bounds"), custom, custom)) {
        const QStringList parts = bounds->split(QLatin1Char(','));
        // Empty parts count too: "100,120,140,160,180," splits into six and passes this test, then
        // bpmArg() refuses the empty last one.
        if (parts.size() != int(set.bounds.size()))
            throw cli::UsageError{clizonetext::sixBounds()};
        for (size_t i = 0; i < set.bounds.size(); ++i)
            set.bounds[i] = bpmArg(QStringLiteral("--bounds"), parts[qsizetype(i)].trimmed());
    }
    // Without --sex the set keeps the value that ZoneSet starts with.
    if (const auto sex = opts.find(QStringLiteral("--sex")); sex != opts.end()) {
        const std::optional<Sex> s = zones::sexFromKey(sex->second);
        if (!s)
            throw cli::UsageError{clizonetext::unknownSex(sex->second)};
        set.sex = *s;
    }
    // Judges the set as a whole once its fields are filled; an empty text means no objection. It
    // comes before withBounds(), so that a refused set gets no further.
    const QString problem = zones::problem(set);
    if (!problem.isEmpty())
        throw cli::UsageError{problem};
    return zones::withBounds(set);
}

// Zone 0 is left out: the text names zones 1 to 5, each with its range. The table and the message
// after an add share it.
QString boundsText(const ZoneSet &s)
{
    QStringList parts;
    for (int k = 1; k <= 5; ++k)
        parts << zonetext::zoneName(k) + QLatin1Char(' ') + zones::rangeText(s.bounds, k);
    return parts.join(QStringLiteral(", "));
}

int list(cli::Context &ctx, bool json)
{
    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const TrackStore &store = workspace.store();
    const std::vector<ZoneSet> sets = store.zoneSets();
    if (json) {
        QJsonArray a;
        for (const ZoneSet &s : sets) {
            QJsonObject o;
            o.insert(QStringLiteral("valid_from"), s.validFrom.toString(Qt::ISODate));
            o.insert(QStringLiteral("method"), zones::methodKey(s.method));
            o.insert(QStringLiteral("max_bpm"), orNull(s.maxBpm));
            o.insert(QStringLiteral("rest_bpm"), orNull(s.restBpm));
            o.insert(QStringLiteral("sex"), zones::sexKey(s.sex));
            QJsonArray b;
            // The bounds go out as a flat array in stored order, not as zone ranges.
            for (int v : s.bounds)
                b.append(v);
            o.insert(QStringLiteral("bounds"), b);
            a.append(o);
        }
        ctx.out << QJsonDocument(a).toJson(QJsonDocument::Indented);
        return 0;
    }
    // Dates as the add and remove commands take them.
    ctx.out << QStringList{zonetext::validFrom(), zonetext::method(), zonetext::maxRate(),
                           zonetext::restRate(),  zonetext::sex(),    zonetext::bounds()}
                   .join(QLatin1Char('\t'))
            << '\n';
    // A missing rate gives an empty cell, not a dropped one, so the later columns stay in place.
    // The order of the cells has to match the headers above.
    for (const ZoneSet &s : sets)
        ctx.out << QStringList{s.validFrom.toString(Qt::ISODate),
                               zones::methodName(s.method),
                               s.maxBpm ? QString::number(*s.maxBpm) : QString(),
                               s.restBpm ? QString::number(*s.restBpm) : QString(),
                               zones::sexName(s.sex),
                               boundsText(s)}
                       .join(QLatin1Char('\t'))
                << '\n';
    return 0;
}

int zonesCommand(cli::Context &ctx)
{
    // value(0) gives an empty string when there are no arguments, where indexing would be out of
    // bounds; the plain listing relies on that.
    const QString sub = ctx.args.value(0);
    if (sub == QLatin1String("add") || sub == QLatin1String("remove")) {
        const QStringList rest = ctx.args.mid(1);
        const bool add = sub == QLatin1String("add");
        // Everything the user typed is checked before the file is opened.
        const ZoneSet set = add ? setFromArgs(rest) : ZoneSet{};
        // remove takes --from and nothing else, so "--max 190" after it is an unknown option.
        const QDate day = add ? set.validFrom : dateArg(options(rest, {QStringLiteral("--from")}));
        Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
        if (add) {
            // The confirmation goes to standard error, which leaves standard output empty after an
            // add.
            workspace.putZoneSet(set);
            ctx.err << clizonetext::stored(set.validFrom.toString(Qt::ISODate), boundsText(set)) << '\n';
        } else if (!workspace.removeZoneSet(day)) {
            // A day without a set is an AppError and not a usage error: the words were right, but
            // the data holds nothing to remove.
            throw AppError(clizonetext::noSuchSet(day.toString(Qt::ISODate), ctx.dbPath));
        }
        return 0;
    }
    if (ctx.args.isEmpty())
        return list(ctx, false);
    // The whole list is compared, so "--json --json" or "--json add" falls through to the error,
    // which quotes all the arguments.
    if (ctx.args == QStringList{QStringLiteral("--json")})
        return list(ctx, true);
    throw cli::UsageError{clizonetext::unknownArgument(ctx.args.join(QLatin1Char(' ')))};
}

// One name covers the listing, add and remove; zonesCommand() tells them apart by the first
// argument.
const cli::Register reg(QStringLiteral("zones"), QString::fromUtf8(cliusage::kZones), zonesCommand);

} // namespace
