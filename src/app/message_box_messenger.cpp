#include "app/message_box_messenger.h"

#include <QMessageBox>
#include <QPushButton>

MsgAnswer MessageBoxMessenger::show(MsgKind kind, const QString &text, MsgButtons buttons)
{
    static const struct {
        QMessageBox::Icon icon;
        const char *title;
    } look[] = {{QMessageBox::Critical, "Chyba"},
                {QMessageBox::Warning, "Varování"},
                {QMessageBox::Information, "Informace"},
                {QMessageBox::Question, "Potvrzení"}};
    const auto &l = look[int(kind)];
    QMessageBox box(l.icon, QString::fromUtf8(l.title), text, QMessageBox::NoButton, m_parent);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    if (buttons == MsgButtons::OkCancel)
        box.setEscapeButton(box.addButton(QStringLiteral("Storno"), QMessageBox::RejectRole));
    else
        box.setEscapeButton(ok);
    box.setDefaultButton(ok);
    box.exec();
    return box.clickedButton() == ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
}
