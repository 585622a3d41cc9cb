/*
 * Builds a dialog with a caption naming the runs and one radio button for each entry of kSports.
 * The button group ties each button to its Sport value, which both choose() and chosen() rely on.
 * Nothing is stored here: accepting only closes the dialog, and the choice is read through
 * chosen().
 */
#include "app/sport_dialog.h"

#include "app/app_texts.h"
#include "app/dialog_placement.h"
#include "app/edit_texts.h"
#include "runs/edit_text.h"
#include "runs/run_summary_text.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

SportDialog::SportDialog(const QList<qint32> &runs, Sport current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SportDialog"));
    setWindowTitle(QString::fromUtf8(edittext::kSportTitle));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    // The dialog keeps to the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    caption = new QLabel(
        edittext::sportCaption(runs.size(), runtext::runList(std::vector<qint32>(runs.begin(), runs.end()))),
        this);
    caption->setObjectName(QStringLiteral("SportCaption"));
    // A long list of ticked runs wraps instead of widening the dialog.
    caption->setWordWrap(true);
    caption->setMaximumWidth(320);
    layout->addWidget(caption);

    m_group = new QButtonGroup(this);
    for (size_t i = 0; i < kSports.size(); ++i) {
        const QString label = runtext::sportLabel(kSports[i]);
        auto *b = new QRadioButton(label, this);
        b->setObjectName(QStringLiteral("Sport_%1").arg(sportKey(kSports[i])));
        b->setAccessibleName(label);
        // The enum value serves as the button's id, so the order of kSports affects only the order
        // on screen.
        m_group->addButton(b, int(kSports[i]));
        layout->addWidget(b);
        sportButtons[i] = b;
    }
    caption->setBuddy(sportButtons[0]);
    // Has to follow the loop, as choose() finds the button through the group.
    choose(current);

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
    layout->addWidget(buttons);
    adjustSize();
    centreOnScreen(this);
}

// Casts the checked button's id back to a Sport. A button must be checked, since checkedId() is -1
// otherwise.
Sport SportDialog::chosen() const
{
    return Sport(m_group->checkedId());
}

void SportDialog::choose(Sport sport)
{
    // A sport without a button leaves the choice as it was.
    if (QAbstractButton *b = m_group->button(int(sport)))
        b->setChecked(true);
}
