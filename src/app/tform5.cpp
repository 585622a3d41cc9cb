/*
 * Lets the user pick a stored run from a list, shows its date, start time and comment, and writes
 * the edited comment back to the store. FormShow refills the list at each opening; picking a run
 * loads its comment into the memo and into ChosenRunComment, which a save later hands to
 * textToStore together with the edited text. Edits in the memo pass through keepWithinLimit, which
 * cuts what goes over the limit, while m_settingMemo exempts text that the program sets itself.
 * The handlers of the list and the buttons run inside guarded.
 */
#include "app/tform5.h"

#include "app/dialog_placement.h"
#include "base/messenger.h"
#include "runs/run_comment.h"
#include "store/track_store.h"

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

namespace
{
const QString kNoRun = QStringLiteral("N/A");
// Hints for an empty memo: the first while no run is chosen, the second once a run has been
// picked.
const QString kNoRecordPlaceholder = QStringLiteral("Zaznam nebyl vložen");
const QString kNoCommentPlaceholder = QStringLiteral("Komentář nebyl vložen");

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}
} // namespace

TForm5::TForm5(QWidget *parent, TrackStore &store, Messenger &messenger, const QLocale &locale, SavedFn saved)
    : QDialog(parent), m_store(store), m_messenger(messenger), m_locale(locale), m_saved(std::move(saved))
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Vložení komentáře"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    Label1 = makeLabel(this, "Label1", QStringLiteral("Volba záznamu:"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The prompt shows while no run is chosen, and is never an item.
    ComboBox1->setPlaceholderText(QStringLiteral("Vyberte záznam"));
    ComboBox1->setAccessibleName(Label1->text());
    Label1->setBuddy(ComboBox1);

    Label2 = makeLabel(this, "Label2", QStringLiteral("Datum záznamu:"));
    Label3 = makeLabel(this, "Label3", kNoRun);
    Label4 = makeLabel(this, "Label4", QStringLiteral("Start záznamu:"));
    Label5 = makeLabel(this, "Label5", kNoRun);
    Label6 = makeLabel(this, "Label6", QStringLiteral("Komentář:"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(Label6->text());
    // Tab moves on to the buttons, as in every other field of the dialog.
    Memo1->setTabChangesFocus(true);
    Memo1->setPlaceholderText(kNoRecordPlaceholder);
    Label6->setBuddy(Memo1);

    Button2 = new QPushButton(QStringLiteral("Uložit"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Storno"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter in the list must not save by accident; only a button saves.
    Button2->setAutoDefault(false);
    Button1->setAutoDefault(false);
    for (QLabel *l : {Label1, Label2, Label3, Label4, Label5, Label6})
        l->setTextInteractionFlags(Qt::NoTextInteraction);

    auto *facts = new QGridLayout;
    facts->setHorizontalSpacing(8);
    facts->setVerticalSpacing(4);
    facts->addWidget(Label2, 0, 0);
    facts->addWidget(Label3, 0, 1);
    facts->addWidget(Label4, 1, 0);
    facts->addWidget(Label5, 1, 1);
    facts->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    buttons->addWidget(Button1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(4);
    outer->addWidget(Label1);
    outer->addWidget(ComboBox1);
    outer->addSpacing(6);
    outer->addLayout(facts);
    outer->addSpacing(6);
    outer->addWidget(Label6);
    outer->addWidget(Memo1, 1);
    outer->addSpacing(6);
    outer->addLayout(buttons);
    // With the size fixed, the memo, the one row with a stretch factor, takes the height that the
    // other rows leave.
    setFixedSize(280, 319);

    // Tab reaches Storno before Uložit, although Uložit stands on the left.
    setTabOrder(ComboBox1, Memo1);
    setTabOrder(Memo1, Button1);
    setTabOrder(Button1, Button2);

    // The signal activated comes only from the user's choice, so setCurrentIndex in FormShow and
    // showNoRun loads no comment. It also comes when the same run is picked again, which reloads
    // the stored comment.
    connect(ComboBox1, &QComboBox::activated, this, [this] { guarded([this] { ComboBox1Select(); }); });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { keepWithinLimit(); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
}

// Qt does not support exceptions thrown through its event loop, so a handler's exception is caught
// here and passed on as an exception_ptr, or logged when no receiver is set.
template <typename Fn> void TForm5::guarded(Fn &&fn)
{
    try {
        fn();
    } catch (...) {
        if (m_onException)
            m_onException(std::current_exception());
        else
            qWarning("TForm5: an exception was not handled");
    }
}

// The dialog is centred before it is shown, so it does not appear in one place and then jump. A
// repeated call while it is visible leaves it where the user moved it.
void TForm5::setVisible(bool visible)
{
    if (visible && !isVisible())
        centreOnScreen(this);
    QDialog::setVisible(visible);
}

void TForm5::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) // not when only uncovered or restored
        guarded([this] { FormShow(); });
}

// Returns 0 for no choice, when the list's index is -1. FormShow and Button2Click test for that 0.
qint32 TForm5::chosenRun() const
{
    return ComboBox1->currentIndex() < 0 ? 0 : ComboBox1->currentData().toInt();
}

QString TForm5::memoText() const
{
    // The raw text, since the plain text of a document turns no-break spaces
    // into spaces, and the memo must hold the stored text exactly.
    QString s = Memo1->document()->toRawText();
    // Blocks are parted by U+2029 in the raw text. One character replaces one, so an index into
    // this string is also a cursor position in the document, which keepWithinLimit relies on.
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return s;
}

void TForm5::setMemo(const QString &editorText)
{
    // setPlainText emits textChanged before it returns; the flag makes keepWithinLimit ignore it.
    m_settingMemo = true;
    Memo1->setPlainText(editorText);
    m_settingMemo = false;
    // Read back from the memo rather than taken from the argument, so the next edit is compared
    // with what the editor really holds.
    m_lastMemoText = memoText();
    Memo1->moveCursor(QTextCursor::End);
}

void TForm5::showNoRun()
{
    ComboBox1->setCurrentIndex(-1);
    Label3->setText(kNoRun);
    Label5->setText(kNoRun);
    ChosenRunComment.clear();
    setMemo(QString());
    Memo1->setPlaceholderText(kNoRecordPlaceholder);
}

void TForm5::FormShow()
{
    // Must be read before clear, which drops the items and the choice with them.
    const qint32 chosen = chosenRun();
    const std::vector<qint32> runs = runcomment::runNumbers(m_store);
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    int keep = -1;
    for (qint32 run : runs) {
        // The count before the item is added is the index it will get: with runs 3, 5 and 8 and
        // run 5 chosen, keep becomes 1.
        if (run == chosen)
            keep = ComboBox1->count();
        ComboBox1->addItem(runcomment::runItemText(run), run);
    }
    // A run found again keeps its labels and the memo as they were, unsaved text included. With no
    // earlier choice keep is -1 and the prompt shows.
    ComboBox1->setCurrentIndex(keep);
    // Runs are never removed, so a chosen run is still there; should it
    // vanish all the same, nothing of it may stay on show.
    if (chosen != 0 && keep < 0)
        showNoRun();
}

void TForm5::ComboBox1Select()
{
    const std::optional<runcomment::RunChoice> c = runcomment::chooseRun(m_store, chosenRun());
    Memo1->setPlaceholderText(kNoCommentPlaceholder);
    // When chooseRun gives nothing, the fields are emptied, so that nothing of the run shown
    // before stands beside the new choice.
    if (!c) {
        Label3->clear();
        Label5->clear();
        ChosenRunComment.clear();
        setMemo(QString());
        return;
    }
    Label3->setText(runcomment::dateText(c->date, m_locale));
    Label5->setText(runcomment::timeText(c->start, m_locale));
    ChosenRunComment = c->comment;
    setMemo(runcomment::editorForm(c->comment));
}

void TForm5::Button2Click()
{
    const qint32 run = chosenRun();
    const QString stored = runcomment::textToStore(memoText(), ChosenRunComment);
    // With no run chosen the store is not touched. A failed write gives the same message, and in
    // both cases the dialog stays open with its text.
    if (run == 0 || !runcomment::storeComment(m_store, run, stored)) {
        m_messenger.information(QStringLiteral("Vyberte záznam."));
        return;
    }
    // The dialog keeps its state after closing, and FormShow does not reload the comment of a kept
    // run, so both the base text and the memo must match what was stored.
    ChosenRunComment = stored;
    if (memoText() != runcomment::editorForm(stored))
        setMemo(runcomment::editorForm(stored));
    // Called while the dialog is still open; if it throws, guarded catches that and accept is not
    // reached.
    if (m_saved)
        m_saved(run);
    accept();
}

void TForm5::Button1Click()
{
    reject();
}

void TForm5::keepWithinLimit()
{
    if (m_settingMemo)
        return;
    const QString now = memoText();
    // The limit applies to the length as stored, not to the number of characters in the editor.
    if (runcomment::storedLength(now) <= runcomment::kMaxChars) {
        m_lastMemoText = now;
        return;
    }
    // Comparing with the last accepted text lets the cut fall on what the edit brought in, rather
    // than on the end of the comment.
    const auto [from, to] = runcomment::excessOfEdit(m_lastMemoText, now);
    QTextCursor cursor(Memo1->document());
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    // Removing text emits textChanged again; the flag keeps this method from entering itself.
    m_settingMemo = true;
    cursor.removeSelectedText();
    m_settingMemo = false;
    cursor.setPosition(int(from));
    Memo1->setTextCursor(cursor);
    m_lastMemoText = memoText();
}
