#pragma once
// The window "Porovnání běhů": the ticked runs compared, each line starting
// at zero, by speed (as it opens), pace, heart rate or altitude, against
// elapsed time or distance, with a print preview of what is shown.
#include "chart/chart_series.h"
#include "runs/ticked_runs.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class ChartView;
class TrackStore;

class ChartWindow : public QDialog
{
    Q_OBJECT
  public:
    explicit ChartWindow(QWidget *parent = nullptr);

    // Takes every earlier series off the chart, then puts on one line per
    // run of `runs`, in its order, of the quantity and axis chosen below the
    // chart. The store must outlive the window's showing: a new choice reads
    // the runs again.
    void drawGraph(const TrackStore &store, const TickedRuns &runs);
    void printPreview();
    // Paints the chart onto the printer's page inside the print margins;
    // the preview and a direct print both come here.
    void printChart(QPrinter *printer);

    ChartView *chart() const { return m_chart; }
    QPushButton *printButton() const { return m_printButton; }
    QComboBox *quantityBox() const { return m_quantityBox; }
    QComboBox *axisBox() const { return m_axisBox; }
    ChartQuantity quantity() const;
    ChartAxisX axis() const;

    // Print margins in per cent of the page: left, top, right, bottom.
    static constexpr double kMarginLeft = 15, kMarginTop = 20, kMarginRight = 15, kMarginBottom = 20;

  private:
    void redraw();

    ChartView *m_chart = nullptr;
    QPushButton *m_printButton = nullptr;
    QLabel *m_quantityLabel = nullptr;
    QComboBox *m_quantityBox = nullptr;
    QLabel *m_axisLabel = nullptr;
    QComboBox *m_axisBox = nullptr;
    const TrackStore *m_store = nullptr;
    TickedRuns m_runs;
};
