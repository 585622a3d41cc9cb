#pragma once
// The rows of the run list: one per run, in rising run number until the
// user sorts by another column, and at least one row under the header even
// for an empty table, so that the grid still shows an (empty) row where the
// runs will appear and its current cell always has a row to stand on.
#include "runs/run_summary_text.h"
#include "runs/ticked_runs.h"
#include "store/track_point.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QLocale>
#include <vector>

class TrackStore;

class RunGridModel : public QAbstractTableModel
{
    Q_OBJECT
  public:
    explicit RunGridModel(const QLocale &locale = QLocale(), QObject *parent = nullptr);

    // Rebuilds every row from the run summaries of the store.
    void fillRuns(const TrackStore &store);
    // Re-reads only the given runs (after a download, a comment or an edit),
    // so that a long history is not re-read for a few changed runs. A run
    // that no longer exists leaves the rows and the ticks.
    void updateRuns(const TrackStore &store, const std::vector<qint32> &changed);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Sorts the rows by a column: numbers as numbers, "Datum" by the date and
    // start time, "Délka záznamu" by the duration, texts as the locale
    // orders them, "Výběr" the ticked runs first; equal rows by run number.
    // The order holds for rows that change or arrive later.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Column 0 of a run's row answers Qt::CheckStateRole from the tick list,
    // so that screen readers see the ticks; setting it toggles the run.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // The tick list the check boxes are drawn from; owned by the window.
    void setTicks(TickedRuns *ticks) { m_ticks = ticks; }
    // Toggles the run of a model row (0-based); false for a row without a
    // run, which changes nothing.
    bool toggleRow(int modelRow);

    // The runs in the order of the rows.
    const std::vector<RunSummary> &runs() const { return m_runs; }
    // The texts of a grid row (1-based as in the grid, row 0 being the header).
    QStringList rowTexts(int gridRow) const;
    // Row of a run number, or -1.
    int rowOfRun(qint32 run) const;

  private:
    // Row texts are made when a row is first shown: a long history then
    // starts as fast as a short one, since only the visible rows are asked.
    const QStringList &row(size_t i) const;
    // Moves a changed row to where the order in force puts it.
    void moveIntoOrder(int row);
    // Removes a run's row; the last one leaves the empty row in its place.
    void dropRow(int row);
    // Writes the route length column of a made row from its summary.
    void fillRouteLengths(size_t i) const;
    // <0, 0 or >0 as a goes before, with or after b in the sort column,
    // rising; whether a goes before b in the order in force.
    int compareIn(const RunSummary &a, const RunSummary &b) const;
    bool before(const RunSummary &a, const RunSummary &b) const;
    // Puts the rows in the order in force; returns the new row of each old.
    std::vector<int> sortRows();
    bool textSort() const;
    QString sortText(const RunSummary &run) const;

    runtext::Formatter m_fmt;
    TickedRuns *m_ticks = nullptr;
    std::vector<RunSummary> m_runs;
    mutable std::vector<QStringList> m_rows;
    int m_sortColumn = runtext::Cislo;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QCollator m_collator;
};
