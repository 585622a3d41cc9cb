#pragma once
// The dialogs of the watch and the watched folder: the folders with FIT
// files found on the mounted drives (the user ticks which to import and may
// add one), and the choice of the folder watched while the program is open.
#include <QDialog>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Asks for a folder; empty when cancelled. Tests put their own answer here.
using FolderChooser = std::function<QString(QWidget *parent, const QString &title, const QString &start)>;
QString askFolder(QWidget *parent, const QString &title, const QString &start);

class WatchImportDialog : public QDialog
{
    Q_OBJECT
  public:
    WatchImportDialog(const QStringList &found, FolderChooser chooser, QWidget *parent = nullptr);

    // The ticked folders, in the list's order.
    QStringList chosenFolders() const;
    // Folders the user added here, to be remembered.
    QStringList addedFolders() const { return m_added; }
    // "Přidat složku…" as a click would.
    void addFolder();

    QLabel *caption = nullptr;
    QListWidget *folderList = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *cancelButton = nullptr;

  private:
    void addItem(const QString &folder);
    void updateCaption();
    FolderChooser m_chooser;
    QStringList m_added;
};

class WatchedFolderDialog : public QDialog
{
    Q_OBJECT
  public:
    WatchedFolderDialog(const QString &current, FolderChooser chooser, QWidget *parent = nullptr);

    // The folder chosen; empty for none.
    QString folder() const;

    QLabel *caption = nullptr;
    QLineEdit *folderEdit = nullptr;
    QPushButton *chooseButton = nullptr;
    QPushButton *noneButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

  private:
    FolderChooser m_chooser;
};
