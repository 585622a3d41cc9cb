#pragma once
// The run grid's view: the tick column drawn and toggled as the grid always
// did, on top of QTableView's own mouse and key handling.
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class RunGridView : public QTableView
{
    Q_OBJECT
  public:
    explicit RunGridView(QWidget *parent = nullptr);

    // Called with the model row and column of the cell that a plain click, a
    // key or a wheel notch makes current (selectCell).
    std::function<void(int row, int column)> onSelectCell;
    // Called with the model row on Space.
    std::function<void(int row)> onToggleKey;

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

  private:
    void selectCell(const QModelIndex &index);
    bool m_inDoubleClick = false;
    int m_wheelRest = 0;
};

// Draws every cell as QStyledItemDelegate does, elided with "…", but the tick
// column as the grid's own outline and mark, never as a style check box.
class RunGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

  protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
