/*
 * Serves a run's splits to a Qt view as a read-only table, taking splits and headers once at
 * construction and building cell texts only when asked.
 */
#include "runs/split_table_model.h"

#include <limits>

SplitTableModel::SplitTableModel(RunDetails::Splits splits, const QLocale &locale, QObject *parent)
    : QAbstractTableModel(parent), m_splits(std::move(splits)), m_locale(locale),
      m_headers(detailtext::splitHeaders())
{
}

int SplitTableModel::rowCount(const QModelIndex &parent) const
{
    // A view counts rows in an int; a run past that many kilometres is a
    // glitch, and its first two thousand million splits say enough.
    return parent.isValid() ? 0 : int(std::min<qsizetype>(m_splits.size(), std::numeric_limits<int>::max()));
}

int SplitTableModel::columnCount(const QModelIndex &parent) const
{
    // The headers set the width, so splitRow() must give its texts in the same order.
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant SplitTableModel::data(const QModelIndex &index, int role) const
{
    // Guards the unchecked m_splits[] below; the column needs no check, as value() tolerates one
    // past the end.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return detailtext::splitRow(m_splits[index.row()], m_locale).value(index.column());
}

QVariant SplitTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers fall through to Qt's default, which numbers them from 1.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
