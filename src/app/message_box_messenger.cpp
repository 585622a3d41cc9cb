/*
 * Puts a message in a modal box and waits for the answer: both public methods hand their texts to
 * one helper, which blocks in exec() and turns the button pressed into the result.
 */
#include "app/message_box_messenger.h"

#include "app/app_texts.h"

#include <QMessageBox>
#include <QPushButton>

namespace
{

// The box's answer: OK only when `ok` was pressed; Esc and the frame's close
// button are the other button's answer.
MsgAnswer showBox(QWidget *parent, MsgKind kind, const QString &text, const QString &okText,
                  const QString &cancelText)
{
    // Indexed by the value of MsgKind, so the rows must keep the order of its enumerators.
    static const struct {
        QMessageBox::Icon icon;
        const char *title;
    } look[] = {{QMessageBox::Critical, apptext::kErrorTitle},
                {QMessageBox::Warning, apptext::kWarningTitle},
                {QMessageBox::Information, apptext::kInformationTitle},
                {QMessageBox::Question, apptext::kConfirmationTitle}};
    const auto &l = look[int(kind)];
    QMessageBox box(l.icon, QString::fromUtf8(l.title), text, QMessageBox::NoButton, parent);
    QPushButton *ok = box.addButton(okText, QMessageBox::AcceptRole);
    // An empty cancelText means a single button; Esc then counts as OK, so the answer is Ok.
    if (!cancelText.isEmpty())
        box.setEscapeButton(box.addButton(cancelText, QMessageBox::RejectRole));
    else
        box.setEscapeButton(ok);
    box.setDefaultButton(ok);
    box.exec();
    return box.clickedButton() == ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
}

} // namespace

MsgAnswer MessageBoxMessenger::show(MsgKind kind, const QString &text, MsgButtons buttons)
{
    return showBox(m_parent, kind, text, QString::fromUtf8(apptext::kOk),
                   buttons == MsgButtons::OkCancel ? QString::fromUtf8(apptext::kCancel) : QString());
}

bool MessageBoxMessenger::ask(MsgKind kind, const QString &text, const QString &act, const QString &back)
{
    // With an empty back, act is the only button and Esc gives true as well.
    return showBox(m_parent, kind, text, act, back) == MsgAnswer::Ok;
}
