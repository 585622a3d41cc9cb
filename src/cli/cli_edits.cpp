// sport, delete, edits, undo, purge: the edits of what is stored, each kept
// in the file so that it can be undone, through the same workspace calls as
// the window's.
#include "base/app_error.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "runs/edit_text.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"
#include "workspace/workspace.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace
{

// Carries out the commands that change stored runs and those that list, undo or drop the recorded
// edits. Arguments are checked before the workspace is opened, so a usage error leaves the track
// file alone. Listing opens it for reading; the other commands open it for writing. The edit
// number that a change prints is the one the listing shows and undo accepts, which ties the
// commands together from one call to the next.
std::vector<qint32> runNumbers(const QStringList &args)
{
    std::vector<qint32> runs;
    for (const QString &a : args)
        runs.push_back(cli::runNumber(a));
    return runs;
}

int sport(cli::Context &ctx)
{
    // At least one run and, in last place, the sport: in "3 5 KEY" the runs are 3 and 5.
    if (ctx.args.size() < 2)
        throw cli::UsageError{QString::fromUtf8(clitext::kSportArguments)};
    const std::optional<Sport> s = sportFromKey(ctx.args.last());
    if (!s)
        throw cli::UsageError{QString::fromUtf8(clitext::kUnknownSport).arg(ctx.args.last())};
    const std::vector<qint32> runs = runNumbers(ctx.args.mid(0, ctx.args.size() - 1));
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    // An empty result means that no edit was made; nothing is printed then and the status is still
    // 0. The description is taken from the front of edits(), which relies on the newest edit
    // standing first. If that order changed, the text would describe another edit than the number
    // beside it.
    if (const std::optional<qint64> edit = workspace.setSport(runs, *s))
        ctx.out << runtext::editDescription(workspace.store().edits().front())
                << QString::fromUtf8(clitext::kEditMade).arg(*edit) << '\n';
    return 0;
}

int remove(cli::Context &ctx)
{
    if (ctx.args.isEmpty())
        throw cli::UsageError{QString::fromUtf8(clitext::kDeleteArguments)};
    const std::vector<qint32> runs = runNumbers(ctx.args);
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    // Unlike setSport() this returns a plain number, so a call that comes back has an edit to
    // report. The next line relies on the same newest-first order.
    const qint64 edit = workspace.deleteRuns(runs);
    ctx.out << runtext::editDescription(workspace.store().edits().front())
            << QString::fromUtf8(clitext::kEditMade).arg(edit) << '\n';
    return 0;
}

int edits(cli::Context &ctx)
{
    bool json = false;
    for (const QString &a : ctx.args) {
        if (a == QLatin1String("--json"))
            json = true;
        else
            throw cli::UsageError{QString::fromUtf8(clitext::kUnknownArgument).arg(a)};
    }
    const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const std::vector<TrackStore::Edit> all = workspace.store().edits();
    if (json) {
        QJsonArray list;
        for (const TrackStore::Edit &e : all) {
            QJsonArray runs;
            for (qint32 r : e.runs)
                runs.append(r);
            QJsonObject o;
            // A JSON number is a double here, which holds whole numbers exactly up to 2^53.
            o.insert(QStringLiteral("edit"), double(e.id));
            // JSON gives the moment in UTC, so that it reads the same on every machine; the table
            // below shows local time.
            o.insert(QStringLiteral("made"),
                     QDateTime::fromMSecsSinceEpoch(e.madeUtcMs, Qt::UTC).toString(Qt::ISODate));
            o.insert(QStringLiteral("kind"), e.kind);
            o.insert(QStringLiteral("runs"), runs);
            o.insert(QStringLiteral("text"), runtext::editDescription(e));
            // The detail is written out for this kind alone, so a reader must expect the key to be
            // absent from other edits.
            if (e.kind == QLatin1String("sport"))
                o.insert(QStringLiteral("sport"), e.detail);
            list.append(o);
        }
        ctx.out << QJsonDocument(list).toJson(QJsonDocument::Indented);
        return 0;
    }
    const QLocale locale;
    // The year in four digits, as the run list and the window's history
    // show it.
    const QString when =
        runtext::shortDateFormat(locale) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
    ctx.out << QString::fromUtf8(clitext::kEditsHeader) << '\n';
    for (const TrackStore::Edit &e : all)
        ctx.out << e.id << '\t' << locale.toString(QDateTime::fromMSecsSinceEpoch(e.madeUtcMs), when) << '\t'
                << runtext::editDescription(e) << '\n';
    return 0;
}

int undo(cli::Context &ctx)
{
    if (ctx.args.size() > 1)
        throw cli::UsageError{QString::fromUtf8(clitext::kUndoArguments)};
    // Left empty when no number is given, which leaves the choice of the edit to
    // Workspace::undo().
    std::optional<qint64> edit;
    if (!ctx.args.isEmpty()) {
        bool ok = false;
        edit = ctx.args.first().toLongLong(&ok);
        // Refuses text that is no number or does not fit 64 bits, and also 0 and negative numbers.
        if (!ok || *edit < 1)
            throw cli::UsageError{QString::fromUtf8(clitext::kUndoArguments)};
    }
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    // The returned edit is what gets printed, because without an argument only it tells which one
    // was undone.
    const TrackStore::Edit undone = workspace.undo(edit);
    ctx.out << QString::fromUtf8(clitext::kEditUndone).arg(undone.id).arg(runtext::editDescription(undone))
            << '\n';
    return 0;
}

int purge(cli::Context &ctx)
{
    bool ok = false;
    // With a wrong count or a wrong switch toInt() is not called and ok stays false, so the one
    // test below covers every wrong form. 0 days is allowed and puts the limit at the present
    // moment.
    const int days = ctx.args.size() == 2 && ctx.args.first() == QLatin1String("--older-than")
                         ? ctx.args.at(1).toInt(&ok)
                         : -1;
    if (!ok || days < 0)
        throw cli::UsageError{QString::fromUtf8(clitext::kPurgeArguments)};
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    // A day counts as 86400000 ms, whatever the clock changes. The product needs 64 bits: 30 days
    // are 2592000000 ms, more than an int holds.
    const int n = workspace.purgeEdits(QDateTime::currentMSecsSinceEpoch() - qint64(days) * 86400000);
    ctx.out << QString::fromUtf8(clitext::kEditsPurged).arg(n) << '\n';
    return 0;
}

const cli::Register regSport(QStringLiteral("sport"), QString::fromUtf8(cliusage::kSport), sport);
// The function is called remove because delete is a C++ keyword.
const cli::Register regDelete(QStringLiteral("delete"), QString::fromUtf8(cliusage::kDelete), remove);
const cli::Register regEdits(QStringLiteral("edits"), QString::fromUtf8(cliusage::kEdits), edits);
const cli::Register regUndo(QStringLiteral("undo"), QString::fromUtf8(cliusage::kUndo), undo);
const cli::Register regPurge(QStringLiteral("purge"), QString::fromUtf8(cliusage::kPurge), purge);

} // namespace
