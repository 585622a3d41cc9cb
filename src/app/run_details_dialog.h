#pragma once
// "Detail záznamu č. N": the details of one run as label pairs and a table of
// per-kilometre splits, and the time in each heart-rate zone. It shows what
// the core computed and computes nothing.
#include "runs/run_details.h"
#include "runs/zones.h"

#include <QDialog>
#include <QLocale>

class QLabel;
class QTableView;
class QTableWidget;

class RunDetailsDialog : public QDialog
{
    Q_OBJECT
  public:
    // `zones`: the time in zones under the set valid on the run's day; none
    // when no set holds then.
    RunDetailsDialog(const RunDetails &details, const std::optional<zones::RunZones> &zones,
                     const QLocale &locale, QWidget *parent = nullptr);
    RunDetailsDialog(const RunDetails &details, const QLocale &locale, QWidget *parent = nullptr)
        : RunDetailsDialog(details, std::nullopt, locale, parent)
    {
    }

    // The value label of a summary row, by its label text; nullptr if none.
    QLabel *valueLabel(const QString &label) const;
    QTableView *splitsTable() const { return m_splits; }
    // The zone rows, zone 5 first; nullptr when no set holds on the run's day.
    QTableWidget *zonesTable() const { return m_zones; }

  private:
    std::vector<std::pair<QLabel *, QLabel *>> m_pairs;
    QTableView *m_splits = nullptr;
    QTableWidget *m_zones = nullptr;
};
