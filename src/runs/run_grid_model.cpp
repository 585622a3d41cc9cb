/*
 * Holds the run summaries in m_runs and their cell texts in m_rows, two parallel lists that change
 * together, so that one index serves both. fillRuns reads the whole store, while updateRuns
 * fetches single runs and edits, inserts, moves or drops their rows. The sort column and order
 * outlive each refill, and before() turns them into the one ordering that both sorting and placing
 * single rows depend on. Texts start as empty lists and are made by row() when a view or rowTexts
 * asks for them. Ticks live outside the model and are reached through m_ticks, which may be null.
 */
#include "runs/run_grid_model.h"

#include "store/track_store.h"

#include <QCollatorSortKey>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{

// Gives -1, 0 or 1 from the < operator alone. Subtracting instead could overflow for large
// millisecond values.
template <typename T> int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A figure that is not a number sorts below every number, so that the
// order stays an order.
int threeWay(double a, double b)
{
    // Not-a-number compares false with everything and would seem equal to every figure, which
    // breaks the strict ordering std::stable_sort and std::upper_bound need. It ties with minus
    // infinity here, and such ties fall to the run number in before().
    constexpr double low = -std::numeric_limits<double>::infinity();
    // The explicit <double> picks the template; a plain call would choose this overload again and
    // recurse without end.
    return threeWay<double>(std::isnan(a) ? low : a, std::isnan(b) ? low : b);
}

} // namespace

RunGridModel::RunGridModel(const QLocale &locale, QObject *parent)
    : QAbstractTableModel(parent), m_fmt(locale), m_collator(locale)
{
    // Digits inside texts compare by value, so "Lap 9" sorts before "Lap 10". Sort keys made from
    // this collator follow the same rule.
    m_collator.setNumericMode(true);
}

void RunGridModel::fillRuns(const TrackStore &store)
{
    beginResetModel();
    m_runs = store.runs();
    // One empty list per run: the size has to match m_runs at once, while row() fills in the texts
    // later.
    m_rows.assign(m_runs.size(), QStringList());
    // The file lists the runs by number, the order of the first start.
    if (m_sortColumn != runtext::Cislo || m_sortOrder != Qt::AscendingOrder)
        sortRows();
    endResetModel();
}

bool RunGridModel::textSort() const
{
    return m_sortColumn == runtext::Komentar || m_sortColumn == runtext::SportColumn;
}

QString RunGridModel::sortText(const RunSummary &run) const
{
    return m_sortColumn == runtext::Komentar ? run.comment : runtext::sportLabel(run.sport);
}

// Compares in rising order whatever m_sortOrder says; before() applies the direction. A result of
// 0 is no final answer, as before() then goes on to the run number.
int RunGridModel::compareIn(const RunSummary &a, const RunSummary &b) const
{
    switch (m_sortColumn) {
    case runtext::Vyber: {
        // Without a tick list both sides are false, so the rows fall back to run number order. A
        // ticked run gives -1, which puts it first when rising.
        const bool ta = m_ticks && m_ticks->contains(a.run), tb = m_ticks && m_ticks->contains(b.run);
        return ta == tb ? 0 : (ta ? -1 : 1);
    }
    case runtext::Datum:
        return threeWay(a.startLocalMs(), b.startLocalMs());
    case runtext::Delka:
        return threeWay(a.durationMs(), b.durationMs());
    case runtext::Rychlost:
        return threeWay(a.avgSpeed(), b.avgSpeed());
    case runtext::Prevyseni:
        return threeWay(a.maxRise(), b.maxRise());
    case runtext::Trasa:
        return threeWay(a.routeKm, b.routeKm);
    case runtext::Komentar:
    case runtext::SportColumn:
        return m_collator.compare(sortText(a), sortText(b));
    default:
        return threeWay(a.run, b.run);
    }
}

bool RunGridModel::before(const RunSummary &a, const RunSummary &b) const
{
    // The run number settles ties, and the falling order reverses it too: runs 3 and 5 with the
    // same distance stand as 3, 5 when rising and as 5, 3 when falling.
    int c = compareIn(a, b);
    if (c == 0)
        c = threeWay(a.run, b.run);
    return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
}

// Reorders the data without telling the views, so the caller has to wrap it in a reset or in
// layout signals. It sorts a list of indexes first and then moves summaries and texts together,
// which keeps texts already made.
std::vector<int> RunGridModel::sortRows()
{
    const size_t n = m_runs.size();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    if (textSort()) {
        // A key per run rather than the collator per comparison: sorting ten
        // thousand comments stays a matter of milliseconds.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        for (const RunSummary &r : m_runs)
            keys.push_back(m_collator.sortKey(sortText(r)));
        std::stable_sort(order.begin(), order.end(), [&](int i, int j) {
            // This has to order exactly as before() does, tie-break included, because updateRuns
            // and moveIntoOrder later search these rows by halving with before().
            int c = keys[size_t(i)].compare(keys[size_t(j)]);
            if (c == 0)
                c = threeWay(m_runs[size_t(i)].run, m_runs[size_t(j)].run);
            return ascending ? c < 0 : c > 0;
        });
    } else {
        std::stable_sort(order.begin(), order.end(),
                         [&](int i, int j) { return before(m_runs[size_t(i)], m_runs[size_t(j)]); });
    }
    std::vector<RunSummary> runs;
    std::vector<QStringList> rows;
    runs.reserve(n);
    rows.reserve(n);
    std::vector<int> newRow(n);
    for (size_t k = 0; k < n; ++k) {
        // order maps new rows to old ones and newRow is its inverse. Runs 9, 2, 5 sorted rising
        // give order {1, 2, 0} and newRow {2, 0, 1}: run 9 goes from row 0 to row 2.
        const size_t old = size_t(order[k]);
        newRow[old] = int(k);
        runs.push_back(std::move(m_runs[old]));
        rows.push_back(std::move(m_rows[old]));
    }
    m_runs = std::move(runs);
    m_rows = std::move(rows);
    return newRow;
}

void RunGridModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the table leaves the order in force as it was, for later inserts as well.
    if (column < 0 || column >= runtext::ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    // Has to come before the rows move and before the persistent indexes are read, since views and
    // selection models may save their positions as persistent indexes in answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> newRow = sortRows();
    // The current cell and the selection stay on their runs.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // With no runs newRow is empty, yet an index may stand on the placeholder row; it is kept as
    // it is.
    for (const QModelIndex &i : from)
        to << (i.row() < int(newRow.size()) ? index(newRow[size_t(i.row())], i.column()) : i);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const QStringList &RunGridModel::row(size_t i) const
{
    // An empty list marks texts not made yet, so clearing a row is enough to have it rebuilt from
    // its summary. The reference holds until m_rows is next changed.
    QStringList &r = m_rows[i];
    if (r.isEmpty()) {
        r = m_fmt.rowTexts(m_runs[i]);
        fillRouteLengths(i);
    }
    return r;
}

void RunGridModel::fillRouteLengths(size_t i) const
{
    m_rows[i][runtext::Trasa] = m_fmt.routeKm(m_runs[i].routeKm);
}

void RunGridModel::updateRuns(const TrackStore &store, const std::vector<qint32> &changed)
{
    // The placeholder already counts as one row, so announcing an insertion would make a view
    // count two. The reset in fillRuns replaces it instead.
    if (m_runs.empty()) {
        fillRuns(store);
        return;
    }
    for (qint32 run : changed) {
        std::optional<RunSummary> s = store.run(run);
        auto it =
            std::find_if(m_runs.begin(), m_runs.end(), [run](const RunSummary &r) { return r.run == run; });
        const int row = int(it - m_runs.begin());
        const bool shown = it != m_runs.end();
        if (!s) {
            // A deleted run leaves the list and the ticks, so that no later
            // action on the ticked runs names a run that is gone.
            if (m_ticks && m_ticks->contains(run))
                m_ticks->remove(m_ticks->indexOf(run));
            if (shown)
                dropRow(row);
            continue;
        }
        if (shown) {
            *it = *s;
            // The old texts go before the signal, as a view may ask for the new ones while
            // handling it. The row moves afterwards, since dataChanged names its present place.
            m_rows[size_t(row)].clear();
            emit dataChanged(index(row, 0), index(row, runtext::ColumnCount - 1));
            moveIntoOrder(row);
        } else {
            // Where the order in force puts it among the rows.
            const auto at =
                std::upper_bound(m_runs.begin(), m_runs.end(), *s,
                                 [this](const RunSummary &v, const RunSummary &e) { return before(v, e); });
            const int to = int(at - m_runs.begin());
            beginInsertRows({}, to, to);
            m_runs.insert(at, *s);
            m_rows.insert(m_rows.begin() + to, QStringList());
            endInsertRows();
        }
    }
}

// Expects the summary at row to be replaced already. The searches leave that row out, because its
// new value may break the order they rely on.
void RunGridModel::moveIntoOrder(int row)
{
    // The other rows are in order already, so the row's place is found by
    // halving the side it has to go to.
    const RunSummary &r = m_runs[size_t(row)];
    const auto goesBefore = [this](const RunSummary &v, const RunSummary &e) { return before(v, e); };
    const auto first = m_runs.begin();
    int to = row;         // the row's index once moved
    int destination = -1; // where beginMoveRows puts it, counted before the move
    if (row > 0 && before(r, m_runs[size_t(row - 1)])) {
        to = int(std::upper_bound(first, first + row, r, goesBefore) - first);
        destination = to;
    } else if (row + 1 < int(m_runs.size()) && before(m_runs[size_t(row + 1)], r)) {
        // Qt counts the destination with the moving row still in place. Moving row 1 behind row 3
        // gives destination 4, but erasing it first shifts the rest up, so it is inserted at 3.
        destination = int(std::upper_bound(first + row + 1, m_runs.end(), r, goesBefore) - first);
        to = destination - 1;
    }
    // Neither neighbour is on the wrong side, so the row stays. Qt also refuses a move onto the
    // row itself or right behind it, which the two neighbour checks above rule out.
    if (destination < 0)
        return;
    beginMoveRows({}, row, row, {}, destination);
    RunSummary moved = std::move(m_runs[size_t(row)]);
    QStringList texts = std::move(m_rows[size_t(row)]);
    m_runs.erase(m_runs.begin() + row);
    m_rows.erase(m_rows.begin() + row);
    m_runs.insert(m_runs.begin() + to, std::move(moved));
    m_rows.insert(m_rows.begin() + to, std::move(texts));
    endMoveRows();
}

void RunGridModel::dropRow(int row)
{
    // The last run's row stays as the empty row under the header.
    if (m_runs.size() == 1) {
        // A reset rather than a removal: rowCount is 1 before and after, so a removal signal would
        // not match the count.
        beginResetModel();
        m_runs.clear();
        m_rows.clear();
        endResetModel();
        return;
    }
    beginRemoveRows({}, row, row);
    m_runs.erase(m_runs.begin() + row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

int RunGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : std::max<int>(1, int(m_rows.size()));
}

int RunGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : runtext::ColumnCount;
}

QVariant RunGridModel::data(const QModelIndex &index, int role) const
{
    // The placeholder row has an index but no entry in m_rows, and stays blank in every role.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    if (role == Qt::DisplayRole)
        return row(size_t(index.row()))[index.column()];
    if (role == Qt::CheckStateRole && index.column() == runtext::Vyber && m_ticks)
        return m_ticks->contains(m_runs[index.row()].run) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole) {
        // Numbers, dates and times line up on their right edge, as figures
        // are compared down a column.
        switch (index.column()) {
        case runtext::Cislo:
        case runtext::Datum:
        case runtext::Delka:
        case runtext::Rychlost:
        case runtext::Prevyseni:
        case runtext::Trasa:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        default:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
    if (role == Qt::AccessibleTextRole && index.column() == runtext::Vyber)
        return runtext::headers().at(runtext::Vyber);
    if (role == Qt::ToolTipRole && index.column() == runtext::Komentar &&
        !m_runs[index.row()].comment.isEmpty())
        return m_runs[index.row()].comment;
    if (role == Qt::ToolTipRole && index.column() == runtext::SportColumn)
        return runtext::sportLabel(m_runs[index.row()].sport);
    return {};
}

QVariant RunGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < runtext::ColumnCount)
        return runtext::headers().at(section);
    // A first click on a header sorts rising, whatever the style's habit.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    return {};
}

QStringList RunGridModel::rowTexts(int gridRow) const
{
    // Grid row 1 is model row 0. Rows outside the runs, the header and the placeholder included,
    // give one empty string per column, so that the caller can index by column.
    if (gridRow < 1 || gridRow > int(m_rows.size()))
        return QStringList(runtext::ColumnCount, QString());
    return row(size_t(gridRow - 1));
}

int RunGridModel::rowOfRun(qint32 run) const
{
    auto it = std::find_if(m_runs.begin(), m_runs.end(), [run](const RunSummary &r) { return r.run == run; });
    // Returns the grid row, one above the index in m_runs, as rowTexts takes it; toggleRow needs
    // one less.
    return it != m_runs.end() ? int(it - m_runs.begin()) + 1 : -1;
}

Qt::ItemFlags RunGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The placeholder row gets no check box flag, as there is no run to tick.
    if (index.isValid() && index.column() == runtext::Vyber && index.row() < int(m_runs.size()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RunGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != runtext::Vyber || !m_ticks ||
        index.row() >= int(m_runs.size()))
        return false;
    // A partly checked value counts as unticked. A state that already holds is reported as success
    // without a toggle, which would turn it the other way.
    const bool want = value.toInt() == Qt::Checked;
    if (m_ticks->contains(m_runs[index.row()].run) == want)
        return true;
    return toggleRow(index.row());
}

bool RunGridModel::toggleRow(int modelRow)
{
    if (!m_ticks || modelRow < 0 || modelRow >= int(m_runs.size()))
        return false;
    m_ticks->toggle(m_runs[size_t(modelRow)].run);
    const QModelIndex i = index(modelRow, runtext::Vyber);
    emit dataChanged(i, i, {Qt::CheckStateRole});
    return true;
}
