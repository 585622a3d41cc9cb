#pragma once
// The window "Porovnání běhů": the speed of the ticked runs over elapsed
// time, each line starting at zero, with a print preview.
#include <QDialog>

class QPrinter;
class QPushButton;
class SpeedChartView;
class TrackStore;
class TIntList;

class TForm2 : public QDialog
{
    Q_OBJECT
  public:
    explicit TForm2(QWidget *parent = nullptr);

    // Takes every earlier series off the chart, then puts on one line per
    // run of `runs`, in its order.
    void DrawGraph(const TrackStore &store, const TIntList &runs);
    void Button1Click();
    // Paints the chart onto the printer's page inside the print margins;
    // the preview and a direct print both come here.
    void printChart(QPrinter *printer);

    SpeedChartView *chart() const { return Chart1; }
    QPushButton *printButton() const { return Button1; }

    // Print margins in per cent of the page: left, top, right, bottom.
    static constexpr double kMarginLeft = 15, kMarginTop = 20, kMarginRight = 15, kMarginBottom = 20;

  private:
    SpeedChartView *Chart1 = nullptr;
    QPushButton *Button1 = nullptr;
};
