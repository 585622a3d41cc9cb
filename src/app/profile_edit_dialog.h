#pragma once
// What the trim and the split dialogs share: the run's profile with the edit
// marked on it, a line saying what the marks mean, the time editors under it
// and OK / Storno. OK makes the edit through the function given and closes
// only when it went through; a refusal (no point would stay, a split at the
// run's first point) is told by the handler and leaves the dialog open, the
// times still there to be corrected.
#include "app/slot_guard.h"
#include "store/track_point.h"

#include <QDialog>
#include <span>

class ElapsedTimeEdit;
class QFormLayout;
class QLabel;
class QPushButton;
class RunProfileView;

class ProfileEditDialog : public QDialog
{
    Q_OBJECT
  public:
    void setExceptionHandler(SlotGuard::Handler handler) { m_guard.setHandler(std::move(handler)); }

    // Whether OK would change the run; when not, OK only closes.
    virtual bool changesRun() const = 0;
    void accept() override;

    RunProfileView *profile = nullptr;
    QLabel *hint = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

  protected:
    ProfileEditDialog(const QString &title, const char *hintText, std::span<const TrackPoint> points,
                      const QLocale &locale, QWidget *parent);
    // A time editor from 0 to the run's length in whole seconds (rounded
    // up, so the run's last instant can be chosen), under its caption.
    ElapsedTimeEdit *addTimeEditor(const char *caption, const char *objectName);
    // Ends the layout; called by the subclass once its editors are in.
    void finish();
    // Makes the edit; throws what the workspace throws.
    virtual void apply() = 0;

  private:
    QFormLayout *m_form = nullptr;
    SlotGuard m_guard;
};
