// check: the full integrity check of the track point file, for a user who
// was told the file is damaged or wants to know before trusting a backup.
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "workspace/workspace.h"

namespace
{

int check(cli::Context &ctx)
{
    if (!ctx.args.isEmpty())
        throw cli::UsageError{QString::fromUtf8(clitext::kCheckTakesNothing)};
    // Read-only: checking must work beside the window and never change the
    // file it judges.
    Workspace workspace(ctx.dbPath, Workspace::Access::Read);
    const Workspace::FullCheck result = workspace.fullCheck();
    for (const QString &line : result.lines)
        ctx.out << line << '\n';
    if (result.failureText.isEmpty())
        return 0;
    ctx.out.flush();
    ctx.err << result.failureText << '\n';
    return 1;
}

const cli::Register regCheck(QStringLiteral("check"), QString::fromUtf8(cliusage::kCheck), check);

} // namespace
