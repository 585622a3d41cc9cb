// morvika-cli download / erase: the conversation of the window's menu
// "Přenos", through the same DeviceProtocol, on the configured port or the one
// given with --port. Questions are asked on the terminal unless switches
// answer them; the result is the exit status.
#include "base/app_error.h"
#include "cli/cli.h"
#include "device/block_import.h"
#include "device/device_protocol.h"
#include "device/port_settings.h"
#include "device/tvacomm.h"
#include "store/track_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <optional>
#include <unistd.h>

namespace
{

const char *const kPairingFailed = "Napodařilo se navázat spojeni!";
const char *const kAskMark = "Nova data byla ulozena do pocitace. Oznacit tato data v zarizeni jako stara?";
const char *const kEraseWarning = "Pozor! Veškeré záznamy uložené v zařízení budou smazány. Pokračovat?";
const char *const kAskDownloadPrefix = "Zařízení osahuje ";

// How long a reply may take after a command. The tests shorten it and the
// stall time of a block through the environment; users have no reason to.
int millisFromEnv(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}
constexpr int kReplyTimeoutMs = 5000;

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
                throw cli::UsageError{QStringLiteral("přepínač --port potřebuje cestu k zařízení portu")};
            o.port = args[++i];
        } else if (a.startsWith(QLatin1String("--port="))) {
            o.port = a.mid(7);
            if (o.port.isEmpty())
                throw cli::UsageError{QStringLiteral("přepínač --port potřebuje cestu k zařízení portu")};
        } else if (download && (a == QLatin1String("--mark-read") || a == QLatin1String("--no-mark-read"))) {
            const bool mark = a == QLatin1String("--mark-read");
            if (o.markRead && *o.markRead != mark)
                throw cli::UsageError{QStringLiteral("přepínače --mark-read a --no-mark-read se vylučují")};
            o.markRead = mark;
        } else {
            throw cli::UsageError{QStringLiteral("neznámý argument %1").arg(a)};
        }
    }
    return o;
}

// Answers the questions that the switches answered in advance. The download
// question names the number of records, so it cannot be listed by its text
// beforehand: it is recognised when asked.
class SwitchAnswers : public Messenger
{
  public:
    SwitchAnswers(Messenger &inner, const Options &o) : m_inner(inner), m_options(o) {}
    MsgAnswer show(MsgKind kind, const QString &text, MsgButtons buttons) override
    {
        if (auto *terminal = dynamic_cast<cli::TerminalMessenger *>(&m_inner);
            terminal && buttons == MsgButtons::OkCancel) {
            if (m_options.yes && text.startsWith(QString::fromUtf8(kAskDownloadPrefix)))
                terminal->presetAnswers[text] = MsgAnswer::Ok;
        }
        return m_inner.show(kind, text, buttons);
    }

  private:
    Messenger &m_inner;
    const Options &m_options;
};

void presetAnswers(Messenger &m, const Options &o)
{
    auto *terminal = dynamic_cast<cli::TerminalMessenger *>(&m);
    if (!terminal)
        return;
    if (o.yes)
        terminal->presetAnswers[QString::fromUtf8(kEraseWarning)] = MsgAnswer::Ok;
    if (o.markRead)
        terminal->presetAnswers[QString::fromUtf8(kAskMark)] =
            *o.markRead ? MsgAnswer::Ok : MsgAnswer::Cancel;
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
        m_err << "\rStahování: [" << QString(filled, QLatin1Char('#'))
              << QString(kWidth - filled, QLatin1Char('-')) << "] " << received << " z " << announced
              << " záznamů" << Qt::flush;
    }

    QTextStream &m_err;
    int m_shownPermille = -1;
};

// One conversation with the device: the port, the protocol bound to it, the
// stall timer and the reply timer, run in an event loop until an outcome.
class Session
{
  public:
    Session(cli::Context &ctx, const Options &options, TrackStore *store)
        : m_ctx(ctx), m_messenger(ctx.messenger, options),
          m_protocol(
              m_comm.VaBuffer1, m_messenger, [this](const QByteArray &c) { m_comm.writeText(c); },
              [this](const QByteArray &block) { return importBlock(block); }),
          m_stall(m_protocol), m_store(store), m_bar(ctx.err)
    {
        m_protocol.setStallTimeoutMs(millisFromEnv("MORVIKA_STALL_MS", DeviceProtocol::kDefaultStallMs));
        m_replyTimeoutMs = millisFromEnv("MORVIKA_REPLY_MS", kReplyTimeoutMs);
        if (isatty(STDERR_FILENO))
            m_protocol.setProgress(&m_bar);
        m_comm.OnRxBuf = [this] { m_protocol.VaComm1RxBuf(); };
        m_comm.OnException = [this](std::exception_ptr e) { fail(e); };
        m_stall.onException = [this](std::exception_ptr e) { fail(e); };
        m_protocol.onEvent = [this](DeviceEvent e) { onEvent(e); };
        m_replyTimer.setSingleShot(true);
        QObject::connect(&m_replyTimer, &QTimer::timeout, &m_replyTimer, [this] { replyTimedOut(); });
    }

    // Opens the port; false (after the pairing message) when it cannot be.
    bool open(const QString &portOverride)
    {
        try {
            // The line settings of setting.ini beside the program, as the
            // window uses them; --port only names another device.
            PortSettings settings = readPortSettings(settingsIniPath());
            if (!portOverride.isEmpty())
                settings.devicePath = portOverride;
            applyPortSettings(m_comm, settings);
            m_comm.open();
        } catch (const EVaCommError &e) {
            m_ctx.messenger.error(QString::fromUtf8(kPairingFailed));
            m_ctx.err << e.userText() << Qt::endl;
            return false;
        }
        return true;
    }

    int download(bool all)
    {
        return run(all ? "E" : "P",
                   [this, all] { all ? m_protocol.downloadAll() : m_protocol.downloadNew(); });
    }

    int erase()
    {
        m_lastCommand = QStringLiteral("C");
        try {
            if (!m_protocol.eraseAll()) {
                m_ctx.err << "Mazání bylo zrušeno, v zařízení se nic nezměnilo." << Qt::endl;
                return 1;
            }
        } catch (const EVaCommError &e) {
            return portFailed(e);
        }
        m_replyTimer.start(m_replyTimeoutMs);
        return loop();
    }

  private:
    template <typename Send> int run(const char *command, Send send)
    {
        m_lastCommand = QString::fromLatin1(command);
        try {
            send();
        } catch (const EVaCommError &e) {
            return portFailed(e);
        }
        m_replyTimer.start(m_replyTimeoutMs);
        return loop();
    }

    int loop()
    {
        if (!m_done)
            m_loop.exec();
        m_replyTimer.stop();
        m_comm.OnRxBuf = nullptr;
        m_comm.OnException = nullptr;
        m_comm.close();
        if (m_failure) {
            try {
                std::rethrow_exception(m_failure);
            } catch (const EVaCommError &e) {
                return portFailed(e);
            }
        }
        return m_exit;
    }

    int portFailed(const EVaCommError &e)
    {
        m_ctx.messenger.error(QString::fromUtf8(kPairingFailed));
        m_ctx.err << e.userText() << Qt::endl;
        return 1;
    }

    void finish(int exitCode)
    {
        if (m_done)
            return;
        m_done = true;
        m_exit = exitCode;
        m_replyTimer.stop();
        m_loop.exit(exitCode);
    }

    void fail(std::exception_ptr e)
    {
        if (!m_failure)
            m_failure = e;
        finish(1);
    }

    bool importBlock(const QByteArray &block)
    {
        const BlockImportResult r = importDownloadedRecords(*m_store, block, m_messenger);
        if (r.stored)
            m_ctx.out << cli::storedPoints(r.storedCount) << " ze zařízení.\n" << Qt::flush;
        return r.stored;
    }

    // Each reply settles the command it answers; the events that come from
    // the device say which reply it was.
    void onEvent(DeviceEvent e)
    {
        if (m_done)
            return; // e.g. a reply behind the one that ended the command
        switch (e) {
        case DeviceEvent::NoNewData:
            finish(0);
            return;
        case DeviceEvent::DownloadDeclined:
            m_ctx.err << "Stahování bylo zrušeno, nic se neuložilo." << Qt::endl;
            finish(1);
            return;
        case DeviceEvent::BlockRequested:
            m_replyTimer.stop(); // from now on the stall timer watches the block
            m_lastCommand = m_lastCommand == QLatin1String("E") ? QStringLiteral("A") : QStringLiteral("D");
            return;
        case DeviceEvent::BlockStored:
            return; // the question about marking follows at once
        case DeviceEvent::StoreFailed:
        case DeviceEvent::DownloadStalled:
        case DeviceEvent::DownloadCancelled:
            finish(1);
            return;
        case DeviceEvent::MarkDeclined:
            // The data are stored, which is what the command is for; they
            // stay new in the device, as the user chose.
            finish(0);
            return;
        case DeviceEvent::MarkRequested:
            m_lastCommand = QStringLiteral("O");
            m_replyTimer.start(m_replyTimeoutMs);
            return;
        case DeviceEvent::MarkSucceeded:
        case DeviceEvent::MarkFailed:
        case DeviceEvent::EraseSucceeded:
        case DeviceEvent::EraseFailed:
        case DeviceEvent::UnknownResult:
            settleResult(e);
            return;
        }
    }

    void settleResult(DeviceEvent e)
    {
        const bool mark = m_lastCommand == QLatin1String("O");
        const bool erase = m_lastCommand == QLatin1String("C");
        if ((mark && e == DeviceEvent::MarkSucceeded) || (erase && e == DeviceEvent::EraseSucceeded)) {
            finish(0);
            return;
        }
        if ((mark && e == DeviceEvent::MarkFailed) || (erase && e == DeviceEvent::EraseFailed)) {
            finish(1); // the device's own message has been shown
            return;
        }
        if (e == DeviceEvent::UnknownResult)
            m_ctx.err << "Zařízení odpovědělo na příkaz „" << m_lastCommand
                      << "“ výsledkem, kterému program nerozumí." << Qt::endl;
        else
            m_ctx.err << "Zařízení odpovědělo na příkaz „" << m_lastCommand
                      << "“ něčím jiným, než je odpověď na něj." << Qt::endl;
        finish(1);
    }

    void replyTimedOut()
    {
        if (m_done || m_protocol.downloadInProgress())
            return;
        m_ctx.err << "Zařízení neodpovídá: na příkaz „" << m_lastCommand << "“ nepřišla do "
                  << QString::number(m_replyTimeoutMs / 1000.0) << " s odpověď. "
                  << "Je zařízení připojené, zapnuté a je zvolený správný port?" << Qt::endl;
        finish(1);
    }

    cli::Context &m_ctx;
    SwitchAnswers m_messenger;
    TVaComm m_comm;
    DeviceProtocol m_protocol;
    StallWatch m_stall;
    TrackStore *m_store;
    ProgressBar m_bar;
    QTimer m_replyTimer;
    QEventLoop m_loop;
    int m_replyTimeoutMs = kReplyTimeoutMs;
    QString m_lastCommand;
    bool m_done = false;
    int m_exit = 1;
    std::exception_ptr m_failure;
};

int download(cli::Context &ctx)
{
    const Options o = parseOptions(ctx.args, true);
    presetAnswers(ctx.messenger, o);
    // The file first: one that cannot be used is refused before the device
    // is asked anything.
    TrackStore store(ctx.dbPath);
    Session s(ctx, o, &store);
    if (!s.open(o.port))
        return 1;
    return s.download(o.all);
}

int erase(cli::Context &ctx)
{
    const Options o = parseOptions(ctx.args, false);
    presetAnswers(ctx.messenger, o);
    Session s(ctx, o, nullptr);
    if (!s.open(o.port))
        return 1;
    return s.erase();
}

// The usage lines, as the dispatcher lists them after the command names.
const char *const kDownloadUsage =
    "download [--all] [--port CESTA] [--yes] [--mark-read | --no-mark-read]\n"
    "                  stáhne ze zařízení nové záznamy (--all všechny) a uloží je; port je\n"
    "                  ze setting.ini vedle programu, nebo --port (např. /dev/ttyUSB0);\n"
    "                  --yes stahování potvrdí, --mark-read / --no-mark-read odpoví na\n"
    "                  otázku, zda záznamy v zařízení označit jako staré; jinak se ptá.\n"
    "                  Vrací 0, když se vše požadované podařilo (i když nic nového není\n"
    "                  nebo se záznamy neoznačují), 1 při chybě nebo při odpovědi Storno\n"
    "                  na otázku, zda stahovat";
const char *const kEraseUsage =
    "erase [--port CESTA] [--yes]\n"
    "                  smaže všechny záznamy v zařízení (--yes bez otázky); vrací 0 po\n"
    "                  potvrzení zařízení, 1 při chybě nebo při odpovědi Storno";

const cli::Register registerDownload(QStringLiteral("download"), QString::fromUtf8(kDownloadUsage), download);
const cli::Register registerErase(QStringLiteral("erase"), QString::fromUtf8(kEraseUsage), erase);

} // namespace
