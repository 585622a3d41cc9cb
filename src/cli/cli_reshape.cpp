// trim, split, merge, spikes: the edits that reshape runs, each undoable,
// through the same workspace calls as the window's.
#include "base/app_error.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "runs/edit_text.h"
#include "store/store_texts.h"
#include "workspace/workspace.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace
{

// H:MM:SS, M:SS or seconds, each with an optional fraction: the time from
// a run's first point. None when the text is not one.
std::optional<qint64> parseElapsed(const QString &text)
{
    // The hours group sits inside the optional minutes group, so hours can't appear without
    // minutes: "90" fills only group 3, "1:30" groups 2 and 3, and "1:02:03" all three. The
    // anchors make the whole text match, so stray characters give none.
    static const QRegularExpression form(
        QStringLiteral("^(?:(?:(\\d+):)?(\\d+):)?(\\d+)(?:[.,](\\d{1,3}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const bool hasHours = m.capturedLength(1) > 0, hasMinutes = m.capturedLength(2) > 0;
    // A part that is absent is captured as empty text and converts to 0. Only parts below a larger
    // one are held to 59, so "90:00" is accepted as ninety minutes. The three upper limits are the
    // same span, 100000 hours, in hours, minutes and seconds.
    const qint64 h = m.captured(1).toLongLong(), min = m.captured(2).toLongLong(),
                 s = m.captured(3).toLongLong();
    // A part below a larger one counts to 59, as on a clock.
    if ((hasMinutes && s > 59) || (hasHours && min > 59) || h > 100000 || min > 6000000 || s > 360000000)
        return std::nullopt;
    // Padding on the right turns the digits into milliseconds: ".5" becomes "500", ".05" becomes
    // "050", and no fraction becomes "000".
    const QString fraction = m.captured(4).leftJustified(3, QLatin1Char('0'));
    // For "1:02:03.5" this is ((1 * 60 + 2) * 60 + 3) * 1000 + 500 = 3723500 ms.
    return ((h * 60 + min) * 60 + s) * 1000 + fraction.toLongLong();
}

// Takes i at the option and leaves it at the option's value, so that the caller's own ++i goes on
// to the next option. A value that is absent or does not parse ends the command as a usage error.
qint64 elapsedOption(const QStringList &args, qsizetype &i)
{
    const QString option = args.at(i);
    if (i + 1 >= args.size())
        throw cli::UsageError{QString::fromUtf8(clitext::kNeedsValue).arg(option)};
    const QString value = args.at(++i);
    const std::optional<qint64> ms = parseElapsed(value);
    if (!ms)
        throw cli::UsageError{QString::fromUtf8(clitext::kBadElapsed).arg(option, value)};
    return *ms;
}

// The description comes from the front of the edit list and the number from the caller, so the two
// agree only while the given edit is the first one listed. Call it straight after the edit, before
// another is made.
void printEdit(cli::Context &ctx, const Workspace &workspace, qint64 edit)
{
    ctx.out << runtext::editDescription(workspace.store().edits().front())
            << QString::fromUtf8(clitext::kEditMade).arg(edit) << '\n';
}

// At least one of the two bounds must be given, and an unset one is passed on as none. If an
// option is repeated, its last value counts. All arguments are checked before the workspace is
// opened for writing, so a usage error leaves the data file alone.
int trim(cli::Context &ctx)
{
    if (ctx.args.isEmpty())
        throw cli::UsageError{QString::fromUtf8(clitext::kTrimArguments)};
    const qint32 run = cli::runNumber(ctx.args.first());
    std::optional<qint64> from, to;
    for (qsizetype i = 1; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        if (a == QLatin1String("--from"))
            from = elapsedOption(ctx.args, i);
        else if (a == QLatin1String("--to"))
            to = elapsedOption(ctx.args, i);
        else
            throw cli::UsageError{QString::fromUtf8(clitext::kUnknownArgument).arg(a)};
    }
    if (!from && !to)
        throw cli::UsageError{QString::fromUtf8(clitext::kTrimArguments)};
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    // No edit number means that nothing was trimmed; that is told as a normal result, with status
    // 0.
    if (const std::optional<qint64> edit = workspace.trimRun(run, from, to))
        printEdit(ctx, workspace, *edit);
    else
        ctx.out << QString::fromUtf8(clitext::kTrimNothing).arg(run) << '\n';
    return 0;
}

int split(cli::Context &ctx)
{
    if (ctx.args.size() != 3 || ctx.args.at(1) != QLatin1String("--at"))
        throw cli::UsageError{QString::fromUtf8(clitext::kSplitArguments)};
    const qint32 run = cli::runNumber(ctx.args.first());
    // Index 1 is the "--at" checked above, so elapsedOption() reads the time from index 2.
    qsizetype i = 1;
    const qint64 at = elapsedOption(ctx.args, i);
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    printEdit(ctx, workspace, workspace.splitRun(run, at).edit);
    return 0;
}

int merge(cli::Context &ctx)
{
    if (ctx.args.size() < 2)
        throw cli::UsageError{QString::fromUtf8(clitext::kMergeArguments)};
    // Every number is parsed before the workspace is opened. The list keeps the order of the
    // command line, and repeated numbers are passed on as they are.
    std::vector<qint32> runs;
    for (const QString &a : ctx.args)
        runs.push_back(cli::runNumber(a));
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    printEdit(ctx, workspace, workspace.mergeRuns(runs));
    return 0;
}

// JSON has no infinity or NaN, so such a speed is written as null.
QJsonValue speedJson(double ms)
{
    return std::isfinite(ms) ? QJsonValue(ms) : QJsonValue(QJsonValue::Null);
}

int spikes(cli::Context &ctx)
{
    if (ctx.args.isEmpty())
        throw cli::UsageError{QString::fromUtf8(clitext::kSpikesArguments)};
    const qint32 run = cli::runNumber(ctx.args.first());
    bool remove = false, json = false;
    for (const QString &a : ctx.args.mid(1)) {
        if (a == QLatin1String("--remove"))
            remove = true;
        else if (a == QLatin1String("--json"))
            json = true;
        else
            throw cli::UsageError{QString::fromUtf8(clitext::kUnknownArgument).arg(a)};
    }
    // Removal comes first and returns, so --json changes nothing when both options are given. Only
    // this branch needs write access; listing opens the workspace for reading.
    if (remove) {
        Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
        if (const std::optional<qint64> edit = workspace.removeSpikes(run))
            printEdit(ctx, workspace, *edit);
        else
            ctx.out << QString::fromUtf8(clitext::kNoSpikes).arg(run) << '\n';
        return 0;
    }
    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const std::vector<spikes::Spike> found = workspace.spikes(run);
    const qint64 startMs = workspace.store().run(run)->minStampMs;
    // This comes before the test for an empty result, so a script gets an empty array rather than
    // a sentence when there are no spikes.
    if (json) {
        QJsonArray list;
        for (const spikes::Spike &s : found) {
            QJsonObject o;
            o.insert(QStringLiteral("point"), s.id);
            o.insert(QStringLiteral("time"),
                     QDateTime::fromMSecsSinceEpoch(s.stampMs, Qt::UTC).toString(Qt::ISODateWithMs));
            // Seconds with their fraction: a stamp 61500 ms after startMs gives 61.5.
            o.insert(QStringLiteral("elapsed_s"), double(s.stampMs - startMs) / 1000.0);
            o.insert(QStringLiteral("speed_in"), speedJson(s.inMs));
            o.insert(QStringLiteral("speed_out"), speedJson(s.outMs));
            list.append(o);
        }
        ctx.out << QJsonDocument(list).toJson(QJsonDocument::Indented);
        return 0;
    }
    if (found.empty()) {
        ctx.out << QString::fromUtf8(clitext::kNoSpikes).arg(run) << '\n';
        return 0;
    }
    const QLocale locale;
    // For people, one decimal in the locale's notation, so 12.34 shows as 12.3 or 12,3; a speed
    // that is not finite shows as ∞ where the JSON has null.
    auto speed = [&](double ms) {
        return std::isfinite(ms) ? locale.toString(ms, 'f', 1) : QStringLiteral("∞");
    };
    ctx.out << QString::fromUtf8(clitext::kSpikesHeader) << '\n';
    for (const spikes::Spike &s : found)
        ctx.out << s.id << '\t' << storetext::elapsedText(s.stampMs - startMs) << '\t' << speed(s.inMs)
                << '\t' << speed(s.outMs) << '\n';
    return 0;
}

// These objects are constructed during static initialisation, each tying a command word and its
// usage text to its function; no other code here calls the four functions.
const cli::Register regTrim(QStringLiteral("trim"), QString::fromUtf8(cliusage::kTrim), trim);
const cli::Register regSplit(QStringLiteral("split"), QString::fromUtf8(cliusage::kSplit), split);
const cli::Register regMerge(QStringLiteral("merge"), QString::fromUtf8(cliusage::kMerge), merge);
const cli::Register regSpikes(QStringLiteral("spikes"), QString::fromUtf8(cliusage::kSpikes), spikes);

} // namespace
