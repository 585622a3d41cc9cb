/*
 * Lets the user choose a run, edit its comment and store it through the workspace. The runcomment
 * functions turn stored text into editor text and back and measure its length, while the dialog
 * keeps the stored comment of the chosen run and the last memo text within the limit. Changes the
 * dialog makes to the memo itself are marked by m_settingMemo, so that keepWithinLimit answers
 * only to the user's edits. fillOnShow rebuilds the list at each showing and when runs change, and
 * leaves unsaved text alone unless another run is to be opened.
 */
#include "app/comment_dialog.h"

#include "app/app_texts.h"
#include "app/dialog_placement.h"
#include "app/dialog_texts.h"
#include "app/window_font.h"
#include "base/messenger.h"
#include "runs/run_comment.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <utility>

namespace
{
const QString kNoRun = QString::fromUtf8(dialogtext::kNoValue);
const QString kNoRecordPlaceholder = QString::fromUtf8(dialogtext::kNoRecordPlaceholder);
const QString kNoCommentPlaceholder = QString::fromUtf8(dialogtext::kNoCommentPlaceholder);

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}
} // namespace

CommentDialog::CommentDialog(QWidget *parent, Workspace &workspace, Messenger &messenger,
                             const QLocale &locale)
    : QDialog(parent), m_workspace(workspace), m_messenger(messenger), m_locale(locale)
{
    setObjectName(QStringLiteral("CommentDialog"));
    setWindowTitle(QString::fromUtf8(dialogtext::kCommentTitle));
    setFont(windowFont(QStringLiteral("Tahoma")));

    runCaption = makeLabel(this, "runCaption", QString::fromUtf8(dialogtext::kRunCaption));
    runBox = new QComboBox(this);
    runBox->setObjectName(QStringLiteral("runBox"));
    // The prompt shows while no run is chosen, and is never an item.
    runBox->setPlaceholderText(QString::fromUtf8(dialogtext::kChooseRun));
    runBox->setAccessibleName(runCaption->text());
    runCaption->setBuddy(runBox);

    dateCaption = makeLabel(this, "dateCaption", QString::fromUtf8(dialogtext::kDateCaption));
    dateLabel = makeLabel(this, "dateLabel", kNoRun);
    startCaption = makeLabel(this, "startCaption", QString::fromUtf8(dialogtext::kStartCaption));
    startLabel = makeLabel(this, "startLabel", kNoRun);
    commentCaption = makeLabel(this, "commentCaption", QString::fromUtf8(dialogtext::kCommentCaption));

    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setAccessibleName(commentCaption->text());
    // Tab moves on to the buttons, as in every other field of the dialog.
    memo->setTabChangesFocus(true);
    // This prompt stands for "no run chosen"; runChosen replaces it with the one for a run without
    // a comment.
    memo->setPlaceholderText(kNoRecordPlaceholder);
    commentCaption->setBuddy(memo);

    saveButton = new QPushButton(QString::fromUtf8(apptext::kSave), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    cancelButton = new QPushButton(QString::fromUtf8(apptext::kCancel), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Enter in the list must not save by accident; only a button saves.
    saveButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    for (QLabel *l : {runCaption, dateCaption, dateLabel, startCaption, startLabel, commentCaption})
        l->setTextInteractionFlags(Qt::NoTextInteraction);

    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(8);
    facts->setVerticalSpacing(4);
    facts->addWidget(dateCaption, 0, 0);
    facts->addWidget(dateLabel, 0, 1);
    facts->addWidget(startCaption, 1, 0);
    facts->addWidget(startLabel, 1, 1);
    facts->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(saveButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(4);
    outer->addWidget(runCaption);
    outer->addWidget(runBox);
    outer->addSpacing(6);
    outer->addLayout(facts);
    outer->addSpacing(6);
    outer->addWidget(commentCaption);
    outer->addWidget(memo, 1);
    outer->addSpacing(6);
    outer->addLayout(buttons);
    setFixedSize(280, 319);

    // Tab goes from the memo to Cancel and only then to Save, although Save lies to the left.
    setTabOrder(runBox, memo);
    setTabOrder(memo, cancelButton);
    setTabOrder(cancelButton, saveButton);

    // activated comes only from the user's own choice and not from setCurrentIndex, so fillOnShow
    // has to call runChosen itself when it selects a run.
    connect(runBox, &QComboBox::activated, this, [this] { m_guard([this] { runChosen(); }); });
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { keepWithinLimit(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { m_guard([this] { saveComment(); }); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { m_guard([this] { cancelClicked(); }); });
    // Runs stored while the dialog is open are offered at once.
    connect(&m_workspace, &Workspace::runsChanged, this, [this] {
        // A hidden dialog needs no refill here, since its next showEvent reads the runs again.
        if (isVisible())
            m_guard([this] { fillOnShow(); });
    });
}

void CommentDialog::setVisible(bool visible)
{
    // Centred only on the way from hidden to shown, so showing an open dialog again leaves it
    // where the user moved it.
    if (visible && !isVisible())
        centreOnScreen(this);
    QDialog::setVisible(visible);
}

void CommentDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) // not when only uncovered or restored
        m_guard([this] { fillOnShow(); });
}

qint32 CommentDialog::chosenRun() const
{
    // 0 means that no run is chosen, here and in saveComment and fillOnShow, so no run may carry
    // that number.
    return runBox->currentIndex() < 0 ? 0 : runBox->currentData().toInt();
}

QString CommentDialog::memoText() const
{
    // The raw text, since the plain text of a document turns no-break spaces
    // into spaces, and the memo must hold the stored text exactly.
    QString s = memo->document()->toRawText();
    // The raw text parts its paragraphs with U+2029. One character replaces one, so an index into
    // this text is also a cursor position in the document, which keepWithinLimit relies on.
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

void CommentDialog::setMemo(const QString &editorText)
{
    // setPlainText emits textChanged before it returns. Without the flag, keepWithinLimit would
    // compare the new run's text with the previous run's and could cut a long stored comment.
    m_settingMemo = true;
    memo->setPlainText(editorText);
    m_settingMemo = false;
    // Read back from the document, so that the next edit is compared with what the memo really
    // holds.
    m_lastMemoText = memoText();
    memo->moveCursor(QTextCursor::End);
}

void CommentDialog::showNoRun()
{
    runBox->setCurrentIndex(-1);
    dateLabel->setText(kNoRun);
    startLabel->setText(kNoRun);
    ChosenRunComment.clear();
    setMemo(QString());
    memo->setPlaceholderText(kNoRecordPlaceholder);
}

void CommentDialog::fillOnShow()
{
    // Taken once and reset, so a refill caused by newly stored runs does not jump back to the run
    // the dialog was opened on.
    const qint32 open = std::exchange(m_openOn, 0);
    // Has to be read before clear(), which loses the current item.
    const qint32 chosen = chosenRun();
    const std::vector<runcomment::RunItem> runs = runcomment::runItems(m_workspace.store(), m_locale);
    const QSignalBlocker block(runBox);
    runBox->clear();
    // Both stay -1 when the run is not in the list. The count taken just before addItem is the
    // index the item will get: with two items already in, the next one is at 2.
    int keep = -1, openAt = -1;
    for (const runcomment::RunItem &item : runs) {
        if (item.run == chosen)
            keep = runBox->count();
        if (item.run == open)
            openAt = runBox->count();
        runBox->addItem(item.text, item.run);
    }
    // The run the user has in front of them in the grid, with what it holds
    // now; choosing the same run again would drop text typed and not saved.
    if (openAt >= 0 && open != chosen) {
        runBox->setCurrentIndex(openAt);
        runChosen();
        return;
    }
    // The earlier choice comes back without runChosen, which would load the stored comment over
    // text not yet saved. An index of -1 brings back the prompt.
    runBox->setCurrentIndex(keep);
    // Runs are never removed, so a chosen run is still there; should it
    // vanish all the same, nothing of it may stay on show.
    if (chosen != 0 && keep < 0)
        showNoRun();
}

void CommentDialog::runChosen()
{
    const std::optional<runcomment::RunChoice> c = runcomment::chooseRun(m_workspace.store(), chosenRun());
    memo->setPlaceholderText(kNoCommentPlaceholder);
    // No comment can be read for this choice, so the facts and the memo are emptied and nothing of
    // the run chosen before stays on show.
    if (!c) {
        dateLabel->clear();
        startLabel->clear();
        ChosenRunComment.clear();
        setMemo(QString());
        return;
    }
    dateLabel->setText(runcomment::dateText(c->date, m_locale));
    startLabel->setText(runcomment::timeText(c->start, m_locale));
    // The stored form is kept beside the editor form, because saveComment gives it to textToStore
    // together with the memo's text.
    ChosenRunComment = c->comment;
    setMemo(runcomment::editorForm(c->comment));
}

void CommentDialog::saveComment()
{
    const qint32 run = chosenRun();
    const QString stored = runcomment::textToStore(memoText(), ChosenRunComment);
    // With no run chosen setComment is not called at all. If it refuses the run, the same message
    // appears, and the dialog stays open with the typed text.
    if (run == 0 || !m_workspace.setComment(run, stored)) {
        m_messenger.information(QString::fromUtf8(dialogtext::kChooseRunSentence));
        return;
    }
    ChosenRunComment = stored;
    // fillOnShow does not reload a run that is still chosen, so the memo must already match what
    // was stored when the dialog closes. It is rewritten only if the two differ.
    if (memoText() != runcomment::editorForm(stored))
        setMemo(runcomment::editorForm(stored));
    accept();
}

void CommentDialog::cancelClicked()
{
    reject();
}

void CommentDialog::keepWithinLimit()
{
    if (m_settingMemo)
        return;
    const QString now = memoText();
    // The limit applies to the length the text will have when stored, which need not be the number
    // of characters in the memo.
    if (runcomment::storedLength(now) <= runcomment::kMaxChars) {
        m_lastMemoText = now;
        return;
    }
    // The part to remove is found by comparing the last accepted text with the new one, so
    // m_lastMemoText must still hold the text from before this edit.
    const auto [from, to] = runcomment::excessOfEdit(m_lastMemoText, now);
    QTextCursor cursor(memo->document());
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    // Removing text emits textChanged again; the flag keeps this method from running inside
    // itself.
    m_settingMemo = true;
    cursor.removeSelectedText();
    m_settingMemo = false;
    // The cursor is left where the removed part began, so the user can go on typing at that place.
    cursor.setPosition(int(from));
    memo->setTextCursor(cursor);
    m_lastMemoText = memoText();
}
