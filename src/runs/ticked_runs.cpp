#include "runs/ticked_runs.h"

#include <algorithm>
#include <stdexcept>

int TickedRuns::add(qint32 value)
{
    m_items.push_back(value);
    return count() - 1;
}

int TickedRuns::indexOf(qint32 value) const
{
    auto it = std::find(m_items.begin(), m_items.end(), value);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

qint32 TickedRuns::first() const
{
    return at(0);
}

qint32 TickedRuns::at(int index) const
{
    if (index < 0 || index >= count())
        throw std::out_of_range("TickedRuns: index out of range");
    return m_items[size_t(index)];
}

void TickedRuns::remove(int index)
{
    if (index < 0 || index >= count())
        throw std::out_of_range("TickedRuns: index out of range");
    m_items.erase(m_items.begin() + index);
}

bool TickedRuns::toggle(qint32 run)
{
    const int i = indexOf(run);
    if (i >= 0) {
        remove(i);
        return false;
    }
    add(run);
    return true;
}

TickBox tickBox(const QRect &cell)
{
    // Exclusive right and bottom edges, so that the insets come out as the
    // grid has always drawn them (30 and 3 in a 70 x 17 cell).
    const int l = cell.left(), t = cell.top();
    const int r = cell.left() + cell.width(), b = cell.top() + cell.height();
    // C++ division truncates toward zero, as the insets need for tiny cells.
    const int dx = (r - l - 10) / 2;
    const int dy = (b - t - 10) / 2;
    TickBox box;
    box.outline = QRect(QPoint(l + dx, t + dy), QPoint(r - dx - 1, b - dy - 1));
    box.mark = QRect(QPoint(l + dx + 2, t + dy + 2), QPoint(r - dx - 3, b - dy - 3));
    return box;
}
