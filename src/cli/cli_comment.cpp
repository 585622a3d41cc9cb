// comment RUN [TEXT]: prints or stores a run's comment, with the same cut
// and the same store call as the window's comment dialog.
#include "base/app_error.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "runs/run_comment.h"
#include "store/track_store.h"
#include "workspace/workspace.h"

#include <QFile>
#include <algorithm>

namespace
{

// "\n" in an argument is a line break and "\\" a backslash; any other
// backslash stays as it is.
QString unescape(const QString &arg)
{
    QString out;
    out.reserve(arg.size());
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QLatin1Char('\\') && i + 1 < arg.size()) {
            if (arg[i + 1] == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (arg[i + 1] == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += arg[i];
    }
    return out;
}

// Standard input as UTF-8, without the one line break that ends the last
// line, so that what `comment RUN` printed reads back the same. A comment
// keeps a few hundred characters, so only the start of a long input is
// kept; the rest is read and dropped, so that memory stays flat and the
// program writing into the pipe never sees it broken.
QString readStandardInput()
{
    // Far more than any comment takes, even of four-byte characters and
    // accents, and still small.
    constexpr qint64 kKeptBytes = 64 * 1024;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw AppError(QString::fromUtf8(clitext::kStdinUnreadable));
    QByteArray kept;
    char buf[16 * 1024];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0)
            throw AppError(QString::fromUtf8(clitext::kStdinUnreadable));
        if (n == 0)
            break;
        if (kept.size() < kKeptBytes)
            kept.append(buf, std::min(n, kKeptBytes - kept.size()));
    }
    QString text = QString::fromUtf8(kept);
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

int comment(cli::Context &ctx)
{
    if (ctx.args.isEmpty() || ctx.args.size() > 2)
        throw cli::UsageError{QString::fromUtf8(clitext::kCommentArguments)};
    const qint32 run = cli::runNumber(ctx.args.first());

    if (ctx.args.size() == 1) {
        // Only reads: no writer's lock, so it works beside the window and in
        // a folder it may not write.
        const Workspace workspace(ctx.dbPath, Workspace::Access::Read);
        const TrackStore &store = workspace.store();
        const QString text = runcomment::comment(store, run);
        // Line breaks as the terminal writes them; one line break ends a
        // comment that is there, an absent one prints nothing.
        if (!text.isEmpty())
            ctx.out << runcomment::editorForm(text) << '\n';
        return 0;
    }

    const QString &arg = ctx.args.at(1);
    const QString text = arg == QLatin1String("-") ? readStandardInput() : unescape(arg);
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    if (!workspace.setComment(run, runcomment::storedForm(text)))
        throw noSuchRunError(run, ctx.dbPath);
    // The window stops the typing at the limit; a script learns of the cut
    // here, once the start of its text is stored.
    if (runcomment::storedLength(text) > runcomment::kMaxChars)
        ctx.err << QString::fromUtf8(clitext::kCommentCut).arg(runcomment::kMaxChars) << '\n';
    return 0;
}

const cli::Register reg(QStringLiteral("comment"), QString::fromUtf8(cliusage::kComment), comment);

} // namespace
