/*
 * Shows the edit history as a table read from the workspace's store and lets the user undo one
 * edit or empty the whole history. The table is the dialog's only record of the edits: the
 * selected row's first cell gives the edit's number, and the row count gives how many a purge will
 * name. Each change of selection works out again whether that edit can be undone, and the undo
 * button's state carries the answer to undoSelected(). Both writing actions run the caller's
 * preparation first and refill the table afterwards, so rows and buttons follow the store.
 */
#include "app/edit_history_dialog.h"

#include "app/app_texts.h"
#include "app/dialog_placement.h"
#include "app/edit_texts.h"
#include "base/messenger.h"
#include "runs/edit_text.h"
#include "runs/run_summary_text.h"
#include "workspace/workspace.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// The header labels in the constructor are listed in this order, and ColumnCount stays last so
// that it gives the table's width.
enum Column { EditColumn, WhenColumn, WhatColumn, ColumnCount };

QPushButton *button(const char *text, const char *objectName, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    // The accessible name is the caption without its ellipsis, so "Vyprázdnit historii…" becomes
    // "Vyprázdnit historii".
    b->setAccessibleName(b->text().remove(QStringLiteral("…")));
    // Enter in the list must not undo or empty anything by surprise.
    b->setAutoDefault(false);
    return b;
}

} // namespace

EditHistoryDialog::EditHistoryDialog(Workspace &workspace, Messenger &messenger, const QLocale &locale,
                                     std::function<void()> prepareForWriting, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_msg(messenger), m_locale(locale),
      m_prepare(std::move(prepareForWriting))
{
    setObjectName(QStringLiteral("EditHistoryDialog"));
    setWindowTitle(QString::fromUtf8(edittext::kHistoryTitle));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setLocale(locale);
    // The locale's short date and time, the year in four digits as the run
    // list shows it.
    m_when = runtext::shortDateFormat(locale) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);

    auto *layout = new QVBoxLayout(this);
    list = new QTableWidget(0, ColumnCount, this);
    list->setObjectName(QStringLiteral("EditList"));
    list->setAccessibleName(windowTitle());
    list->setHorizontalHeaderLabels({QString::fromUtf8(edittext::kColumnEdit),
                                     QString::fromUtf8(edittext::kColumnWhen),
                                     QString::fromUtf8(edittext::kColumnWhat)});
    list->verticalHeader()->setVisible(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Selecting whole rows puts the first column's cell in every selection, which selectedEdit()
    // relies on to find the number.
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setWordWrap(false);
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->horizontalHeader()->setSectionResizeMode(EditColumn, QHeaderView::ResizeToContents);
    list->horizontalHeader()->setSectionResizeMode(WhenColumn, QHeaderView::ResizeToContents);
    list->horizontalHeader()->setStretchLastSection(true);
    list->setMinimumSize(560, 260);
    layout->addWidget(list);

    reason = new QLabel(this);
    reason->setObjectName(QStringLiteral("Reason"));
    reason->setWordWrap(true);
    layout->addWidget(reason);

    auto *buttons = new QHBoxLayout;
    undoButton = button(edittext::kUndoSelected, "UndoButton", this);
    purgeButton = button(edittext::kPurge, "PurgeButton", this);
    closeButton = button(apptext::kClose, "CloseButton", this);
    buttons->addWidget(undoButton);
    buttons->addWidget(purgeButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);

    connect(list, &QTableWidget::itemSelectionChanged, this,
            [this] { m_guard([this] { selectionChanged(); }); });
    connect(undoButton, &QPushButton::clicked, this, [this] { m_guard([this] { undoSelected(); }); });
    connect(purgeButton, &QPushButton::clicked, this, [this] { m_guard([this] { purge(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    // The first fill needs the label and buttons created above, since it sets their text and
    // state. Centring comes last because it reckons from the window's size, which adjustSize()
    // settles.
    refill();
    adjustSize();
    centreOnScreen(this);
}

// Called at construction and after each undo or purge. It replaces all rows, so a selection made
// before is lost and the first row is chosen instead.
void EditHistoryDialog::refill()
{
    const std::vector<TrackStore::Edit> edits = m_workspace.store().edits();
    list->clearContents();
    list->setRowCount(int(edits.size()));
    for (int row = 0; row < int(edits.size()); ++row) {
        const TrackStore::Edit &e = edits[size_t(row)];
        auto *number = new QTableWidgetItem(QString::number(e.id));
        // The number is also kept as data, so that selectedEdit() and selectEdit() need not parse
        // the displayed text.
        number->setData(Qt::UserRole, e.id);
        list->setItem(row, EditColumn, number);
        list->setItem(
            row, WhenColumn,
            new QTableWidgetItem(m_locale.toString(QDateTime::fromMSecsSinceEpoch(e.madeUtcMs), m_when)));
        list->setItem(row, WhatColumn, new QTableWidgetItem(runtext::editDescription(e)));
    }
    purgeButton->setEnabled(!edits.empty());
    if (!edits.empty())
        list->selectRow(0);
    // An empty table has no row to select, so the reason and the undo button are brought up to
    // date by a direct call rather than left to the selection signal.
    selectionChanged();
}

qint64 EditHistoryDialog::selectedEdit() const
{
    const QList<QTableWidgetItem *> chosen = list->selectedItems();
    for (const QTableWidgetItem *item : chosen)
        if (item->column() == EditColumn)
            return item->data(Qt::UserRole).toLongLong();
    return 0;
}

// A number that is not in the list leaves the selection as it was.
void EditHistoryDialog::selectEdit(qint64 edit)
{
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->item(row, EditColumn)->data(Qt::UserRole).toLongLong() == edit) {
            list->selectRow(row);
            return;
        }
}

// An empty `why` means the edit can be undone. If edit 7 stands in the way of the selected edit 4,
// the text names both numbers and the button is disabled; without such a later edit the text stays
// empty and the button is enabled.
void EditHistoryDialog::selectionChanged()
{
    const qint64 edit = selectedEdit();
    QString why;
    if (list->rowCount() == 0)
        why = QString::fromUtf8(edittext::kHistoryEmpty);
    else if (edit == 0)
        why = QString::fromUtf8(edittext::kChooseEdit);
    else if (const std::optional<TrackStore::Edit> later = m_workspace.store().blockingEdit(edit))
        why = editBlockedText(edit, later->id);
    undoButton->setEnabled(edit != 0 && why.isEmpty());
    reason->setText(why);
    // The reason is what a screen reader says for the disabled button.
    undoButton->setAccessibleDescription(why);
}

void EditHistoryDialog::undoSelected()
{
    const qint64 edit = selectedEdit();
    // The method is public and can be called without a click, so it checks the button's state,
    // which holds the last answer of selectionChanged().
    if (edit == 0 || !undoButton->isEnabled())
        return;
    // An exception here, or in the undo itself, skips the refill and the signal, so the list keeps
    // its rows and no undo is announced.
    m_prepare();
    const TrackStore::Edit done = m_workspace.undo(edit);
    refill();
    emit undone(QString::fromUtf8(edittext::kUndone).arg(done.id).arg(runtext::editDescription(done)));
}

void EditHistoryDialog::purge()
{
    // The count in the question is that of the rows shown. With no rows the test ends before the
    // question is asked.
    const int count = list->rowCount();
    if (count == 0 || !m_msg.confirm(MsgKind::Confirmation, edittext::purgeQuestion(count)))
        return;
    m_prepare();
    // Everything made up to now, this very millisecond included.
    m_workspace.purgeEdits(QDateTime::currentMSecsSinceEpoch() + 1);
    refill();
}
