#pragma once
// The window "Porovnání běhů": the ticked runs compared, each line starting
// at zero, by speed (as it opens), pace, heart rate or altitude, against
// elapsed time or distance, with a print preview of what is shown.
#include "chart/chart_series.h"
#include "runs/tintlist.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class ChartView;
class TrackStore;

class TForm2 : public QDialog
{
    Q_OBJECT
  public:
    explicit TForm2(QWidget *parent = nullptr);

    // Takes every earlier series off the chart, then puts on one line per
    // run of `runs`, in its order, of the quantity and axis chosen below the
    // chart. The store must outlive the window's showing: a new choice reads
    // the runs again.
    void DrawGraph(const TrackStore &store, const TIntList &runs);
    void Button1Click();
    // Paints the chart onto the printer's page inside the print margins;
    // the preview and a direct print both come here.
    void printChart(QPrinter *printer);

    ChartView *chart() const { return Chart1; }
    QPushButton *printButton() const { return Button1; }
    QComboBox *quantityBox() const { return ComboBox1; }
    QComboBox *axisBox() const { return ComboBox2; }
    ChartQuantity quantity() const;
    ChartAxisX axis() const;

    // Print margins in per cent of the page: left, top, right, bottom.
    static constexpr double kMarginLeft = 15, kMarginTop = 20, kMarginRight = 15, kMarginBottom = 20;

  private:
    void redraw();

    ChartView *Chart1 = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    const TrackStore *m_store = nullptr;
    TIntList m_runs;
};
