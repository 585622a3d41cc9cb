#include "app/port_settings_dialog.h"

#include "app/app_texts.h"
#include "app/dialog_placement.h"
#include "app/dialog_texts.h"
#include "app/window_font.h"
#include "base/app_error.h"
#include "base/messenger.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace
{

constexpr int kDialogWidth = 330;

QComboBox *makeList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

void choose(QComboBox *box, int index)
{
    // A position from the file outside the list shows no item at all.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

PortSettingsDialog::PortSettingsDialog(QWidget *parent, Messenger &messenger, ApplyFn apply)
    : QDialog(parent), m_messenger(messenger), m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("PortSettingsDialog"));
    setWindowTitle(QString::fromUtf8(dialogtext::kPortSettingsTitle));
    setFont(windowFont(QStringLiteral("Tahoma")));

    portBox = makeList(this, "portBox", comListItems());
    // 256 ports: a scrolling list of 20 rather than one the height of the
    // screen, which some styles open unless told otherwise.
    portBox->setMaxVisibleItems(20);
    portBox->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    speedBox = makeList(this, "speedBox", speedListItems());
    dataBitsBox = makeList(this, "dataBitsBox", dataBitsListItems());
    parityBox = makeList(this, "parityBox", parityListItems());
    stopBitsBox = makeList(this, "stopBitsBox", stopBitsListItems());
    DeviceEdit = new QLineEdit(this);
    DeviceEdit->setObjectName(QStringLiteral("DeviceEdit"));
    DeviceEdit->setClearButtonEnabled(true);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    const struct {
        const char *caption;
        const char *name;
        QWidget *field;
    } rows[] = {
        {dialogtext::kPortCaption, "portLabel", portBox},
        {dialogtext::kSpeedCaption, "speedLabel", speedBox},
        {dialogtext::kDataBitsCaption, "dataBitsLabel", dataBitsBox},
        {dialogtext::kParityCaption, "parityLabel", parityBox},
        {dialogtext::kStopBitsCaption, "stopBitsLabel", stopBitsBox},
        {dialogtext::kDeviceCaption, "deviceLabel", DeviceEdit},
    };
    int row = 0;
    for (const auto &[caption, name, field] : rows) {
        auto *label = new QLabel(QString::fromUtf8(caption), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);

    okButton = new QPushButton(QString::fromUtf8(apptext::kOk), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    // Leaves the file and the port as they were: what was chosen is read
    // from the file again at the next showing.
    cancelButton = new QPushButton(QString::fromUtf8(apptext::kCancel), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    defaultsButton = new QPushButton(QString::fromUtf8(dialogtext::kRestoreDefaults), this);
    defaultsButton->setObjectName(QStringLiteral("defaultsButton"));
    defaultsButton->setAutoDefault(false);
    // The defaults stand apart from the two buttons that close the dialog.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(defaultsButton);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->addLayout(grid);
    outer->addStretch(1);
    outer->addLayout(buttons);
    // Wider than the designed 267 pixels, which held two buttons, so that
    // "Storno" has its place beside OK.
    setFixedSize(kDialogWidth, 243);

    setTabOrder(portBox, speedBox);
    setTabOrder(speedBox, dataBitsBox);
    setTabOrder(dataBitsBox, parityBox);
    setTabOrder(parityBox, stopBitsBox);
    setTabOrder(stopBitsBox, DeviceEdit);
    setTabOrder(DeviceEdit, defaultsButton);
    setTabOrder(defaultsButton, okButton);
    setTabOrder(okButton, cancelButton);

    // An empty device field means the standard device of the chosen port.
    connect(portBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        DeviceEdit->setPlaceholderText(index >= 0 ? SerialPort::standardDeviceName(portNumberForIndex(index))
                                                  : QString());
    });
    connect(okButton, &QPushButton::clicked, this, [this] { m_guard([this] { okClicked(); }); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaultsButton, &QPushButton::clicked, this, [this] { m_guard([this] { restoreDefaults(); }); });
}

QString PortSettingsDialog::settingsPath() const
{
    return m_settingsPath.isEmpty() ? settingsIniPath() : m_settingsPath;
}

void PortSettingsDialog::setVisible(bool visible)
{
    if (visible && !isVisible())
        centreOnScreen(this);
    QDialog::setVisible(visible);
}

void PortSettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) // not when only uncovered or restored
        m_guard([this] { fillOnShow(); });
}

void PortSettingsDialog::showSettings(const PortSettings &s)
{
    choose(portBox, s.com);
    choose(speedBox, s.speed);
    choose(dataBitsBox, s.dataBits);
    choose(parityBox, s.parity);
    choose(stopBitsBox, s.stopBits);
    DeviceEdit->setText(s.devicePath);
}

PortSettings PortSettingsDialog::choices() const
{
    PortSettings s;
    s.com = portBox->currentIndex();
    s.speed = speedBox->currentIndex();
    s.dataBits = dataBitsBox->currentIndex();
    s.parity = parityBox->currentIndex();
    s.stopBits = stopBitsBox->currentIndex();
    s.devicePath = DeviceEdit->text().trimmed();
    return s;
}

void PortSettingsDialog::fillOnShow()
{
    showSettings(readPortSettings(settingsPath()));
}

void PortSettingsDialog::okClicked()
{
    const PortSettings s = choices();
    try {
        writePortSettings(settingsPath(), s);
    } catch (const AppError &e) {
        // Saved nothing, so nothing is applied and the dialog stays for another try.
        m_messenger.error(e.userText());
        return;
    }
    if (m_apply)
        m_apply(s);
    accept();
}

void PortSettingsDialog::restoreDefaults()
{
    // The device path is no line setting: the defaults leave it as it is.
    PortSettings d;
    d.devicePath = DeviceEdit->text();
    showSettings(d);
}
