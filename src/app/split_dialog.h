#pragma once
// "Rozdělit běh č. N": the elapsed time from which the points become a new
// run, the middle of the run at first.
#include "app/profile_edit_dialog.h"

#include <functional>

class SplitDialog : public ProfileEditDialog
{
    Q_OBJECT
  public:
    using Split = std::function<void(qint64 atMs)>;
    SplitDialog(qint32 run, std::span<const TrackPoint> points, const QLocale &locale, Split split,
                QWidget *parent = nullptr);

    qint64 atMs() const;
    // A split always changes the run, or is refused.
    bool changesRun() const override { return true; }

    ElapsedTimeEdit *atEdit = nullptr;

  protected:
    void apply() override { m_split(atMs()); }

  private:
    Split m_split;
};
