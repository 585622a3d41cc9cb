#include "base/app_error.h"
#include "cli/cli.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <cstdio>
#include <iostream>
#include <string>

namespace cli
{

std::map<QString, CommandInfo> &commands()
{
    static std::map<QString, CommandInfo> table;
    return table;
}

MsgAnswer TerminalMessenger::show(MsgKind kind, const QString &text, MsgButtons buttons)
{
    QTextStream err(stderr);
    static const char *const prefix[] = {"Chyba: ", "Varování: ", "", ""};
    if (buttons == MsgButtons::Ok) {
        err << prefix[int(kind)] << text << Qt::endl;
        return MsgAnswer::Ok;
    }
    err << text << " [a = OK / n = Storno]: " << Qt::flush;
    std::string line;
    if (!std::getline(std::cin, line)) {
        err << Qt::endl;
        return MsgAnswer::Cancel;
    }
    QString answer = QString::fromLocal8Bit(line.c_str()).trimmed().toLower();
    return (answer == QLatin1String("a") || answer == QLatin1String("ano") || answer == QLatin1String("ok") ||
            answer == QLatin1String("y") || answer == QLatin1String("yes"))
               ? MsgAnswer::Ok
               : MsgAnswer::Cancel;
}

QString storedPoints(int n)
{
    if (n == 1)
        return QStringLiteral("Uložen 1 bod");
    if (n >= 2 && n <= 4)
        return QStringLiteral("Uloženy %1 body").arg(n);
    return QStringLiteral("Uloženo %1 bodů").arg(n);
}

} // namespace cli

// Scripts tell wrong usage from a failure by the status alone.
static int exitStatus(FaultKind kind)
{
    return kind == FaultKind::Usage ? 2 : 1;
}

static void printUsage(QTextStream &err)
{
    err << "Použití: morvika-cli [--db SOUBOR] PŘÍKAZ …\n";
    for (const auto &[name, info] : cli::commands())
        err << "  " << info.usage << '\n';
    err.flush();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    QStringList args = app.arguments().mid(1);
    QString db = QDir::current().filePath(QStringLiteral("behy.cds"));
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--db") && !args.isEmpty()) {
            db = args.takeFirst();
        } else if (opt.startsWith(QLatin1String("--db="))) {
            db = opt.mid(5);
        } else if (opt == QLatin1String("--help")) {
            printUsage(out);
            return 0;
        } else {
            err << "morvika-cli: neznámý přepínač " << opt << '\n';
            printUsage(err);
            return 2;
        }
    }
    if (args.isEmpty()) {
        printUsage(err);
        return 2;
    }
    const QString name = args.takeFirst();
    auto it = cli::commands().find(name);
    if (it == cli::commands().end()) {
        err << "morvika-cli: neznámý příkaz " << name << '\n';
        printUsage(err);
        return 2;
    }
    cli::TerminalMessenger messenger;
    cli::Context ctx{db, args, messenger, out, err};
    try {
        int rc = it->second.run(ctx);
        out.flush();
        return rc;
    } catch (const AppError &e) {
        out.flush();
        if (e.kind() == FaultKind::Usage) {
            err << "morvika-cli: " << e.userText() << '\n';
            printUsage(err);
        } else {
            err << e.userText() << '\n';
        }
        return exitStatus(e.kind());
    } catch (const std::exception &e) {
        out.flush();
        err << "morvika-cli: " << e.what() << '\n';
        return 1;
    }
}
