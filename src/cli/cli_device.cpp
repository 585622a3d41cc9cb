// morvika-cli download / erase: the conversation of the window's menu
// "Přenos", through the same DeviceSession, on the configured port or the one
// given with --port. Questions are asked on the terminal unless switches
// answer them; the result is the exit status.
#include "base/app_error.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "device/block_import.h"
#include "device/device_protocol.h"
#include "device/device_session.h"
#include "device/device_texts.h"
#include "device/port_settings.h"
#include "formats/file_import.h"
#include "workspace/workspace.h"

#include <QEventLoop>
#include <optional>
#include <unistd.h>

namespace
{

// The tests shorten the waits through the environment; users have no reason
// to.
int millisFromEnv(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

struct Options {
    bool all = false;
    QString port;
    bool yes = false;
    std::optional<bool> markRead;
};

Options parseOptions(const QStringList &args, bool download)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (download && a == QLatin1String("--all")) {
            o.all = true;
        } else if (a == QLatin1String("--yes")) {
            o.yes = true;
        } else if (a == QLatin1String("--port")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                throw cli::UsageError{QString::fromUtf8(clitext::kPortNeedsPath)};
            o.port = args[++i];
        } else if (a.startsWith(QLatin1String("--port="))) {
            o.port = a.mid(7);
            if (o.port.isEmpty())
                throw cli::UsageError{QString::fromUtf8(clitext::kPortNeedsPath)};
        } else if (download && (a == QLatin1String("--mark-read") || a == QLatin1String("--no-mark-read"))) {
            const bool mark = a == QLatin1String("--mark-read");
            if (o.markRead && *o.markRead != mark)
                throw cli::UsageError{QString::fromUtf8(clitext::kMarkReadExclusive)};
            o.markRead = mark;
        } else {
            throw cli::UsageError{QString::fromUtf8(clitext::kUnknownArgument).arg(a)};
        }
    }
    return o;
}

// A one-line bar on standard error, redrawn in place; only on a terminal.
class ProgressBar : public DownloadProgress
{
  public:
    explicit ProgressBar(QTextStream &err) : m_err(err) {}
    void downloadStarted(qint64 announced) override
    {
        m_shownPermille = -1;
        draw(0, announced);
    }
    void downloadProgress(qint64 received, qint64 announced) override { draw(received, announced); }
    void downloadFinished() override
    {
        if (m_shownPermille >= 0)
            m_err << '\n' << Qt::flush;
        m_shownPermille = -1;
    }

  private:
    void draw(qint64 received, qint64 announced)
    {
        const int permille = announced > 0 ? int(received * 1000 / announced) : 1000;
        if (permille == m_shownPermille && received != announced)
            return;
        m_shownPermille = permille;
        constexpr int kWidth = 30;
        const int filled = permille * kWidth / 1000;
        const QString bar = QString(filled, QLatin1Char('#')) + QString(kWidth - filled, QLatin1Char('-'));
        m_err << '\r'
              << QString::fromUtf8(clitext::kDownloadBar)
                     .arg(bar, QString::number(received), QString::number(announced))
              << Qt::flush;
    }

    QTextStream &m_err;
    int m_shownPermille = -1;
};

// One command to the device through a DeviceSession, run in an event loop
// until its outcome, which becomes the exit status.
class Conversation
{
  public:
    Conversation(cli::Context &ctx, const Options &options, Workspace *workspace)
        : m_ctx(ctx), m_options(options), m_bar(ctx.err)
    {
        if (workspace)
            workspace->attachDevice(m_session);
        m_session.setStallTimeoutMs(millisFromEnv("MORVIKA_STALL_MS", DeviceProtocol::kDefaultStallMs));
        m_session.setReplyTimeoutMs(millisFromEnv("MORVIKA_REPLY_MS", DeviceSession::kReplyTimeoutMs));
        m_session.setEraseTimeoutMs(millisFromEnv("MORVIKA_ERASE_MS", DeviceSession::kEraseTimeoutMs));
        if (isatty(STDERR_FILENO))
            m_session.setProgress(&m_bar);
        m_session.onQuestion = [this](DeviceQuestion q, qint64 records) { return answer(q, records); };
        m_session.onImported = [this](const BlockImportResult &r) {
            if (!r.skipped.empty())
                m_ctx.messenger.warning(skippedRecordsWarning(r.skipped, r.recordCount));
            if (r.stored) {
                QString stored = formats::storedPointsText(r.storedCount);
                stored[0] = stored[0].toUpper();
                m_ctx.out << stored << ' ' << QString::fromUtf8(clitext::kFromDevice) << ".\n" << Qt::flush;
            }
        };
        m_session.onOutcome = [this](const DeviceOutcome &o) { settle(o); };
        m_session.onException = [this](std::exception_ptr e) {
            if (!m_failure)
                m_failure = e;
            finish(1);
        };
    }

    // Opens the port; false (after the pairing message) when it cannot be.
    bool open()
    {
        try {
            // The line settings of the window's setting.ini (beside the
            // program, or the user's own); --port only names another device.
            PortSettings settings = readPortSettings(settingsIniPath());
            if (!m_options.port.isEmpty())
                settings.devicePath = m_options.port;
            applyPortSettings(m_session.port(), settings);
            m_session.open();
        } catch (const SerialPortError &e) {
            portFailed(e.userText());
            return false;
        }
        return true;
    }

    int download()
    {
        try {
            m_options.all ? m_session.downloadAll() : m_session.downloadNew();
        } catch (const SerialPortError &e) {
            return portFailed(e.userText());
        }
        return loop();
    }

    int erase()
    {
        try {
            if (!m_session.erase())
                return m_exit;
        } catch (const SerialPortError &e) {
            return portFailed(e.userText());
        }
        return loop();
    }

  private:
    // Switches answer their questions in advance; the rest are asked on the
    // terminal. An answered question is still shown, so that the output
    // tells what was agreed to.
    bool answer(DeviceQuestion q, qint64 records)
    {
        std::optional<bool> preset;
        if (q == DeviceQuestion::MarkRead)
            preset = m_options.markRead;
        else if (m_options.yes)
            preset = true;
        if (!preset)
            return askThrough(m_ctx.messenger, q, records);
        m_ctx.err << deviceQuestionText(q, records)
                  << (*preset ? clitext::kAnsweredOk : clitext::kAnsweredCancel) << Qt::endl;
        return *preset;
    }

    int loop()
    {
        if (!m_done)
            m_loop.exec();
        m_session.onOutcome = nullptr;
        m_session.close();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_exit;
    }

    int portFailed(const QString &text)
    {
        m_ctx.messenger.error(QString::fromUtf8(devicetext::kPairingFailed));
        m_ctx.err << text << Qt::endl;
        return cli::exitStatus(FaultKind::Io);
    }

    void finish(int exitCode)
    {
        if (m_done)
            return;
        m_done = true;
        m_exit = exitCode;
        m_loop.exit(exitCode);
    }

    // The first outcome settles the command; a reply behind it changes
    // nothing. It is told in the words the window shows.
    void settle(const DeviceOutcome &o)
    {
        if (m_done) {
            // What the device said behind a settled command is still shown,
            // as it was when the device said it; the status stays.
            if (o.event) {
                if (std::optional<DeviceMessage> m = deviceEventMessage(*o.event))
                    m_ctx.messenger.show(m->kind, m->text, MsgButtons::Ok);
            }
            return;
        }
        for (const DeviceMessage &m : deviceOutcomeMessages(o))
            m_ctx.messenger.show(m.kind, m.text, MsgButtons::Ok);
        // What the port layer said, for the one who has to fix the port.
        if (o.kind == DeviceOutcomeKind::PortFailed)
            m_ctx.err << o.portText << Qt::endl;
        const std::optional<FaultKind> fault = outcomeFault(o);
        finish(fault ? cli::exitStatus(*fault) : 0);
    }

    cli::Context &m_ctx;
    const Options &m_options;
    DeviceSession m_session;
    ProgressBar m_bar;
    QEventLoop m_loop;
    bool m_done = false;
    int m_exit = 1;
    std::exception_ptr m_failure;
};

int download(cli::Context &ctx)
{
    const Options o = parseOptions(ctx.args, true);
    // The file first: one that cannot be used is refused before the device
    // is asked anything. A download that stored nothing into a file it
    // created leaves none.
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    workspace.checkBeforeWriting();
    Conversation c(ctx, o, &workspace);
    return c.open() ? c.download() : 1;
}

int erase(cli::Context &ctx)
{
    const Options o = parseOptions(ctx.args, false);
    Conversation c(ctx, o, nullptr);
    if (!c.open())
        return 1;
    return c.erase();
}

const cli::Register registerDownload(QStringLiteral("download"), QString::fromUtf8(cliusage::kDownload),
                                     download);
const cli::Register registerErase(QStringLiteral("erase"), QString::fromUtf8(cliusage::kErase), erase);

} // namespace
