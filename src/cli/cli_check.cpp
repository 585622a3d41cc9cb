// check: the full integrity check of the track point file, for a user who
// was told the file is damaged or wants to know before trusting a backup.
#include "cli/cli.h"
#include "store/track_store.h"

namespace
{

int check(cli::Context &ctx)
{
    if (!ctx.args.isEmpty())
        throw cli::UsageError{QStringLiteral("příkaz check nemá žádné argumenty")};
    // Read-only: checking must work beside the window and never change the
    // file it judges.
    TrackStore store(ctx.dbPath, TrackStore::Mode::ReadOnly);
    const QStringList lines = store.integrityCheck();
    for (const QString &line : lines)
        ctx.out << line << '\n';
    if (lines == QStringList{QStringLiteral("ok")})
        return 0;
    // The words the program refuses a write with, so that the user meets
    // one message for one fault.
    store.acceptCheck(TrackStore::checkResultOf(lines));
    ctx.out.flush();
    ctx.err << store.checkFailureText() << '\n';
    return 1;
}

const cli::Register
    regCheck(QStringLiteral("check"),
             QStringLiteral("check           úplná kontrola souboru s daty (0 v pořádku, 1 poškozený)"),
             check);

} // namespace
