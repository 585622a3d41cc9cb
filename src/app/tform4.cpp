/*
 * Edits the serial port settings in a dialog. Each time the dialog is shown, the settings file is
 * read into the fields; OK collects the fields, writes the file, passes the settings to the apply
 * callback and closes, in that order. The reset button changes the fields alone. Both buttons and
 * the loading run through guarded(), which keeps exceptions away from Qt.
 */
#include "app/tform4.h"

#include "app/dialog_placement.h"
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

// The position of an item is the value exchanged with PortSettings, so reordering a list changes
// what already saved settings mean. The parent owns the box.
QComboBox *makeList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// In a list of five, 4 selects the last item, while 5 and -1 select none; choices() then reads -1
// back from that box.
void choose(QComboBox *box, int index)
{
    // A position from the file outside the list shows no item at all.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

TForm4::TForm4(QWidget *parent, Messenger &messenger, ApplyFn apply)
    : QDialog(parent), m_messenger(messenger), m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Nastavení komunikace"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    ComboBox1 = makeList(this, "ComboBox1", comListItems());
    // 256 ports: a scrolling list of 20 rather than one the height of the
    // screen, which some styles open unless told otherwise.
    ComboBox1->setMaxVisibleItems(20);
    ComboBox1->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    ComboBox2 = makeList(this, "ComboBox2", speedListItems());
    ComboBox3 = makeList(this, "ComboBox3", dataBitsListItems());
    ComboBox4 = makeList(this, "ComboBox4", parityListItems());
    ComboBox5 = makeList(this, "ComboBox5", stopBitsListItems());
    DeviceEdit = new QLineEdit(this);
    DeviceEdit->setObjectName(QStringLiteral("DeviceEdit"));
    DeviceEdit->setClearButtonEnabled(true);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    const std::pair<QString, QWidget *> rows[] = {
        {QStringLiteral("Číslo portu COM:"), ComboBox1}, {QStringLiteral("Bity za sekundu:"), ComboBox2},
        {QStringLiteral("Datové bity:"), ComboBox3},     {QStringLiteral("Parita:"), ComboBox4},
        {QStringLiteral("Stop-bit:"), ComboBox5},        {QStringLiteral("Zařízení:"), DeviceEdit},
    };
    int row = 0;
    for (const auto &[text, field] : rows) {
        auto *label = new QLabel(text, this);
        // The row counts from 0 for the grid and the names from 1, so ComboBox3 in row 2 gets
        // Label3 and DeviceEdit in row 5 gets Label6.
        label->setObjectName(QStringLiteral("Label%1").arg(row + 1));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Obnovit výchozí"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Otherwise this button would become the default one while it has the focus, and Enter would
    // reset the fields instead of confirming them.
    Button2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(Button1, 1);
    buttons->addWidget(Button2, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->addLayout(grid);
    outer->addStretch(1);
    outer->addLayout(buttons);
    setFixedSize(267, 243);

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, ComboBox3);
    setTabOrder(ComboBox3, ComboBox4);
    setTabOrder(ComboBox4, ComboBox5);
    setTabOrder(ComboBox5, DeviceEdit);
    setTabOrder(DeviceEdit, Button1);
    setTabOrder(Button1, Button2);

    // An empty device field means the standard device of the chosen port.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when no port is selected; the hint is then cleared and no port number is
        // looked up.
        DeviceEdit->setPlaceholderText(index >= 0 ? TVaComm::standardDeviceName(portNumberForIndex(index))
                                                  : QString());
    });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
}

// Runs fn and catches whatever it throws, since Qt does not support exceptions passing through its
// event handling. The handler gets the exception as a pointer and can rethrow it to learn its
// type; without a handler only a warning is logged.
template <typename Fn> void TForm4::guarded(Fn &&fn)
{
    try {
        fn();
    } catch (...) {
        if (m_onException)
            m_onException(std::current_exception());
        else
            qWarning("TForm4: an exception was not handled");
    }
}

// Loading and saving both ask here, so they use the same file; without a path of its own the
// dialog looks up the default one at each call.
QString TForm4::settingsPath() const
{
    return m_settingsPath.isEmpty() ? settingsIniPath() : m_settingsPath;
}

void TForm4::setVisible(bool visible)
{
    if (visible && !isVisible())
        centreOnScreen(this);
    QDialog::setVisible(visible);
}

// Loading at every real showing discards choices left over from a dialog closed without OK.
void TForm4::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) // not when only uncovered or restored
        guarded([this] { FormShow(); });
}

void TForm4::showSettings(const PortSettings &s)
{
    choose(ComboBox1, s.com);
    choose(ComboBox2, s.speed);
    choose(ComboBox3, s.dataBits);
    choose(ComboBox4, s.parity);
    choose(ComboBox5, s.stopBits);
    DeviceEdit->setText(s.devicePath);
}

// The counterpart of showSettings(). Trimming turns a device field of blanks alone into an empty
// one, which stands for the standard device.
PortSettings TForm4::choices() const
{
    PortSettings s;
    s.com = ComboBox1->currentIndex();
    s.speed = ComboBox2->currentIndex();
    s.dataBits = ComboBox3->currentIndex();
    s.parity = ComboBox4->currentIndex();
    s.stopBits = ComboBox5->currentIndex();
    s.devicePath = DeviceEdit->text().trimmed();
    return s;
}

void TForm4::FormShow()
{
    showSettings(readPortSettings(settingsPath()));
}

// Only an AppError from writing is reported here; anything else goes to guarded(), and the dialog
// stays open in that case too.
void TForm4::Button1Click()
{
    const PortSettings s = choices();
    try {
        writePortSettings(settingsPath(), s);
    } catch (const AppError &e) {
        // Saved nothing, so nothing is applied and the dialog stays for another try.
        m_messenger.error(e.userText());
        return;
    }
    // Runs after the file is written and before accept(), so if applying throws, the settings are
    // already saved but the dialog remains open.
    if (m_apply)
        m_apply(s);
    accept();
}

// Fills the fields from a default-constructed PortSettings. Nothing is written or applied until
// OK, so closing the dialog instead keeps the saved settings.
void TForm4::Button2Click()
{
    // The device path is no line setting: the defaults leave it as it is.
    PortSettings d;
    d.devicePath = DeviceEdit->text();
    showSettings(d);
}
