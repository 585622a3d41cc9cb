#pragma once
// "Oříznout běh č. N": the stretch of the run to keep, from and to as elapsed
// time, the whole run at first.
#include "app/profile_edit_dialog.h"

#include <functional>
#include <optional>

class TrimDialog : public ProfileEditDialog
{
    Q_OBJECT
  public:
    // An end left where the run has its own is given as none.
    using Trim = std::function<void(std::optional<qint64> fromMs, std::optional<qint64> toMs)>;
    TrimDialog(qint32 run, std::span<const TrackPoint> points, const QLocale &locale, Trim trim,
               QWidget *parent = nullptr);

    std::optional<qint64> fromMs() const;
    std::optional<qint64> toMs() const;
    bool changesRun() const override { return fromMs() || toMs(); }

    ElapsedTimeEdit *fromEdit = nullptr;
    ElapsedTimeEdit *toEdit = nullptr;

  protected:
    void apply() override { m_trim(fromMs(), toMs()); }

  private:
    void showKept();
    void picked(qint64 ms);

    Trim m_trim;
};
