#include "app/message_box_messenger.h"

#include "app/app_texts.h"

#include <QMessageBox>
#include <QPushButton>

MsgAnswer MessageBoxMessenger::show(MsgKind kind, const QString &text, MsgButtons buttons)
{
    static const struct {
        QMessageBox::Icon icon;
        const char *title;
    } look[] = {{QMessageBox::Critical, apptext::kErrorTitle},
                {QMessageBox::Warning, apptext::kWarningTitle},
                {QMessageBox::Information, apptext::kInformationTitle},
                {QMessageBox::Question, apptext::kConfirmationTitle}};
    const auto &l = look[int(kind)];
    QMessageBox box(l.icon, QString::fromUtf8(l.title), text, QMessageBox::NoButton, m_parent);
    QPushButton *ok = box.addButton(QString::fromUtf8(apptext::kOk), QMessageBox::AcceptRole);
    if (buttons == MsgButtons::OkCancel)
        box.setEscapeButton(box.addButton(QString::fromUtf8(apptext::kCancel), QMessageBox::RejectRole));
    else
        box.setEscapeButton(ok);
    box.setDefaultButton(ok);
    box.exec();
    return box.clickedButton() == ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
}
