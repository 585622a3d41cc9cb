#pragma once
// The per-kilometre splits of one run as a table model: the details window
// shows it through a view, which asks only for the rows on screen, so a run
// of any length opens at once.
#include "runs/run_details.h"

#include <QAbstractTableModel>
#include <QLocale>

class SplitTableModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    SplitTableModel(RunDetails::Splits splits, const QLocale &locale, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    RunDetails::Splits m_splits;
    QLocale m_locale;
    QStringList m_headers;
};
