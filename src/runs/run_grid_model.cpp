#include "runs/run_grid_model.h"

#include "store/track_store.h"

#include <algorithm>

RunGridModel::RunGridModel(const QLocale &locale, QObject *parent)
    : QAbstractTableModel(parent), m_fmt(locale)
{
}

void RunGridModel::fillRuns(const TrackStore &store)
{
    beginResetModel();
    m_runs = store.runs();
    m_rows.assign(m_runs.size(), QStringList());
    endResetModel();
}

const QStringList &RunGridModel::row(size_t i) const
{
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
    if (m_runs.empty()) {
        fillRuns(store);
        return;
    }
    for (qint32 run : changed) {
        std::optional<RunSummary> s = store.run(run);
        auto it = std::lower_bound(m_runs.begin(), m_runs.end(), run,
                                   [](const RunSummary &r, qint32 n) { return r.run < n; });
        const int row = int(it - m_runs.begin());
        const bool shown = it != m_runs.end() && it->run == run;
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
            m_rows[row].clear();
            emit dataChanged(index(row, 0), index(row, runtext::ColumnCount - 1));
        } else {
            beginInsertRows({}, row, row);
            m_runs.insert(it, *s);
            m_rows.insert(m_rows.begin() + row, QStringList());
            endInsertRows();
        }
    }
}

void RunGridModel::dropRow(int row)
{
    // The last run's row stays as the empty row under the header.
    if (m_runs.size() == 1) {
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
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    if (role == Qt::DisplayRole)
        return row(size_t(index.row()))[index.column()];
    if (role == Qt::CheckStateRole && index.column() == runtext::Vyber && m_ticks)
        return m_ticks->contains(m_runs[index.row()].run) ? Qt::Checked : Qt::Unchecked;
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
    return {};
}

QStringList RunGridModel::rowTexts(int gridRow) const
{
    if (gridRow < 1 || gridRow > int(m_rows.size()))
        return QStringList(runtext::ColumnCount, QString());
    return row(size_t(gridRow - 1));
}

int RunGridModel::rowOfRun(qint32 run) const
{
    auto it = std::lower_bound(m_runs.begin(), m_runs.end(), run,
                               [](const RunSummary &r, qint32 n) { return r.run < n; });
    return (it != m_runs.end() && it->run == run) ? int(it - m_runs.begin()) + 1 : -1;
}

Qt::ItemFlags RunGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == runtext::Vyber && index.row() < int(m_runs.size()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool RunGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != runtext::Vyber || !m_ticks ||
        index.row() >= int(m_runs.size()))
        return false;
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
