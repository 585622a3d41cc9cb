#pragma once
// morvika-cli: each command lives in its own file and registers itself here,
// so commands can be added without touching the dispatcher.
#include "base/app_error.h"
#include "base/messenger.h"
#include "store/sport.h"

#include <QByteArrayList>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <map>
#include <optional>

namespace cli
{

// Thrown for wrong usage; main prints the text and the usage and exits 2.
class UsageError : public AppError
{
  public:
    explicit UsageError(const QString &text) : AppError(FaultKind::Usage, text) {}
};

struct Context {
    QString dbPath;       // --db, default behy.cds in the working directory
    QStringList args;     // the command's own arguments, without its name
    Messenger &messenger; // every message the program would show in a box
    QTextStream &out;     // standard output; main tells when it fails
    QTextStream &err;     // standard error
    // The command's own arguments as the system gave them: a file name
    // goes to the system from here, byte for byte, since one that is not
    // valid in the locale's encoding does not survive a QString.
    QByteArrayList rawArgs;
};

// The exit status of a failure of that kind, whether it came as an
// AppError or as the outcome of a device command: 2 for wrong usage, else 1.
inline int exitStatus(FaultKind kind)
{
    return kind == FaultKind::Usage ? 2 : 1;
}

// Returns the exit status: 0 success, 1 failure (after one clear line on
// standard error). Throws UsageError for wrong usage, AppError for failures.
using Command = std::function<int(Context &)>;

struct CommandInfo {
    QString usage; // e.g. "points RUN"
    Command run;
};

std::map<QString, CommandInfo> &commands();

struct Register {
    Register(const QString &name, const QString &usage, Command fn)
    {
        commands()[name] = CommandInfo{usage, std::move(fn)};
    }
};

// Messages on standard error in the program's own words; questions are
// asked on the terminal, and an end of input answers Cancel.
class TerminalMessenger : public Messenger
{
  public:
    MsgAnswer show(MsgKind kind, const QString &text, MsgButtons buttons) override;
};

// A run number given on the command line; throws UsageError naming the
// reason: not a whole number, or past the range of run numbers.
qint32 runNumber(const QString &arg);

// --sport SPORT|all of totals and bests at args[i] (moving i past its
// value); running unless given, none for all. Throws UsageError.
std::optional<Sport> sportOption(const QStringList &args, qsizetype &i);

// A day given as YYYY-MM-DD to `option`, exactly: QDate would take other
// forms too. Throws UsageError.
QDate isoDate(const QString &option, const QString &text);

} // namespace cli
