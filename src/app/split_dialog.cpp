/*
 * Keeps the time editor and the split line in the profile in step, with the editor holding the
 * value.
 */
#include "app/split_dialog.h"

#include "app/edit_texts.h"
#include "app/elapsed_time_edit.h"
#include "app/run_profile_view.h"

SplitDialog::SplitDialog(qint32 run, std::span<const TrackPoint> points, const QLocale &locale, Split split,
                         QWidget *parent)
    : ProfileEditDialog(QString::fromUtf8(edittext::kSplitTitle).arg(run), edittext::kSplitHint, points,
                        locale, parent),
      m_split(std::move(split))
{
    setObjectName(QStringLiteral("SplitDialog"));
    atEdit = addTimeEditor(edittext::kSplitAt, "AtEdit");
    // Half the run in whole seconds: 3601000 ms gives 1800.
    atEdit->setValue(int(profile->durationMs() / 2000));
    finish();
    connect(atEdit, &QSpinBox::valueChanged, this, [this] { profile->setSplit(atMs()); });
    // A pick only sets the editor, rounded to a second; its valueChanged then moves the line.
    connect(profile, &RunProfileView::picked, this,
            [this](qint64 ms) { atEdit->setValue(int(qRound64(double(ms) / 1000.0))); });
    // The first value was set before the connection existed, so the line is placed here.
    profile->setSplit(atMs());
}

qint64 SplitDialog::atMs() const
{
    return atEdit->valueMs();
}
