#pragma once
// The serial line settings: five positions in the settings dialog's lists,
// stored as such in section PORT of setting.ini beside the executable, and
// the tables that turn them into what the port is set to.
#include "base/app_paths.h"
#include "device/serial_port.h"

#include <QString>
#include <QStringList>

struct PortSettings {
    static constexpr int kDefaultCom = 9;      // COM10
    static constexpr int kDefaultSpeed = 11;   // 9600 bit/s
    static constexpr int kDefaultDataBits = 4; // 8 data bits
    static constexpr int kDefaultParity = 2;   // no parity
    static constexpr int kDefaultStopBits = 0; // 1 stop bit

    // List positions, taken from the file unchanged even outside a list's
    // range (the tables below then give their fallbacks); -1 for no item.
    int com = kDefaultCom; // port number minus 1
    int speed = kDefaultSpeed;
    int dataBits = kDefaultDataBits;
    int parity = kDefaultParity;
    int stopBits = kDefaultStopBits;
    // The device to open instead of the one the port number names (key
    // DEVICE); empty for the standard name.
    QString devicePath;

    bool operator==(const PortSettings &) const = default;
};

// Reads the settings; a missing file, section or key, an empty value or one
// that is not a decimal 32-bit integer gives that key's default. Never throws.
PortSettings readPortSettings(const QString &iniPath);
// Writes COM, SPEED, DATABITS, PARITY, SBIT (in this order) into section
// PORT, then DEVICE when a path is set or the key is already there; other
// content of the file stays as it was. Throws AppError naming the file and
// the reason when the file cannot be saved.
void writePortSettings(const QString &iniPath, const PortSettings &settings);

// The tables from list positions to line settings, with their fallbacks.
int portNumberForIndex(int comIndex);         // index + 1
qint32 speedForIndex(int speedIndex);         // 9600 outside the list
int dataBitsForIndex(int dataBitsIndex);      // 8 outside the list
Parity parityForIndex(int parityIndex);       // none outside the list
StopBits stopBitsForIndex(int stopBitsIndex); // 2 outside the list

// The items of the dialog's five lists, in list order.
QStringList comListItems();      // "COM1" … "COM256"
QStringList speedListItems();    // "75" … "128000"
QStringList dataBitsListItems(); // "4" … "8"
QStringList parityListItems();   // devicetext::kParityEven … kParitySpace
QStringList stopBitsListItems(); // "1", "1,5", "2"

// The text of the main window's first status panel, "COM: " and the port number.
QString comPanelText(int comIndex);
// The panel's text for these settings: the device path when one is set,
// since that is the port the program opens then; else comPanelText().
QString portPanelText(const PortSettings &settings);

// Sets the port from the settings in this order: port number, device path,
// rate, data bits, parity, stop bits. On an open port the first step raises
// SerialPortError and nothing changes.
void applyPortSettings(SerialPort &port, const PortSettings &settings);
