#pragma once
// The window "Porovnání běhů": the ticked runs compared, each line starting
// at zero, by speed (as it opens), pace, heart rate or altitude, against
// elapsed time or distance, with a print preview of what is shown.
#include "app/slot_guard.h"
#include "chart/chart_series.h"

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class ChartView;

class ChartWindow : public QDialog
{
    Q_OBJECT
  public:
    explicit ChartWindow(QWidget *parent = nullptr);

    // The series of the runs to compare, one per run in its order, for a
    // quantity and an axis; asked again at each new choice below the chart.
    using SeriesSource = std::function<std::vector<ChartSeries>(ChartQuantity, ChartAxisX)>;
    // Takes every earlier series off the chart, then puts on those of the
    // quantity and axis chosen below the chart.
    void drawGraph(SeriesSource source);
    // Where the failures of the window's own slots go (a choice that reads
    // the runs again); without one they get a box of their own.
    void setExceptionHandler(SlotGuard::Handler handler) { m_guard.setHandler(std::move(handler)); }
    // The preview starts on a landscape page, the shape the chart is drawn
    // for; the user may still turn it.
    void printPreview();
    // Paints the chart onto the printer's page inside the print margins;
    // the preview and a direct print both come here.
    void printChart(QPrinter *printer);

    ChartView *chart() const { return m_chart; }
    QPushButton *printButton() const { return m_printButton; }
    QComboBox *quantityBox() const { return m_quantityBox; }
    QComboBox *axisBox() const { return m_axisBox; }
    // "Legenda": whether the chart names its runs (on as it opens).
    QCheckBox *legendBox() const { return m_legendBox; }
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
    QCheckBox *m_legendBox = nullptr;
    SeriesSource m_source;
    SlotGuard m_guard;
};
