#pragma once
// "Nastavení komunikace": edits the line settings in setting.ini and hands
// them to the main window, which applies them to its port. The dialog lives
// as long as the main window and re-reads the file at every showing, so
// choices that were not confirmed with OK are discarded.
#include "app/slot_guard.h"
#include "device/port_settings.h"

#include <QDialog>
#include <functional>

class Messenger;
class QComboBox;
class QLineEdit;
class QPushButton;

class PortSettingsDialog : public QDialog
{
    Q_OBJECT
  public:
    using ApplyFn = std::function<void(const PortSettings &)>;

    // `apply` sets the main window's port and status panel; it may raise
    // SerialPortError (the port is open), which then goes to the exception
    // handler with the dialog left open.
    PortSettingsDialog(QWidget *parent, Messenger &messenger, ApplyFn apply);

    // Where exceptions of the button handlers go, since none may leave a slot.
    void setExceptionHandler(SlotGuard::Handler handler) { m_guard.setHandler(std::move(handler)); }
    // The settings file; empty (the default) for setting.ini beside the
    // executable, looked up again at every use.
    void setSettingsPath(const QString &path) { m_settingsPath = path; }
    QString settingsPath() const;

    // Shown: the lists and the device field from the file.
    void fillOnShow();
    // OK: save, apply, close. A save that fails shows an error box and keeps
    // the dialog open with nothing applied; an exception of `apply` leaves
    // this function with the dialog open.
    void okClicked();
    // "Obnovit výchozí": the defaults in the lists, the device field empty;
    // nothing written, nothing applied.
    void restoreDefaults();

    // The current choices, -1 for a list with no item.
    PortSettings choices() const;

    QComboBox *portBox = nullptr;     // port
    QComboBox *speedBox = nullptr;    // speed
    QComboBox *dataBitsBox = nullptr; // data bits
    QComboBox *parityBox = nullptr;   // parity
    QComboBox *stopBitsBox = nullptr; // stop bits
    QLineEdit *DeviceEdit = nullptr;
    QPushButton *okButton = nullptr;       // "OK"
    QPushButton *cancelButton = nullptr;   // "Storno": nothing written, nothing applied
    QPushButton *defaultsButton = nullptr; // "Obnovit výchozí"

    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void showSettings(const PortSettings &s);

    Messenger &m_messenger;
    ApplyFn m_apply;
    SlotGuard m_guard;
    QString m_settingsPath;
};
