/*
 * Checks the serial port settings along their whole way: text in an ini file becomes a
 * PortSettings, which then sets up a SerialPort. The five numbers kept are positions in the
 * dialog's lists and not values, so a speed of 11 means 9600. Reading and writing pass odd
 * positions through unchanged; the table functions give them a fallback when the port is set up.
 * The tests that touch files work in temporary folders. The last test checks the folder of
 * setting.ini by starting this test program again.
 */
#include "device/port_settings.h"

#include "test_support.h"

#include "base/ini_file.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

// A newly written file gets the line ends of the platform, so the expected contents are put
// together with this instead of a fixed line end.
const QByteArray kEol = IniFile::kNativeLineEnd;

// Takes list positions: settings(9, 11, 4, 2, 0) stands for COM10, 9600 baud, 8 data bits, no
// parity and one stop bit.
PortSettings settings(int com, int speed, int dataBits, int parity, int stopBits, const QString &device = {})
{
    PortSettings s;
    s.com = com;
    s.speed = speed;
    s.dataBits = dataBits;
    s.parity = parity;
    s.stopBits = stopBits;
    s.devicePath = device;
    return s;
}

// Uses the same path on each call, so a case in the loop below must replace the content of the one
// before it.
PortSettings readFrom(const TempDir &dir, const QByteArray &content)
{
    const QString path = dir.file(QStringLiteral("setting.ini"));
    writeFile(path, content);
    return readPortSettings(path);
}

} // namespace

TEST(PortSettingsTest, TablesMapListPositionsWithTheirFallbacks)
{
    // 17 is the last position, so 18 and -1 are the first ones outside on either side. They give
    // 9600, the rate of position 11, and not the nearest entry.
    const std::pair<int, qint32> speeds[] = {{0, 75},    {1, 110},    {2, 134},        {3, 150},
                                             {11, 9600}, {12, 14400}, {16, 115200},    {17, 128000},
                                             {18, 9600}, {-1, 9600},  {INT_MIN, 9600}, {INT_MAX, 9600}};
    for (const auto &[index, rate] : speeds)
        EXPECT_EQ(speedForIndex(index), rate) << index;

    // Positions 0 to 4 give the position plus 4; the others tried give 8.
    const std::pair<int, int> dataBits[] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8}, {5, 8}, {-1, 8}};
    for (const auto &[index, bits] : dataBits)
        EXPECT_EQ(dataBitsForIndex(index), bits) << index;

    // The fallback is None, which sits at position 2. Clamping 5 to the last entry would wrongly
    // give Space.
    const std::pair<int, Parity> parities[] = {{0, Parity::Even}, {1, Parity::Odd},   {2, Parity::None},
                                               {3, Parity::Mark}, {4, Parity::Space}, {5, Parity::None},
                                               {-1, Parity::None}};
    for (const auto &[index, parity] : parities)
        EXPECT_EQ(parityForIndex(index), parity) << index;

    // The fallback is Two, although the default position 0 means One, so -1 and 7 both give two
    // stop bits.
    const std::pair<int, StopBits> stops[] = {{0, StopBits::One}, {1, StopBits::OneAndHalf},
                                              {2, StopBits::Two}, {3, StopBits::Two},
                                              {7, StopBits::Two}, {-1, StopBits::Two}};
    for (const auto &[index, stop] : stops)
        EXPECT_EQ(stopBitsForIndex(index), stop) << index;

    // The port number is the position plus one and has no fallback, so -1 gives 0.
    EXPECT_EQ(portNumberForIndex(9), 10);
    EXPECT_EQ(portNumberForIndex(-1), 0);
    EXPECT_EQ(portNumberForIndex(INT_MAX), INT_MIN); // wraps, no undefined overflow
    EXPECT_EQ(comPanelText(9), QStringLiteral("COM: 10"));
    EXPECT_EQ(comPanelText(0), QStringLiteral("COM: 1"));
}

TEST(PortSettingsTest, ListItemsAreTheDialogTexts)
{
    const QStringList com = comListItems();
    ASSERT_EQ(com.size(), 256);
    EXPECT_EQ(com.front(), QStringLiteral("COM1"));
    EXPECT_EQ(com[9], QStringLiteral("COM10"));
    EXPECT_EQ(com.back(), QStringLiteral("COM256"));
    // The order must match speedForIndex(): a saved file holds only the position, so "9600" has to
    // stay at 11. A rate inserted before it would change the meaning of files already saved.
    EXPECT_EQ(speedListItems(),
              (QStringList{"75", "110", "134", "150", "300", "600", "1200", "1800", "2400", "4800", "7200",
                           "9600", "14400", "19200", "38400", "57600", "115200", "128000"}));
    EXPECT_EQ(dataBitsListItems(), (QStringList{"4", "5", "6", "7", "8"}));
    EXPECT_EQ(parityListItems(),
              (QStringList{QStringLiteral("Sudá"), QStringLiteral("Lichá"), QStringLiteral("Žádná"),
                           QStringLiteral("Značka"), QStringLiteral("Mezera")}));
    EXPECT_EQ(stopBitsListItems(), (QStringList{"1", "1,5", "2"}));
}

TEST(PortSettingsTest, ReadingGivesDefaultsForWhatIsMissingOrNotAnInteger)
{
    TempDir dir;
    EXPECT_EQ(readPortSettings(dir.file(QStringLiteral("none.ini"))), PortSettings());
    EXPECT_EQ(PortSettings(), settings(9, 11, 4, 2, 0));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("none.ini")))); // reading creates nothing

    struct Case {
        QByteArray content;
        PortSettings expected;
    };
    // A value counts only if the whole of it is an integer: spaces around it and a plus sign are
    // accepted, while 7x gives the default and not 7. The range is not checked here, so COM=-5 and
    // SBIT=7 are read as they stand.
    const Case cases[] = {
        {"", settings(9, 11, 4, 2, 0)},
        {"[NET]\nCOM=3\n", settings(9, 11, 4, 2, 0)},
        {"[PORT]\nCOM=abc\n", settings(9, 11, 4, 2, 0)},
        {"[PORT]\nCOM=\n", settings(9, 11, 4, 2, 0)},
        {"[PORT]\nCOM= 7x\n", settings(9, 11, 4, 2, 0)},
        {"[PORT]\nCOM=1.5\n", settings(9, 11, 4, 2, 0)},
        {"[PORT]\nCOM=99999999999\n", settings(9, 11, 4, 2, 0)}, // not a 32-bit integer
        {"[PORT]\nCOM= 7 \n", settings(7, 11, 4, 2, 0)},
        {"[PORT]\nCOM=-5\nSPEED=18\nDATABITS=+3\nPARITY=0\nSBIT=7\n", settings(-5, 18, 3, 0, 7)},
        {"[PORT]\r\nCOM=0\r\nSPEED=16\r\nDATABITS=0\r\nPARITY=4\r\nSBIT=2\r\nDEVICE=/dev/ttyUSB0\r\n",
         settings(0, 16, 0, 4, 2, QStringLiteral("/dev/ttyUSB0"))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readFrom(dir, c.content), c.expected) << c.content.constData();
}

TEST(PortSettingsTest, AFirstSaveWritesExactlyTheFiveKeys)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("setting.ini"));
    writePortSettings(path, PortSettings());
    // The device path is empty and the file is new, so no DEVICE line may appear.
    EXPECT_EQ(readFile(path), "[PORT]" + kEol + "COM=9" + kEol + "SPEED=11" + kEol + "DATABITS=4" + kEol +
                                  "PARITY=2" + kEol + "SBIT=0" + kEol);
}

TEST(PortSettingsTest, DeviceIsWrittenWhenSetOrAlreadyThere)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("setting.ini"));
    writePortSettings(path, settings(0, 16, 4, 2, -1, QStringLiteral("/dev/pts/7")));
    const QByteArray withDevice = "[PORT]" + kEol + "COM=0" + kEol + "SPEED=16" + kEol + "DATABITS=4" + kEol +
                                  "PARITY=2" + kEol + "SBIT=-1" + kEol + "DEVICE=/dev/pts/7" + kEol;
    EXPECT_EQ(readFile(path), withDevice);
    EXPECT_EQ(readPortSettings(path), settings(0, 16, 4, 2, -1, QStringLiteral("/dev/pts/7")));
    // Back to the defaults: the existing key is kept, empty.
    writePortSettings(path, PortSettings());
    EXPECT_EQ(readFile(path), "[PORT]" + kEol + "COM=9" + kEol + "SPEED=11" + kEol + "DATABITS=4" + kEol +
                                  "PARITY=2" + kEol + "SBIT=0" + kEol + "DEVICE=" + kEol);
    // An empty DEVICE value reads back as no device path, so keeping the key does not change the
    // settings.
    EXPECT_EQ(readPortSettings(path), PortSettings());
}

TEST(PortSettingsTest, ASaveKeepsTheRestOfTheFileByteForByte)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("setting.ini"));
    // The line ends are fixed as CRLF and have to survive the save on platforms with other native
    // ones too. The foreign section, the comments and the key Own stand on both sides of the five
    // values that change.
    writeFile(path, "; Morvika\r\n[Map]\r\nMapServer=http://localhost:8080\r\n\r\n"
                    "[PORT]\r\nCOM=2\r\nSPEED=16\r\nDATABITS=4\r\nPARITY=0\r\nSBIT=7\r\n; mine\r\nOwn=1\r\n");
    writePortSettings(path, settings(4, 17, 4, 2, -1));
    EXPECT_EQ(readFile(path),
              QByteArray(
                  "; Morvika\r\n[Map]\r\nMapServer=http://localhost:8080\r\n\r\n"
                  "[PORT]\r\nCOM=4\r\nSPEED=17\r\nDATABITS=4\r\nPARITY=2\r\nSBIT=-1\r\n; mine\r\nOwn=1\r\n"));
}

TEST(PortSettingsTest, AFailedSaveThrowsAndLeavesNoFile)
{
    TempDir dir;
    // The folder "gone" does not exist, so the file cannot be created. The save must not create
    // the folder either.
    const QString path = dir.file(QStringLiteral("gone/setting.ini"));
    EXPECT_THROW(writePortSettings(path, PortSettings()), AppError);
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("gone"))));
}

TEST(PortSettingsTest, ApplyingSetsThePortInOrderAndStopsAtThePortNumberWhenOpen)
{
    struct Case {
        PortSettings in;
        int port;
        qint32 rate;
        int dataBits;
        Parity parity;
        StopBits stopBits;
    };
    // The fourth case has every position out of range: -1, 18, 9, 5 and 7 give port 0, 9600, 8
    // data bits, no parity and two stop bits.
    const Case cases[] = {
        {PortSettings(), 10, 9600, 8, Parity::None, StopBits::One},
        {settings(0, 16, 3, 0, 1), 1, 115200, 7, Parity::Even, StopBits::OneAndHalf},
        {settings(2, 17, 0, 3, 2), 3, 128000, 4, Parity::Mark, StopBits::Two},
        {settings(-1, 18, 9, 5, 7), 0, 9600, 8, Parity::None, StopBits::Two},
        {settings(5, -1, -1, -1, -1), 6, 9600, 8, Parity::None, StopBits::Two},
        {settings(5, 2, 4, 4, 0), 6, 134, 8, Parity::Space, StopBits::One},
    };
    for (const Case &c : cases) {
        // A new port for each case, so that no value left by the case before can satisfy a check.
        SerialPort port;
        applyPortSettings(port, c.in);
        EXPECT_EQ(port.portNum(), c.port);
        EXPECT_EQ(port.userBaudrate(), c.rate);
        EXPECT_EQ(port.databits(), c.dataBits);
        EXPECT_EQ(port.parity(), c.parity);
        EXPECT_EQ(port.stopbits(), c.stopBits);
        EXPECT_EQ(port.devicePath(), QString());
    }
    SerialPort port;
    // Position 0 alone would mean port 1; with a device path set, deviceName() has to give that
    // path.
    applyPortSettings(port, settings(0, 11, 4, 2, 0, QStringLiteral("/dev/ttyACM0")));
    EXPECT_EQ(port.deviceName(), QStringLiteral("/dev/ttyACM0"));
}

// Where the program looks for setting.ini does not depend on how it was
// started: the test program is started again through a symbolic link and
// through a relative path from another working directory, and writes what
// AppDir() gave it into the file named by MORVIKA_APPDIR_OUT.
TEST(PortSettingsTest, AppDirIsTheFolderOfTheRealExecutable)
{
    // canonicalPath() gives the folder with symbolic links resolved, without a slash at its end,
    // so the slash is added.
    const QString expected =
        QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath() + QLatin1Char('/');
    EXPECT_EQ(AppDir(), expected);
    EXPECT_EQ(settingsIniPath(), expected + QStringLiteral("setting.ini"));
    // The variable is set only for the restarted program. It has to return here, or each copy
    // would start further copies without end.
    const QString out = qEnvironmentVariable("MORVIKA_APPDIR_OUT");
    if (!out.isEmpty()) {
        writeFile(out, AppDir().toUtf8());
        return;
    }

    TempDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    const QString link = dir.file(QStringLiteral("linked-tests"));
    ASSERT_TRUE(QFile::link(self, link));
    ASSERT_TRUE(QDir().mkdir(dir.file(QStringLiteral("work"))));
    const QString work = dir.file(QStringLiteral("work"));
    // Relative to the folder "work", because the program is started with that as its working
    // directory.
    const QString relative = QDir(work).relativeFilePath(self);
    // Has to repeat the names of this test exactly. After a renaming the restarted program would
    // run no test and write no file.
    const QString filter =
        QStringLiteral("--gtest_filter=PortSettingsTest.AppDirIsTheFolderOfTheRealExecutable");
    int n = 0;
    for (const QString &program : {link, relative}) {
        SCOPED_TRACE(program.toStdString());
        // Each start gets its own file, appdir1.txt and appdir2.txt, so the second cannot pass on
        // what the first one wrote.
        const QString outFile = dir.file(QStringLiteral("appdir%1.txt").arg(++n));
        const auto r = testsupport::runProgram(program, {filter}, work, {}, 60000,
                                               {QStringLiteral("MORVIKA_APPDIR_OUT=") + outFile});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(QString::fromUtf8(readFile(outFile)), expected);
    }
}
