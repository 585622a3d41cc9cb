#include "base/app_error.h"
#include "base/version.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "cli/standard_output.h"
#include "store/track_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>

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
    static const char *const prefix[] = {clitext::kErrorLead, clitext::kWarningLead, "", ""};
    if (buttons == MsgButtons::Ok) {
        err << prefix[int(kind)] << text << Qt::endl;
        return MsgAnswer::Ok;
    }
    err << text << clitext::kAnswerPrompt << Qt::flush;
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

qint32 runNumber(const QString &arg)
{
    bool ok = false;
    const qint64 n = arg.toLongLong(&ok);
    if (ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
        return qint32(n);
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (digits.match(arg).hasMatch())
        throw UsageError{
            QString::fromUtf8(clitext::kRunOutOfRange).arg(arg).arg(std::numeric_limits<qint32>::max())};
    throw UsageError{QString::fromUtf8(clitext::kRunNotWhole).arg(arg)};
}

QDate isoDate(const QString &option, const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!form.match(text).hasMatch() || !d.isValid())
        throw UsageError{QString::fromUtf8(clitext::kBadDate).arg(option, text)};
    return d;
}

std::optional<Sport> sportOption(const QStringList &args, qsizetype &i)
{
    QString value;
    if (args[i].startsWith(QLatin1String("--sport=")))
        value = args[i].mid(8);
    else if (i + 1 < args.size())
        value = args[++i];
    if (value == QLatin1String("all"))
        return std::nullopt;
    if (const std::optional<Sport> s = sportFromKey(value))
        return s;
    throw UsageError{QString::fromUtf8(clitext::kSportChoice).arg(value)};
}

} // namespace cli

// The command's name, past the options before it, is one that draws.
static bool commandDraws(const QByteArrayList &args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--db") {
            ++i;
            continue;
        }
        if (args[i].startsWith("--"))
            continue;
        return args[i] == "chart";
    }
    return false;
}

// A standard descriptor the caller closed (morvika-cli runs >&-) would be the
// next file opened, and the output meant for it would go into that file.
// Each one missing is held by /dev/null opened for reading only: a write to
// it fails with the system's reason, which the command then tells.
static void holdClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

static void printUsage(QTextStream &err)
{
    err << cliusage::kProgram;
    for (const auto &[name, info] : cli::commands())
        err << "  " << info.usage << '\n';
    err.flush();
}

int main(int argc, char **argv)
{
    holdClosedStandardDescriptors();
    // The arguments as the system gave them, before anything can change
    // argv: a file name is a string of bytes, and one that is not valid in
    // the locale's encoding must still reach the system unchanged.
    QByteArrayList rawArgs;
    for (int i = 1; i < argc; ++i)
        rawArgs << QByteArray(argv[i]);
    // Only a command that draws needs fonts and a painter: it gets a GUI
    // application on the offscreen platform, so it runs without a display.
    std::unique_ptr<QCoreApplication> app;
    if (commandDraws(rawArgs)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Standard error carries the program's own words only: the
        // platform's note about a missing XDG_RUNTIME_DIR (root, a cron job)
        // is not for the user.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
            if (type == QtFatalMsg ||
                (type == QtCriticalMsg && !msg.startsWith(QLatin1String("QStandardPaths:"))))
                std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
        });
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The device outlives the stream, whose destructor would write to it.
    cli::StandardOutput stdoutDevice;
    QTextStream out(&stdoutDevice), err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    // Every way out passes here: whatever the command did, its output must
    // have arrived whole, or the status says it did not.
    const auto done = [&](int status) {
        out.flush();
        if (const int error = stdoutDevice.finish()) {
            err << QString::fromUtf8(clitext::kStdoutFailed).arg(qt_error_string(error)) << '\n';
            err.flush();
            return status == 0 ? 1 : status;
        }
        return status;
    };

    QStringList args;
    for (const QByteArray &a : rawArgs)
        args << QFile::decodeName(a);
    QString db = QDir::current().filePath(QStringLiteral("behy.cds"));
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        rawArgs.removeFirst();
        if (opt == QLatin1String("--db")) {
            if (args.isEmpty()) {
                err << "morvika-cli: " << clitext::kDbNeedsFile << '\n';
                printUsage(err);
                return done(2);
            }
            db = args.takeFirst();
            rawArgs.removeFirst();
        } else if (opt.startsWith(QLatin1String("--db="))) {
            db = opt.mid(5);
        } else if (opt == QLatin1String("--help")) {
            printUsage(out);
            return done(0);
        } else if (opt == QLatin1String("--version")) {
            out << "morvika-cli " << morvikaVersion() << '\n';
            return done(0);
        } else {
            err << "morvika-cli: " << QString::fromUtf8(clitext::kUnknownOption).arg(opt) << '\n';
            printUsage(err);
            return done(2);
        }
    }
    if (args.isEmpty()) {
        printUsage(err);
        return done(2);
    }
    const QString name = args.takeFirst();
    rawArgs.removeFirst();
    auto it = cli::commands().find(name);
    if (it == cli::commands().end()) {
        err << "morvika-cli: " << QString::fromUtf8(clitext::kUnknownCommand).arg(name) << '\n';
        printUsage(err);
        return done(2);
    }
    cli::TerminalMessenger messenger;
    cli::Context ctx{db, args, messenger, out, err, rawArgs};
    try {
        // An empty name names no file: wrong usage, refused before any
        // command can talk to the device or report a success.
        TrackStore::absolutePath(db);
        int rc = it->second.run(ctx);
        out.flush();
        return done(rc);
    } catch (const AppError &e) {
        out.flush();
        if (e.kind() == FaultKind::Usage) {
            err << "morvika-cli: " << e.userText() << '\n';
            printUsage(err);
        } else {
            err << e.userText() << '\n';
        }
        return done(cli::exitStatus(e.kind()));
    } catch (const std::exception &e) {
        out.flush();
        err << "morvika-cli: " << e.what() << '\n';
        return done(1);
    }
}
