#pragma once
// "Detail záznamu č. N": the details of one run as label pairs and a table of
// per-kilometre splits. It shows what the core computed and computes nothing.
#include "runs/run_details.h"

#include <QDialog>
#include <QLocale>

class QLabel;
class QTableView;

class RunDetailsDialog : public QDialog
{
    Q_OBJECT
  public:
    RunDetailsDialog(const RunDetails &details, const QLocale &locale, QWidget *parent = nullptr);

    // The value label of a summary row, by its label text; nullptr if none.
    QLabel *valueLabel(const QString &label) const;
    QTableView *splitsTable() const { return m_splits; }

  private:
    std::vector<std::pair<QLabel *, QLabel *>> m_pairs;
    QTableView *m_splits = nullptr;
};
