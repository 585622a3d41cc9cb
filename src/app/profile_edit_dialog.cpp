/*
 * Lays out the common frame of a dialog that edits a run, and makes the edit when OK is pressed.
 * The constructor puts in the profile and the hint and leaves an empty form; the subclass fills it
 * through addTimeEditor and then calls finish, which adds the buttons last and places the window.
 * OK arrives in accept, which asks changesRun and, if there is something to change, runs apply
 * inside the guard and closes after it has returned normally.
 */
#include "app/profile_edit_dialog.h"

#include "app/app_texts.h"
#include "app/dialog_placement.h"
#include "app/elapsed_time_edit.h"
#include "app/run_profile_view.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

ProfileEditDialog::ProfileEditDialog(const QString &title, const char *hintText,
                                     std::span<const TrackPoint> points, const QLocale &locale,
                                     QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setLocale(locale);

    auto *layout = new QVBoxLayout(this);
    // The window takes the size its layout asks for, so the rows a subclass adds later make it
    // taller and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    profile = new RunProfileView(points, locale, this);
    layout->addWidget(profile);
    hint = new QLabel(QString::fromUtf8(hintText), this);
    hint->setObjectName(QStringLiteral("Hint"));
    hint->setAccessibleName(hint->text());
    layout->addWidget(hint);
    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    layout->addLayout(m_form);
}

ElapsedTimeEdit *ProfileEditDialog::addTimeEditor(const char *caption, const char *objectName)
{
    auto *label = new QLabel(QString::fromUtf8(caption), this);
    label->setAccessibleName(label->text());
    auto *edit = new ElapsedTimeEdit(this);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setAccessibleName(label->text());
    // Adding 999 before the division rounds up: 61 001 ms gives 62 s, while 61 000 ms stays 61 s.
    // The std::min below keeps the cast to int from overflowing.
    const qint64 lengthS = (profile->durationMs() + 999) / 1000;
    edit->setRange(0, int(std::min<qint64>(lengthS, std::numeric_limits<int>::max())));
    // As wide as the longest time it can hold, with room for the arrows.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(ElapsedTimeEdit::format(edit->maximum())) +
                          48);
    label->setBuddy(edit);
    m_form->addRow(label, edit);
    return edit;
}

void ProfileEditDialog::finish()
{
    auto *buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(QString::fromUtf8(apptext::kOk), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(QString::fromUtf8(apptext::kCancel), QDialogButtonBox::RejectRole);
    okButton->setObjectName(QStringLiteral("OkButton"));
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    okButton->setAccessibleName(okButton->text());
    cancelButton->setAccessibleName(cancelButton->text());
    okButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout()->addWidget(buttons);
    adjustSize();
    centreOnScreen(this);
}

void ProfileEditDialog::accept()
{
    if (!changesRun()) {
        QDialog::accept();
        return;
    }
    // Set after apply has returned, so an exception that ends up in the guard leaves it false and
    // the dialog open.
    bool made = false;
    m_guard([&] {
        apply();
        made = true;
    });
    if (made)
        QDialog::accept();
}
