#include "app/run_grid_view.h"

#include "runs/run_summary_text.h"
#include "runs/ticked_runs.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

RunGridView::RunGridView(QWidget *parent) : QTableView(parent) {}

void RunGridView::selectCell(const QModelIndex &index)
{
    if (index.isValid() && onSelectCell)
        onSelectCell(index.row(), index.column());
}

void RunGridView::mousePressEvent(QMouseEvent *event)
{
    // Only a plain left press selects a cell: Shift extends the range, and
    // the second press of a double click is no new click.
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) && !m_inDoubleClick)
        selectCell(index);
}

void RunGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_inDoubleClick = true;
    QTableView::mouseDoubleClickEvent(event);
    m_inDoubleClick = false;
}

void RunGridView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (currentIndex().isValid() && onToggleKey)
            onToggleKey(currentIndex().row());
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex() != before)
        selectCell(currentIndex());
}

void RunGridView::wheelEvent(QWheelEvent *event)
{
    // Each notch moves the current cell one row, as arrow keys do; the view
    // scrolls to keep it in sight.
    m_wheelRest += event->angleDelta().y();
    event->accept();
    while (m_wheelRest >= 120 || m_wheelRest <= -120) {
        const int step = m_wheelRest > 0 ? -1 : 1;
        m_wheelRest += step * 120;
        const QModelIndex cur = currentIndex().isValid() ? currentIndex() : model()->index(0, 0);
        const int row = cur.row() + step;
        if (row < 0 || row >= model()->rowCount())
            continue;
        const QModelIndex next = model()->index(row, cur.column());
        setCurrentIndex(next);
        scrollTo(next);
        selectCell(next);
    }
}

void RunGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.textElideMode = Qt::ElideRight;
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

    const QVariant check = index.data(Qt::CheckStateRole);
    if (index.column() != runtext::Vyber || !check.isValid())
        return; // the header and the empty row of an empty table get no box
    // The box is placed in the row's whole 17 pixels and the column's whole
    // width, grid line included, as the grid always placed it.
    const auto *table = qobject_cast<const QTableView *>(option.widget);
    const int line = (table && table->showGrid()) ? 1 : 0;
    const TickBox box = tickBox(option.rect.adjusted(0, 0, line, line));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::black, 0));
    // A 1-pixel pen outlines w + 1 by h + 1 pixels; the box's edges are
    // exclusive, so one is taken off.
    painter->drawRect(box.outline.adjusted(0, 0, -1, -1));
    if (check.toInt() == Qt::Checked)
        painter->fillRect(box.mark, Qt::black);
    painter->restore();
}

bool RunGridDelegate::editorEvent(QEvent *, QAbstractItemModel *, const QStyleOptionViewItem &,
                                  const QModelIndex &)
{
    // The view toggles ticks itself; the default check box handling of a
    // click would toggle a second time.
    return false;
}

bool RunGridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        const QString text = index.data(Qt::DisplayRole).toString();
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const int room = option.rect.width() - 2 * margin;
        if (!text.isEmpty() && opt.fontMetrics.horizontalAdvance(text) > room) {
            // A cut text is shown whole.
            QToolTip::showText(event->globalPos(), text, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
