// The main window driven as a user would: settings, pairing, downloading
// from the device simulator over a real pseudo-terminal.
#include "app/download_progress_dialog.h"
#include "app/main_window.h"
#include "app/port_settings_dialog.h"
#include "devsim_process.h"
#include "store/track_store.h"
#include "test_support.h"
#include "window_fixtures.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using Simulator = testsupport::DevsimProcess;
using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

void writeIni(const TempDir &dir, const QString &device)
{
    writeFile(dir.file("setting.ini"),
              QStringLiteral("[PORT]\nCOM=0\nSPEED=16\nDATABITS=4\nPARITY=2\nSBIT=0\nDEVICE=%1\n")
                  .arg(device)
                  .toUtf8());
}

} // namespace

TEST(MainWindowDevice, WithoutSettingsFileShowsCom10AndCreatesNoFile)
{
    TempDir dir;
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    EXPECT_EQ(w.statusText(0), "COM: 10");
    EXPECT_EQ(w.serialPort.portNum(), 10);
    EXPECT_EQ(w.serialPort.userBaudrate(), 9600);
    EXPECT_FALSE(QFileInfo::exists(dir.file("setting.ini")));
}

TEST(MainWindowDevice, PairDownloadAndMarkRead)
{
    TempDir dir;
    Simulator sim({"--runs", "3", "--points", "40", "--seed", "7"});
    ASSERT_FALSE(sim.path().isEmpty());
    writeIni(dir, sim.path());
    ScriptedMessenger msg({MsgAnswer::Ok, MsgAnswer::Ok});
    MainWindow w(windowOptions(dir, msg));
    w.show();
    // The port the program opens: the simulator's device.
    EXPECT_EQ(w.statusText(0), sim.path());

    w.pairAction->trigger();
    EXPECT_EQ(w.statusText(1), "Sparováno");
    EXPECT_FALSE(w.pairAction->isEnabled());
    EXPECT_TRUE(w.downloadNewAction->isEnabled());
    EXPECT_TRUE(msg.shown().empty()) << msg.texts().join('|').toStdString();

    w.downloadNewAction->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return msg.shown().size() >= 3; }))
        << msg.texts().join('|').toStdString();
    EXPECT_EQ(msg.shown()[0].text, "Zařízení osahuje 120 nových záznamů. Stáhnout tyto záznamy do počítače?");
    EXPECT_EQ(msg.shown()[1].text,
              "Nova data byla ulozena do pocitace. Oznacit tato data v zarizeni jako stara?");
    EXPECT_EQ(msg.shown()[2].text, "Označení nových záznamu jako načtená proběhlo úspěšně.");
    EXPECT_EQ(w.gridModel().rowCount(), 3);
    EXPECT_EQ(w.store().pointCount(), 120);
    // The first new run is the current row, and the status bar counts them.
    EXPECT_EQ(w.grid()->currentIndex().row(), w.gridModel().rowOfRun(1) - 1);
    EXPECT_EQ(w.statusNote(), QString::fromUtf8("V souboru jsou 3 běhy"));

    // Marked as read: nothing new the second time.
    msg.clear();
    w.downloadNewAction->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !msg.shown().empty(); }));
    EXPECT_EQ(msg.texts(), QStringList{"Zařízení neobsahuje žádná nová data."});
    w.grab().save(QDir::current().filePath("main_window_downloaded.png"));
}

TEST(MainWindowDevice, PortErrorThenNewPairingWorks)
{
    TempDir dir;
    Simulator sim({"--runs", "1", "--points", "5"});
    ASSERT_FALSE(sim.path().isEmpty());
    writeIni(dir, dir.file("no-such-device"));
    ScriptedMessenger msg({MsgAnswer::Ok, MsgAnswer::Cancel});
    MainWindow w(windowOptions(dir, msg));

    w.pairAction->trigger();
    EXPECT_EQ(msg.texts(), QStringList{"Napodařilo se navázat spojeni!"});
    EXPECT_TRUE(w.pairAction->isEnabled());
    EXPECT_FALSE(w.unpairAction->isEnabled());
    EXPECT_EQ(w.statusText(1), "");

    // The user corrects the device in the settings dialog and pairs again.
    PortSettingsDialog *d = w.settingsDialog();
    QTimer::singleShot(0, d, [d, &sim] {
        d->DeviceEdit->setText(sim.path());
        d->okButton->click();
    });
    w.portSettingsAction->trigger();
    msg.clear();
    w.pairAction->trigger();
    EXPECT_TRUE(msg.shown().empty()) << msg.texts().join('|').toStdString();
    EXPECT_EQ(w.statusText(1), "Sparováno");

    w.downloadNewAction->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return msg.shown().size() >= 2; }))
        << msg.texts().join('|').toStdString();
    EXPECT_EQ(w.store().pointCount(), 5);

    // While paired the port refuses new settings: the hook unpairs.
    msg.clear();
    bool stayedOpen = false;
    QTimer::singleShot(0, d, [d, &stayedOpen] {
        d->okButton->click();
        stayedOpen = d->isVisible();
        d->reject(); // closed through its frame
    });
    w.portSettingsAction->trigger();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(msg.texts(), QStringList{"Napodařilo se navázat spojeni!"});
    EXPECT_TRUE(w.pairAction->isEnabled());
    // ...and, the port being closed by the hook, pairing works again.
    msg.clear();
    w.pairAction->trigger();
    EXPECT_TRUE(msg.shown().empty()) << msg.texts().join('|').toStdString();
}

TEST(MainWindowDevice, ProgressShownWhileBlockArrivesAndStornoStoresNothing)
{
    TempDir dir;
    // 1,000 records in chunks of 230 bytes every 50 ms: about five seconds.
    Simulator sim({"--runs", "2", "--points", "500", "--chunk", "230", "--pause", "50"});
    ASSERT_FALSE(sim.path().isEmpty());
    writeIni(dir, sim.path());
    ScriptedMessenger msg({MsgAnswer::Ok});
    MainWindow w(windowOptions(dir, msg));
    w.show();
    w.pairAction->trigger();
    w.downloadNewAction->trigger();
    QProgressDialog *pd = w.progress().dialog();
    ASSERT_TRUE(testsupport::waitUntil([&] { return pd->isVisible() && pd->value() >= 20; }));
    EXPECT_EQ(pd->maximum(), 1000);
    EXPECT_TRUE(pd->labelText().endsWith(QStringLiteral(" z 1000 záznamů"))) << pd->labelText().toStdString();
    pd->grab().save(QDir::current().filePath("download_progress.png"));
    QPushButton *storno = pd->findChild<QPushButton *>();
    ASSERT_TRUE(storno);
    EXPECT_EQ(storno->text(), "Storno");
    storno->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return msg.shown().size() >= 2; }));
    EXPECT_EQ(msg.shown()[1].text, QStringLiteral("Stahování dat bylo zrušeno. Nic nebylo uloženo."));
    EXPECT_EQ(msg.shown()[1].kind, MsgKind::Information);
    EXPECT_EQ(pd->minimumSize(), pd->maximumSize());
    EXPECT_FALSE(pd->isVisible());
    EXPECT_EQ(w.store().pointCount(), 0);
    EXPECT_EQ(w.gridModel().rowCount(), 1);
}

// The device does not answer "P": after the reply time-out the user sees an
// error box, and the link stays paired for another try.
TEST(MainWindowDevice, SilentDeviceGetsTheTimeOutBoxAndStaysPaired)
{
    TempDir dir;
    Simulator sim({"--runs", "1", "--points", "5", "--silent"});
    writeIni(dir, sim.path());
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    EXPECT_EQ(w.device().replyTimeoutMs(), 5000);
    EXPECT_EQ(w.device().eraseTimeoutMs(), 30000);
    w.device().setReplyTimeoutMs(200);
    w.pairAction->trigger();
    w.downloadNewAction->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !msg.shown().empty(); }, 5000));
    EXPECT_EQ(msg.texts(), QStringList{"Zařízení neodpovídá."});
    EXPECT_EQ(msg.shown()[0].kind, MsgKind::Error);
    EXPECT_EQ(w.statusText(1), "Sparováno");
    EXPECT_TRUE(w.downloadNewAction->isEnabled());
    EXPECT_TRUE(w.serialPort.active());
    EXPECT_EQ(w.store().pointCount(), 0);
}

// A reply later than the time-out is handled as usual: the question it
// brings is asked and the download goes on.
TEST(MainWindowDevice, LateReplyAfterTheTimeOutBoxIsHandled)
{
    TempDir dir;
    // Every reply comes in two halves, the second 1.5 s after the first.
    Simulator sim({"--runs", "1", "--points", "5", "--split-replies", "--split-pause", "1500"});
    writeIni(dir, sim.path());
    ScriptedMessenger msg({MsgAnswer::Ok, MsgAnswer::Cancel});
    MainWindow w(windowOptions(dir, msg));
    w.device().setReplyTimeoutMs(300);
    w.pairAction->trigger();
    w.downloadNewAction->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return msg.shown().size() >= 3; }, 10000))
        << msg.texts().join('|').toStdString();
    EXPECT_EQ(msg.texts(),
              (QStringList{"Zařízení neodpovídá.",
                           "Zařízení osahuje 5 nových záznamů. Stáhnout tyto záznamy do počítače?",
                           "Nova data byla ulozena do pocitace. Oznacit tato data v zarizeni jako stara?"}));
    EXPECT_EQ(w.store().pointCount(), 5);
    EXPECT_EQ(w.gridModel().rowCount(), 1);
    EXPECT_EQ(w.statusText(1), "Sparováno");
}

// Results the device should not give to "P" (an unknown one, and known ones
// that answer another command): the window shows the same words as
// morvika-cli writes, with an error box for what the command-line tool
// reports as an error, and the link stays paired.
TEST(MainWindowDevice, UnfittingResultsAreToldAsMorvikaCliTellsThem)
{
    struct Case {
        const char *reply;
        QStringList texts;
        std::vector<MsgKind> kinds;
    };
    const QString unexpected =
        QStringLiteral("Zařízení odpovědělo na příkaz „P“ něčím jiným, než je odpověď na něj.");
    for (const Case &c :
         {Case{"030158",
               {QStringLiteral("Zařízení odpovědělo na příkaz „P“ výsledkem, kterému program nerozumí.")},
               {MsgKind::Error}},
          Case{"03014F",
               {QStringLiteral("Smazání proběhlo úspěšně."), unexpected},
               {MsgKind::Information, MsgKind::Error}},
          Case{"030245",
               {QStringLiteral("Při označení záznamu jako načtená nasatala chyba."), unexpected},
               {MsgKind::Error, MsgKind::Error}}}) {
        TempDir dir;
        Simulator sim({"--runs", "1", "--points", "5", "--reply-hex", c.reply});
        writeIni(dir, sim.path());
        {
            ScriptedMessenger msg;
            MainWindow w(windowOptions(dir, msg));
            w.pairAction->trigger();
            w.downloadNewAction->trigger();
            ASSERT_TRUE(testsupport::waitUntil([&] { return msg.shown().size() >= size_t(c.texts.size()); }))
                << c.reply;
            EXPECT_EQ(msg.texts(), c.texts) << c.reply;
            for (size_t i = 0; i < c.kinds.size(); ++i)
                EXPECT_EQ(msg.shown()[i].kind, c.kinds[i]) << c.reply << " message " << i;
            EXPECT_EQ(w.statusText(1), "Sparováno");
        }
        // The same device through morvika-cli, once the window has let go
        // of the port.
        const testsupport::ProcessResult r =
            testsupport::runProgram(QStringLiteral(MORVIKA_CLI_PATH),
                                    {QStringLiteral("--db"), dir.file("behy.cds"), QStringLiteral("download"),
                                     QStringLiteral("--port"), sim.path()},
                                    dir.path(), {}, 30000);
        EXPECT_EQ(r.exitCode, 1) << c.reply;
        const QString err = QString::fromUtf8(r.err);
        for (qsizetype i = 0; i < c.texts.size(); ++i) {
            const QString prefix =
                c.kinds[size_t(i)] == MsgKind::Error ? QStringLiteral("Chyba: ") : QString();
            EXPECT_TRUE(err.contains(prefix + c.texts[i])) << c.reply << ": " << err.toStdString();
        }
    }
}
