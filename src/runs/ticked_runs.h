#pragma once
// The ticked runs, as run numbers in the order they were ticked. Rows are
// never stored: a rebuild of the grid reorders and adds rows, and the ticks
// must stay on their runs.
#include <QRect>
#include <QtGlobal>
#include <vector>

class TickedRuns
{
  public:
    // Appends without looking for duplicates; returns the new item's position.
    int add(qint32 value);
    // Position of the first item equal to value, or -1.
    int indexOf(qint32 value) const;
    // The first item; throws std::out_of_range on an empty list, as an index
    // past the end of any list does.
    qint32 first() const;
    // Removes the item at index and closes the gap; throws std::out_of_range
    // for a position outside the list.
    void remove(int index);
    int count() const { return int(m_items.size()); }
    qint32 at(int index) const;
    const std::vector<qint32> &items() const { return m_items; }

    // Unticks a ticked run, ticks an unticked one; true when it is ticked now.
    bool toggle(qint32 run);
    bool contains(qint32 run) const { return indexOf(run) >= 0; }

  private:
    std::vector<qint32> m_items;
};

// The check box of a run's cell: an outline 10 pixels across, centred with
// insets that truncate toward zero, and the mark two pixels inside it. Both
// rectangles are given with exclusive right and bottom edges, as drawn.
struct TickBox {
    QRect outline;
    QRect mark;
};
// cell: the cell's rectangle with inclusive edges, as QRect keeps them.
TickBox tickBox(const QRect &cell);
