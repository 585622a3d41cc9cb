#pragma once
// "Historie úprav": the edits kept in the file, newest first, each with its
// number, when it was made and what it did. Any edit after which no other
// edit touched the same runs can be undone here; the rest say which edit must
// go first. Emptying the history, after a confirmation, is the only place in
// the window where stored data is given up for good.
#include "app/slot_guard.h"

#include <QDialog>
#include <QLocale>
#include <functional>

class Messenger;
class QLabel;
class QPushButton;
class QTableWidget;
class Workspace;

class EditHistoryDialog : public QDialog
{
    Q_OBJECT
  public:
    // `prepareForWriting` runs before every write, as for the window's own.
    EditHistoryDialog(Workspace &workspace, Messenger &messenger, const QLocale &locale,
                      std::function<void()> prepareForWriting, QWidget *parent = nullptr);

    void setExceptionHandler(SlotGuard::Handler handler) { m_guard.setHandler(std::move(handler)); }

    // Lists the edits again, the newest chosen.
    void refill();
    // "Vrátit vybranou úpravu".
    void undoSelected();
    // "Vyprázdnit historii…": asks, then forgets every edit.
    void purge();
    // The edit of the selected row, 0 for none.
    qint64 selectedEdit() const;
    // Selects the row of an edit.
    void selectEdit(qint64 edit);

    QTableWidget *list = nullptr;
    // Why the selected edit cannot be undone, or that the history is empty.
    QLabel *reason = nullptr;
    QPushButton *undoButton = nullptr;
    QPushButton *purgeButton = nullptr;
    QPushButton *closeButton = nullptr;

  signals:
    // An edit was undone here; `text` says which, for the status bar.
    void undone(const QString &text);

  private:
    void selectionChanged();

    Workspace &m_workspace;
    Messenger &m_msg;
    QLocale m_locale;
    QString m_when; // the format of the column "Kdy"
    std::function<void()> m_prepare;
    SlotGuard m_guard;
};
