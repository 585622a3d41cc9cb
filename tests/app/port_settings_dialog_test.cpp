// The settings dialog on the offscreen platform, with a settings file of its
// own and a recording apply callback in place of the main window.
#include "app/port_settings_dialog.h"
#include "app/window_font.h"

#include "base/app_error.h"
#include "base/messenger.h"
#include "test_support.h"
#include "window_fixtures.h"

#include "base/ini_file.h"
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

// Drives a real settings dialog through its public widgets and checks three outlets: the bytes of
// the settings file, the settings handed to the apply callback, and the messages or exceptions
// raised. Tests use a Fixture, usually prepare the file with fiveKeys, show the dialog, change
// lists or click buttons, then compare. Showing loads the file into the lists, so a file has to be
// written before show(). OK saves first and applies second, and the failure tests rely on that
// order to tell how far a click got.
const QByteArray kEol = IniFile::kNativeLineEnd;

// Member order matters: ini is built from dir, and form comes last, so it is destroyed first,
// while the members its callbacks reach through this still exist. The callback records the
// settings before it runs applyHook, so a hook that throws still leaves its entry in applied.
struct Fixture {
    TempDir dir;
    QString ini = dir.file(QStringLiteral("setting.ini"));
    ScriptedMessenger messenger;
    std::vector<PortSettings> applied;
    std::vector<std::exception_ptr> exceptions;
    std::function<void(const PortSettings &)> applyHook; // runs inside apply when set
    PortSettingsDialog form{nullptr, messenger, [this](const PortSettings &s) {
                                applied.push_back(s);
                                if (applyHook)
                                    applyHook(s);
                            }};

    Fixture()
    {
        form.setSettingsPath(ini);
        // Exceptions are kept as exception_ptr, so a test can rethrow one and check its exact
        // type.
        form.setExceptionHandler([this](std::exception_ptr e) { exceptions.push_back(e); });
    }
    // Texts come in the order port, speed, data bits, parity, stop bits, the same order as
    // shownIndexes() and the arguments of fiveKeys(), so the three can be compared side by side.
    QStringList shownTexts() const
    {
        return {form.portBox->currentText(), form.speedBox->currentText(), form.dataBitsBox->currentText(),
                form.parityBox->currentText(), form.stopBitsBox->currentText()};
    }
    // A list without a selected item gives -1 here and an empty string in shownTexts().
    std::vector<int> shownIndexes() const
    {
        return {form.portBox->currentIndex(), form.speedBox->currentIndex(), form.dataBitsBox->currentIndex(),
                form.parityBox->currentIndex(), form.stopBitsBox->currentIndex()};
    }
};

// The numbers are list indexes, not the values shown: fiveKeys(2, 16, 3, 0, 1) stands for COM3,
// 115200, 7 data bits, "Sudá" and 1,5 stop bits. The text ends with a line end and has no DEVICE
// key, so a test can append one and still be inside [PORT].
QByteArray fiveKeys(int com, int speed, int dataBits, int parity, int stopBits)
{
    return "[PORT]" + kEol + "COM=" + QByteArray::number(com) + kEol + "SPEED=" + QByteArray::number(speed) +
           kEol + "DATABITS=" + QByteArray::number(dataBits) + kEol + "PARITY=" + QByteArray::number(parity) +
           kEol + "SBIT=" + QByteArray::number(stopBits) + kEol;
}

QStringList itemsOf(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST(PortSettingsDialog, LayoutListsAndTabOrder)
{
    Fixture f;
    PortSettingsDialog &d = f.form;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Nastavení komunikace"));
    EXPECT_EQ(d.size(), QSize(330, 243));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    // Tahoma where the system has it, else the platform's font, at 11 pixels.
    EXPECT_EQ(d.font(), windowFont(QStringLiteral("Tahoma")));
    EXPECT_EQ(d.font().pixelSize(), 11);

    // Runs parallel to names below; a list added to one needs its name at the same place in the
    // other.
    const QComboBox *lists[] = {d.portBox, d.speedBox, d.dataBitsBox, d.parityBox, d.stopBitsBox};
    const char *names[] = {"portBox", "speedBox", "dataBitsBox", "parityBox", "stopBitsBox"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lists[i]->objectName(), QString::fromLatin1(names[i]));
    EXPECT_EQ(itemsOf(d.portBox), comListItems());
    // The index is one less than the port number, so index 255 is COM256.
    EXPECT_EQ(d.portBox->itemText(255), QStringLiteral("COM256"));
    EXPECT_EQ(itemsOf(d.speedBox), speedListItems());
    EXPECT_EQ(itemsOf(d.dataBitsBox), dataBitsListItems());
    EXPECT_EQ(itemsOf(d.parityBox), parityListItems());
    EXPECT_EQ(itemsOf(d.stopBitsBox), stopBitsListItems());
    EXPECT_EQ(d.DeviceEdit->objectName(), QStringLiteral("DeviceEdit"));
    EXPECT_EQ(d.okButton->text(), QStringLiteral("OK"));
    EXPECT_EQ(d.defaultsButton->text(), QStringLiteral("Obnovit výchozí"));
    EXPECT_EQ(d.cancelButton->text(), QStringLiteral("Storno"));

    QStringList labels;
    d.show();
    for (const char *name :
         {"portLabel", "speedLabel", "dataBitsLabel", "parityLabel", "stopBitsLabel", "deviceLabel"}) {
        auto *label = d.findChild<QLabel *>(QString::fromLatin1(name));
        // Stops the test here, because the next lines dereference the label.
        ASSERT_NE(label, nullptr) << name;
        labels << label->text();
        // Whole in the window's font, whichever the system gave it.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
    }
    for (const QPushButton *b : {d.okButton, d.cancelButton, d.defaultsButton}) {
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
        // geometry() is in the parent's coordinates, so comparing it with the dialog's rect needs
        // the buttons to be direct children of the dialog.
        EXPECT_TRUE(d.rect().contains(b->geometry())) << b->text().toStdString();
    }
    saveGrab(d, QStringLiteral("port_settings_dialog.png"));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Číslo portu COM:"), QStringLiteral("Bity za sekundu:"),
                                   QStringLiteral("Datové bity:"), QStringLiteral("Parita:"),
                                   QStringLiteral("Stop-bit:"), QStringLiteral("Zařízení:")}));

    // Tab goes down the lists, then the device field and the buttons as
    // they stand: "Obnovit výchozí", OK, "Storno".
    const QWidget *expected[] = {d.portBox,    d.speedBox,       d.dataBitsBox, d.parityBox,   d.stopBitsBox,
                                 d.DeviceEdit, d.defaultsButton, d.okButton,    d.cancelButton};
    // The focus chain is a ring that may also hold widgets a user never tabs to, so those outside
    // expected are skipped. The walk ends back at portBox or after nine hits; the test comes after
    // the step because the walk starts at portBox itself.
    std::vector<const QWidget *> order;
    QWidget *w = d.portBox;
    do {
        if (std::find(std::begin(expected), std::end(expected), w) != std::end(expected))
            order.push_back(w);
        w = w->nextInFocusChain();
    } while (w != d.portBox && order.size() < 9);
    EXPECT_EQ(order, std::vector<const QWidget *>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(d.findChildren<QPushButton *>().size(), 3);
}

TEST(PortSettingsDialog, ShowingReadsTheFile)
{
    struct Case {
        const char *why;
        QByteArray file; // null: no file
        std::vector<int> indexes;
        QStringList texts;
        QString device;
    };
    // The third case sits just past the lists: COM=256 follows the last index 255, and SPEED=18
    // follows 17, which a later test selects. Such integers leave the list empty, while text that
    // is no integer falls back to the default: " 7x" gives stop-bit index 0, not 7. PARITY and
    // DATABITS are absent from the last case and get their defaults too.
    const Case cases[] = {
        {"no file: defaults",
         QByteArray(),
         {9, 11, 4, 2, 0},
         {"COM10", "9600", "8", QStringLiteral("Žádná"), "1"},
         ""},
        {"values from the file",
         "[PORT]\nCOM=2\nSPEED=16\nDATABITS=3\nPARITY=0\nSBIT=1\nDEVICE=/dev/pts/4\n",
         {2, 16, 3, 0, 1},
         {"COM3", "115200", "7", QStringLiteral("Sudá"), "1,5"},
         "/dev/pts/4"},
        {"outside a list: no item",
         "[PORT]\nCOM=256\nSPEED=18\nDATABITS=-1\nPARITY=5\nSBIT=7\n",
         {-1, -1, -1, -1, -1},
         {"", "", "", "", ""},
         ""},
        {"not integers: defaults",
         "[PORT]\nCOM=abc\nSPEED=\nSBIT= 7x\n",
         {9, 11, 4, 2, 0},
         {"COM10", "9600", "8", QStringLiteral("Žádná"), "1"},
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // A new fixture for each case gives a new folder and dialog, so no file or choice carries
        // over.
        Fixture f;
        if (!c.file.isNull())
            writeFile(f.ini, c.file);
        f.form.show();
        EXPECT_EQ(f.shownIndexes(), c.indexes);
        EXPECT_EQ(f.shownTexts(), c.texts);
        EXPECT_EQ(f.form.DeviceEdit->text(), c.device);
        f.form.close();
        EXPECT_EQ(QFileInfo::exists(f.ini), !c.file.isNull()); // showing writes nothing
        EXPECT_TRUE(f.applied.empty());
    }
}

TEST(PortSettingsDialog, DefaultsThenCloseThroughTheFrameChangesNothingAndTheNextShowReadsAgain)
{
    Fixture f;
    const QByteArray file = fiveKeys(2, 16, 3, 0, 1) + "DEVICE=/dev/pts/4" + kEol;
    writeFile(f.ini, file);
    f.form.show();
    f.form.defaultsButton->click();
    // The same indexes as with no file at all; until OK is clicked they exist only in the lists.
    EXPECT_EQ(f.shownIndexes(), (std::vector<int>{9, 11, 4, 2, 0}));
    EXPECT_EQ(f.shownTexts(), (QStringList{"COM10", "9600", "8", QStringLiteral("Žádná"), "1"}));
    // The device path is no line setting and stays.
    EXPECT_EQ(f.form.DeviceEdit->text(), QStringLiteral("/dev/pts/4"));
    EXPECT_TRUE(f.form.isVisible());
    f.form.close(); // the frame's close button
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(readFile(f.ini), file);
    EXPECT_TRUE(f.applied.empty());

    // The file changed meanwhile: the next showing shows the file, not the old choices.
    writeFile(f.ini, fiveKeys(0, 17, 4, 4, 2));
    f.form.show();
    EXPECT_EQ(f.shownIndexes(), (std::vector<int>{0, 17, 4, 4, 2}));
    // The new file has no DEVICE key, so the path from the earlier showing must be cleared, not
    // kept.
    EXPECT_EQ(f.form.DeviceEdit->text(), QString());
}

TEST(PortSettingsDialog, StornoLeavesTheFileAndThePortAsTheyWere)
{
    Fixture f;
    const QByteArray file = fiveKeys(2, 16, 3, 0, 1) + "DEVICE=/dev/pts/4" + kEol;
    writeFile(f.ini, file);
    f.form.show();
    // These choices differ from the file's 2 and 0, so an accidental save or a missed reload would
    // show.
    f.form.portBox->setCurrentIndex(5);
    f.form.parityBox->setCurrentIndex(1);
    f.form.DeviceEdit->setText(QStringLiteral("/dev/ttyUSB1"));
    f.form.cancelButton->click();
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(f.form.result(), int(QDialog::Rejected));
    EXPECT_EQ(readFile(f.ini), file);
    EXPECT_TRUE(f.applied.empty());
    // Discarding changed choices asks no question.
    EXPECT_TRUE(f.messenger.shown().empty());
    // The choices made before "Storno" are gone at the next showing.
    f.form.show();
    EXPECT_EQ(f.shownIndexes(), (std::vector<int>{2, 16, 3, 0, 1}));
    EXPECT_EQ(f.form.DeviceEdit->text(), QStringLiteral("/dev/pts/4"));
}

TEST(PortSettingsDialog, OkWritesTheFileAppliesAndCloses)
{
    Fixture f;
    f.form.show();
    f.form.portBox->setCurrentIndex(0);
    f.form.speedBox->setCurrentIndex(2);
    f.form.okButton->click();
    // The lists not touched keep the defaults 4, 2 and 0 and are written out as well.
    EXPECT_EQ(readFile(f.ini), fiveKeys(0, 2, 4, 2, 0)); // exactly the five keys, no DEVICE
    ASSERT_EQ(f.applied.size(), 1u);
    // Default-constructed settings supply the remaining fields, which ties the struct's defaults
    // to those the dialog shows.
    PortSettings expected;
    expected.com = 0;
    expected.speed = 2;
    EXPECT_EQ(f.applied[0], expected);
    EXPECT_FALSE(f.form.isVisible());
    EXPECT_EQ(f.form.result(), int(QDialog::Accepted));
    EXPECT_TRUE(f.messenger.shown().empty());
    EXPECT_TRUE(f.exceptions.empty());
}

TEST(PortSettingsDialog, OkWithAListWithoutItemWritesMinusOneAndTheDevicePath)
{
    Fixture f;
    // SBIT=7 matches no item. The comment line and the [Other] section are there to prove that
    // saving keeps what it does not own.
    writeFile(f.ini, "; mine\n" + fiveKeys(9, 11, 4, 2, 7) + "[Other]\nA=1\n");
    f.form.show();
    EXPECT_EQ(f.form.stopBitsBox->currentIndex(), -1);
    f.form.DeviceEdit->setText(QStringLiteral("  /dev/ttyUSB0 "));
    f.form.okButton->click();
    // The unmatched 7 is not preserved but becomes -1, the index of an empty list. The path is
    // trimmed, and its new key goes to the end of [PORT], ahead of [Other].
    EXPECT_EQ(readFile(f.ini),
              "; mine\n" + fiveKeys(9, 11, 4, 2, -1) + "DEVICE=/dev/ttyUSB0\n" + "[Other]\nA=1\n");
    ASSERT_EQ(f.applied.size(), 1u);
    EXPECT_EQ(f.applied[0].stopBits, -1);
    // An index of -1 still maps to a usable setting, two stop bits.
    EXPECT_EQ(stopBitsForIndex(f.applied[0].stopBits), StopBits::Two);
    EXPECT_EQ(f.applied[0].devicePath, QStringLiteral("/dev/ttyUSB0"));

    // "Obnovit výchozí" and OK: the line settings are the defaults, the
    // device path stays.
    f.form.show();
    f.form.defaultsButton->click();
    f.form.okButton->click();
    // The stored -1 is replaced by the default index 0, and DEVICE is rewritten in place without a
    // second copy.
    EXPECT_EQ(readFile(f.ini),
              "; mine\n" + fiveKeys(9, 11, 4, 2, 0) + "DEVICE=/dev/ttyUSB0\n" + "[Other]\nA=1\n");
    EXPECT_EQ(f.form.portBox->maxVisibleItems(), 20);
}

TEST(PortSettingsDialog, AFailedSaveShowsTheErrorAndKeepsTheDialogOpen)
{
    Fixture f;
    // The folder "missing" is never created, so the save fails, while showing simply finds no file
    // and reports nothing.
    const QString blocked = f.dir.file(QStringLiteral("missing/setting.ini"));
    f.form.setSettingsPath(blocked);
    f.form.show();
    f.form.okButton->click();
    ASSERT_EQ(f.messenger.shown().size(), 1u);
    EXPECT_EQ(f.messenger.shown()[0].kind, MsgKind::Error);
    EXPECT_EQ(f.messenger.shown()[0].buttons, MsgButtons::Ok);
    // Only the start is compared, because the reason after the colon may vary with the system.
    EXPECT_TRUE(f.messenger.shown()[0].text.startsWith(
        QStringLiteral("Nastavení se nepodařilo uložit do souboru %1: ")
            .arg(QDir::toNativeSeparators(blocked))))
        << f.messenger.shown()[0].text.toStdString();
    // A failed save stops the click before the apply step, so the port never runs on settings that
    // were not stored.
    EXPECT_TRUE(f.applied.empty());
    EXPECT_TRUE(f.exceptions.empty());
    EXPECT_TRUE(f.form.isVisible());
    EXPECT_FALSE(QFileInfo::exists(blocked));
}

TEST(PortSettingsDialog, APortErrorWhileApplyingGoesToTheHandlerWithTheFileSavedAndTheDialogOpen)
{
    Fixture f;
    f.applyHook = [](const PortSettings &) {
        throw SerialPortError(QStringLiteral("Číslo portu nelze změnit, dokud je port otevřený."));
    };
    f.form.show();
    f.form.portBox->setCurrentIndex(3);
    f.form.okButton->click();
    // Saving precedes applying, so the new port index 3 stays in the file although the port
    // refused it.
    EXPECT_EQ(readFile(f.ini), fiveKeys(3, 11, 4, 2, 0));
    ASSERT_EQ(f.exceptions.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(f.exceptions[0]), SerialPortError);
    EXPECT_TRUE(f.form.isVisible());
    // The dialog reports a failed save itself but leaves a port error to the handler, so no
    // message appears here.
    EXPECT_TRUE(f.messenger.shown().empty());
    // Called directly, the handler lets the exception through to its caller.
    EXPECT_THROW(f.form.okClicked(), SerialPortError);
}

TEST(PortSettingsDialog, TheDeviceFieldHintsAtTheStandardDeviceOfTheChosenPort)
{
    Fixture f;
    f.form.show();
    // With no file the port index is 9, which is port number 10.
    EXPECT_EQ(f.form.DeviceEdit->placeholderText(), SerialPort::standardDeviceName(10));
    f.form.portBox->setCurrentIndex(0);
    // The hint follows the list at once, without OK: index 0 gives port 1.
    EXPECT_EQ(f.form.DeviceEdit->placeholderText(), SerialPort::standardDeviceName(1));
}
