#pragma once
// "Vložení komentáře": the user picks a run, sees its date, start and comment,
// edits the comment and saves it. The run list is rebuilt from the file each
// time the dialog is shown, so runs downloaded meanwhile are offered; the
// chosen run, its labels and the memo's text stay between showings.
#include "app/slot_guard.h"

#include <QDialog>
#include <QLocale>

class Messenger;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class Workspace;

class CommentDialog : public QDialog
{
    Q_OBJECT
  public:
    // Comments are stored through the workspace, whose notice shows them
    // wherever the run is shown; runs stored while the dialog is open are
    // offered at once.
    CommentDialog(QWidget *parent, Workspace &workspace, Messenger &messenger, const QLocale &locale);

    // Where exceptions of the handlers go, since none may leave a slot.
    void setExceptionHandler(SlotGuard::Handler handler) { m_guard.setHandler(std::move(handler)); }

    // Shown: the list from the runs that exist now; the chosen run stays
    // chosen while it exists, unless openOn() named another.
    void fillOnShow();
    // The next showing chooses `run` (the grid's current run) with its date,
    // start and comment; 0 keeps the run chosen before.
    void openOn(qint32 run) { m_openOn = run; }
    // A run picked in the list: its date, start time and comment.
    void runChosen();
    // "Uložit": stores the memo's text as the chosen run's comment and
    // closes. With no run chosen nothing is stored and the dialog stays.
    void saveComment();
    // "Storno": closes, storing nothing.
    void cancelClicked();

    // The memo's text as the user sees it, line breaks as LF.
    QString memoText() const;
    // The run chosen in the list, 0 for none.
    qint32 chosenRun() const;

    QLabel *runCaption = nullptr; // "Volba záznamu:"
    QComboBox *runBox = nullptr;
    QLabel *dateCaption = nullptr;    // "Datum záznamu:"
    QLabel *dateLabel = nullptr;      // the run's date
    QLabel *startCaption = nullptr;   // "Start záznamu:"
    QLabel *startLabel = nullptr;     // the run's start time
    QLabel *commentCaption = nullptr; // "Komentář:"
    QPlainTextEdit *memo = nullptr;
    QPushButton *saveButton = nullptr;   // "Uložit"
    QPushButton *cancelButton = nullptr; // "Storno"

    void setVisible(bool visible) override;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void showNoRun();
    void setMemo(const QString &editorText);
    // Cuts what was just typed or pasted so that the comment keeps its limit.
    void keepWithinLimit();

    Workspace &m_workspace;
    Messenger &m_messenger;
    QLocale m_locale;
    SlotGuard m_guard;
    // The comment read for the chosen run, exactly as stored.
    QString ChosenRunComment;
    // The memo's text before the last edit, to find what an edit inserted.
    QString m_lastMemoText;
    bool m_settingMemo = false;
    qint32 m_openOn = 0;
};
