// check: the full integrity check of the track point file, for a user who
// was told the file is damaged or wants to know before trusting a backup.
#include "cli/cli.h"
#include "workspace/workspace.h"

namespace
{

int check(cli::Context &ctx)
{
    if (!ctx.args.isEmpty())
        throw cli::UsageError{QStringLiteral("příkaz check nemá žádné argumenty")};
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

const cli::Register
    regCheck(QStringLiteral("check"),
             QStringLiteral("check           úplná kontrola souboru s daty (0 v pořádku, 1 poškozený)"),
             check);

} // namespace
