/*
 * Loads and saves the serial line settings as list positions, and turns those positions into
 * dialog items, status text and port values. Items and values come from the same tables, so a row
 * picked in a list selects the matching value. Positions are not checked on reading; the range
 * check happens when a position is looked up, and a position outside its table gets a fixed
 * fallback. Applying the settings only works on a closed port.
 */
#include "device/port_settings.h"

#include "base/app_paths.h"
#include "base/ini_file.h"
#include "device/device_texts.h"

#include <array>

namespace
{

const QString kKeySection = QStringLiteral("PORT");
const QString kKeyCom = QStringLiteral("COM");
const QString kKeySpeed = QStringLiteral("SPEED");
const QString kKeyDataBits = QStringLiteral("DATABITS");
const QString kKeyParity = QStringLiteral("PARITY");
const QString kKeyStopBits = QStringLiteral("SBIT");
const QString kKeyDevice = QStringLiteral("DEVICE");

// Saved files hold the position, not the rate: 9600 is stored as 11. Inserting or reordering
// entries would change the meaning of existing files and of kDefaultSpeed.
constexpr std::array<qint32, 18> kSpeeds = {75,   110,  134,  150,   300,   600,   1200,  1800,   2400,
                                            4800, 7200, 9600, 14400, 19200, 38400, 57600, 115200, 128000};
// The entry 4 keeps its place so that position 4 means 8 bits. SerialPort stores a 4 while closed
// but refuses it when opening.
constexpr std::array<int, 5> kDataBits = {4, 5, 6, 7, 8};

struct ParityItem {
    const char *text;
    Parity parity;
};
// The list is not in the order of the parity values.
const std::array<ParityItem, 5> kParities = {{{devicetext::kParityEven, Parity::Even},
                                              {devicetext::kParityOdd, Parity::Odd},
                                              {devicetext::kParityNone, Parity::None},
                                              {devicetext::kParityMark, Parity::Mark},
                                              {devicetext::kParitySpace, Parity::Space}}};

struct StopBitsItem {
    const char *text;
    StopBits stopBits;
};
// "1,5" is display text only and is not parsed; the value comes from the second column.
const std::array<StopBitsItem, 3> kStopBits = {
    {{"1", StopBits::One}, {"1,5", StopBits::OneAndHalf}, {"2", StopBits::Two}}};

// Limits the offered items only. A stored position of 300 still gives port 301.
constexpr int kComCount = 256;

// Must be true before a table is indexed, since operator[] makes no check itself. A position of -1
// (no item) fails here.
template <typename Array> bool inRange(const Array &a, int index)
{
    return index >= 0 && size_t(index) < size_t(a.size());
}

// Base 10 is fixed, so "010" reads as 10, not as octal. Text that is empty, not a number or too
// large for an int leaves ok false and gives def; "-1" parses and is returned.
int readIndex(const IniFile &ini, const QString &key, int def)
{
    bool ok = false;
    const int value = ini.readString(kKeySection, key).toInt(&ok, 10);
    return ok ? value : def;
}

} // namespace

// Each key falls back on its own: with SPEED=abc the speed becomes position 11 while the other
// keys keep their stored values.
PortSettings readPortSettings(const QString &iniPath)
{
    const IniFile ini(iniPath);
    PortSettings s;
    s.com = readIndex(ini, kKeyCom, PortSettings::kDefaultCom);
    s.speed = readIndex(ini, kKeySpeed, PortSettings::kDefaultSpeed);
    s.dataBits = readIndex(ini, kKeyDataBits, PortSettings::kDefaultDataBits);
    s.parity = readIndex(ini, kKeyParity, PortSettings::kDefaultParity);
    s.stopBits = readIndex(ini, kKeyStopBits, PortSettings::kDefaultStopBits);
    s.devicePath = ini.readString(kKeySection, kKeyDevice);
    return s;
}

// An empty path is still written over an existing DEVICE key; otherwise the old path would come
// back at the next read.
void writePortSettings(const QString &iniPath, const PortSettings &settings)
{
    IniFile ini(iniPath);
    ini.writeString(kKeySection, kKeyCom, QString::number(settings.com));
    ini.writeString(kKeySection, kKeySpeed, QString::number(settings.speed));
    ini.writeString(kKeySection, kKeyDataBits, QString::number(settings.dataBits));
    ini.writeString(kKeySection, kKeyParity, QString::number(settings.parity));
    ini.writeString(kKeySection, kKeyStopBits, QString::number(settings.stopBits));
    // A file first saved without a path keeps exactly the five keys.
    if (!settings.devicePath.isEmpty() || ini.hasKey(kKeySection, kKeyDevice))
        ini.writeString(kKeySection, kKeyDevice, settings.devicePath);
    prepareSettingsFolder(iniPath);
    ini.save();
}

int portNumberForIndex(int comIndex)
{
    // Any integer from the file is taken; it wraps rather than overflows.
    return int(unsigned(comIndex) + 1u);
}

qint32 speedForIndex(int speedIndex)
{
    return inRange(kSpeeds, speedIndex) ? kSpeeds[size_t(speedIndex)] : 9600;
}

int dataBitsForIndex(int dataBitsIndex)
{
    return inRange(kDataBits, dataBitsIndex) ? kDataBits[size_t(dataBitsIndex)] : 8;
}

// A position must not be cast to Parity: position 0 is Even, whose enumerator value is 2.
Parity parityForIndex(int parityIndex)
{
    return inRange(kParities, parityIndex) ? kParities[size_t(parityIndex)].parity : Parity::None;
}

// The fallback differs from the default: an unreadable SBIT gives position 0 and so one stop bit,
// while a stored 3 gives two.
StopBits stopBitsForIndex(int stopBitsIndex)
{
    return inRange(kStopBits, stopBitsIndex) ? kStopBits[size_t(stopBitsIndex)].stopBits : StopBits::Two;
}

QStringList comListItems()
{
    QStringList items;
    items.reserve(kComCount);
    for (int i = 0; i < kComCount; ++i)
        items << QStringLiteral("COM%1").arg(i + 1);
    return items;
}

QStringList speedListItems()
{
    QStringList items;
    for (qint32 rate : kSpeeds)
        items << QString::number(rate);
    return items;
}

QStringList dataBitsListItems()
{
    QStringList items;
    for (int bits : kDataBits)
        items << QString::number(bits);
    return items;
}

QStringList parityListItems()
{
    QStringList items;
    for (const ParityItem &p : kParities)
        items << QString::fromUtf8(p.text);
    return items;
}

QStringList stopBitsListItems()
{
    QStringList items;
    for (const StopBitsItem &s : kStopBits)
        items << QString::fromUtf8(s.text);
    return items;
}

QString comPanelText(int comIndex)
{
    return QStringLiteral("COM: ") + QString::number(portNumberForIndex(comIndex));
}

QString portPanelText(const PortSettings &settings)
{
    return settings.devicePath.isEmpty() ? comPanelText(settings.com) : settings.devicePath;
}

// The port must be closed. The number goes first because its setter throws on an open port before
// anything is stored; on a closed port the later setters only store their values, and unsupported
// ones are refused by SerialPort::open().
void applyPortSettings(SerialPort &port, const PortSettings &settings)
{
    port.setPortNum(portNumberForIndex(settings.com)); // refused first while the port is open
    port.setDevicePath(settings.devicePath);
    port.setUserBaudrate(speedForIndex(settings.speed));
    port.setDatabits(dataBitsForIndex(settings.dataBits));
    port.setParity(parityForIndex(settings.parity));
    port.setStopbits(stopBitsForIndex(settings.stopBits));
}
