/*
 * Builds two modal dialogs: one lists folders with check boxes to import from, the other edits the
 * path of a single watched folder. Both ask for a folder through the FolderChooser they were given
 * and treat an empty answer as no change. They import and save nothing themselves; the result is
 * read from chosenFolders or folder. Paths are shown with the platform's separators, so the first
 * dialog keeps the original path in each item's data, and the second converts the field's text
 * back.
 */
#include "app/watch_dialogs.h"

#include "app/app_texts.h"
#include "app/dialog_placement.h"
#include "app/import_texts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QPushButton *namedButton(QDialogButtonBox *box, const char *caption, QDialogButtonBox::ButtonRole role,
                         const char *objectName)
{
    QPushButton *b = box->addButton(text(caption), role);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAccessibleName(b->text());
    return b;
}

} // namespace

// Returns an empty string when the user cancels.
QString askFolder(QWidget *parent, const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

WatchImportDialog::WatchImportDialog(const QStringList &found, FolderChooser chooser, QWidget *parent)
    : QDialog(parent), m_chooser(std::move(chooser))
{
    setObjectName(QStringLiteral("WatchImportDialog"));
    setWindowTitle(text(importtext::kWatchTitle));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    caption = new QLabel(this);
    caption->setObjectName(QStringLiteral("WatchCaption"));
    caption->setWordWrap(true);
    layout->addWidget(caption);
    folderList = new QListWidget(this);
    folderList->setObjectName(QStringLiteral("WatchFolders"));
    folderList->setAccessibleName(text(importtext::kWatchTitle));
    folderList->setMinimumSize(460, 140);
    caption->setBuddy(folderList);
    layout->addWidget(folderList);
    for (const QString &f : found)
        addItem(f);

    auto *buttons = new QDialogButtonBox(this);
    // "P" of "Přidat"; the others are the box's own.
    addButton =
        namedButton(buttons, importtext::kWatchAddFolder, QDialogButtonBox::ActionRole, "AddFolderButton");
    // The accessible name was set by namedButton before this, so the ampersand makes a shortcut
    // without getting into that name.
    addButton->setText(QStringLiteral("&") + addButton->text());
    importButton =
        namedButton(buttons, importtext::kWatchImport, QDialogButtonBox::AcceptRole, "ImportButton");
    cancelButton = namedButton(buttons, apptext::kCancel, QDialogButtonBox::RejectRole, "CancelButton");
    importButton->setDefault(true);
    connect(addButton, &QPushButton::clicked, this, [this] { addFolder(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the found folders are in the list: each addItem changes its item, and
    // updateCaption needs importButton, which is made after them. The call below then sets the
    // first state.
    connect(folderList, &QListWidget::itemChanged, this, [this] { updateCaption(); });
    layout->addWidget(buttons);
    updateCaption();
    // Measured after updateCaption, so the wrapped caption already has its text, and before the
    // dialog is centred by its size.
    adjustSize();
    centreOnScreen(this);
}

// Constructing the item with the list as parent also appends it and gives the list ownership. On
// Windows "C:/runs" is shown as "C:\runs", while the data role keeps the path as it came.
void WatchImportDialog::addItem(const QString &folder)
{
    auto *item = new QListWidgetItem(QDir::toNativeSeparators(folder), folderList);
    item->setData(Qt::UserRole, folder);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
}

// The caption depends on the number of rows, the button on the check marks: with two folders
// listed and both unchecked, the caption still says that folders were found, but the import is
// disabled.
void WatchImportDialog::updateCaption()
{
    caption->setText(text(folderList->count() > 0 ? importtext::kWatchFound : importtext::kWatchNoneFound));
    importButton->setEnabled(!chosenFolders().isEmpty());
}

void WatchImportDialog::addFolder()
{
    const QString folder = m_chooser(this, text(importtext::kWatchChooseFolder), QString());
    if (folder.isEmpty())
        return;
    // A folder already listed keeps its row and its check mark as they are, and no second row is
    // added. The paths are compared exactly, in the form kept in the item's data.
    for (int i = 0; i < folderList->count(); ++i)
        if (folderList->item(i)->data(Qt::UserRole).toString() == folder)
            return;
    addItem(folder);
    // Records only the folders the user added here, not those found beforehand, and keeps them
    // even if they are unchecked later.
    m_added << folder;
    updateCaption();
}

// Gives the checked folders in the order of the list, as the original paths and not as the texts
// shown.
QStringList WatchImportDialog::chosenFolders() const
{
    QStringList out;
    for (int i = 0; i < folderList->count(); ++i)
        if (folderList->item(i)->checkState() == Qt::Checked)
            out << folderList->item(i)->data(Qt::UserRole).toString();
    return out;
}

WatchedFolderDialog::WatchedFolderDialog(const QString &current, FolderChooser chooser, QWidget *parent)
    : QDialog(parent), m_chooser(std::move(chooser))
{
    setObjectName(QStringLiteral("WatchedFolderDialog"));
    setWindowTitle(text(importtext::kWatchedTitle));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    caption = new QLabel(text(importtext::kWatchedExplain), this);
    caption->setObjectName(QStringLiteral("WatchedCaption"));
    caption->setWordWrap(true);
    caption->setMaximumWidth(460);
    layout->addWidget(caption);
    auto *row = new QHBoxLayout;
    folderEdit = new QLineEdit(QDir::toNativeSeparators(current), this);
    folderEdit->setObjectName(QStringLiteral("WatchedFolderEdit"));
    folderEdit->setAccessibleName(text(importtext::kWatchedTitle));
    folderEdit->setMinimumWidth(320);
    folderEdit->setClearButtonEnabled(true);
    caption->setBuddy(folderEdit);
    row->addWidget(folderEdit, 1);
    // "V" of "Vybrat", "N" of "Nesledovat".
    chooseButton = new QPushButton(QStringLiteral("&") + text(importtext::kWatchedChoose), this);
    chooseButton->setObjectName(QStringLiteral("ChooseButton"));
    chooseButton->setAccessibleName(text(importtext::kWatchedChoose));
    noneButton = new QPushButton(QStringLiteral("&") + text(importtext::kWatchedNone), this);
    noneButton->setObjectName(QStringLiteral("NoneButton"));
    noneButton->setAccessibleName(text(importtext::kWatchedNone));
    row->addWidget(chooseButton);
    row->addWidget(noneButton);
    layout->addLayout(row);
    connect(chooseButton, &QPushButton::clicked, this, [this] {
        // The chooser starts from the folder now in the field, typed text included. Cancelling
        // leaves the field alone.
        const QString f = m_chooser(this, text(importtext::kWatchedTitle), folder());
        if (!f.isEmpty())
            folderEdit->setText(QDir::toNativeSeparators(f));
    });
    // This only empties the field and leaves the dialog open; folder then returns an empty string,
    // which stands for watching no folder.
    connect(noneButton, &QPushButton::clicked, folderEdit, &QLineEdit::clear);

    auto *buttons = new QDialogButtonBox(this);
    okButton = namedButton(buttons, apptext::kOk, QDialogButtonBox::AcceptRole, "OkButton");
    cancelButton = namedButton(buttons, apptext::kCancel, QDialogButtonBox::RejectRole, "CancelButton");
    okButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    adjustSize();
    centreOnScreen(this);
}

// The field can be typed into, so spaces around the path are dropped before its separators are
// turned back: on Windows " C:\runs " gives "C:/runs".
QString WatchedFolderDialog::folder() const
{
    return QDir::fromNativeSeparators(folderEdit->text().trimmed());
}
