/*
 * Keeps two time editors and the run's profile in step, so the stretch to keep can be typed or
 * picked with the mouse. A pick sets one editor, and an editor's change passes the new stretch to
 * the profile.
 */
#include "app/trim_dialog.h"

#include "app/edit_texts.h"
#include "app/elapsed_time_edit.h"
#include "app/run_profile_view.h"

TrimDialog::TrimDialog(qint32 run, std::span<const TrackPoint> points, const QLocale &locale, Trim trim,
                       QWidget *parent)
    : ProfileEditDialog(QString::fromUtf8(edittext::kTrimTitle).arg(run), edittext::kTrimHint, points, locale,
                        parent),
      m_trim(std::move(trim))
{
    setObjectName(QStringLiteral("TrimDialog"));
    fromEdit = addTimeEditor(edittext::kTrimFrom, "FromEdit");
    toEdit = addTimeEditor(edittext::kTrimTo, "ToEdit");
    toEdit->setValue(toEdit->maximum());
    finish();
    for (ElapsedTimeEdit *e : {fromEdit, toEdit})
        connect(e, &QSpinBox::valueChanged, this, [this] { showKept(); });
    connect(profile, &RunProfileView::picked, this, [this](qint64 ms) { picked(ms); });
    showKept();
}

std::optional<qint64> TrimDialog::fromMs() const
{
    if (fromEdit->value() == 0)
        return std::nullopt;
    return fromEdit->valueMs();
}

std::optional<qint64> TrimDialog::toMs() const
{
    // The editor counts whole seconds: its last one covers the run's last
    // instant, whatever milliseconds that has.
    if (toEdit->valueMs() >= profile->durationMs())
        return std::nullopt;
    return toEdit->valueMs();
}

void TrimDialog::showKept()
{
    // The last whole second can lie past the run's end: 62 s for a run of 61,400 ms is capped to
    // 61,400.
    profile->setKept(fromEdit->valueMs(), std::min(toEdit->valueMs(), profile->durationMs()));
}

void TrimDialog::picked(qint64 ms)
{
    // The nearer edge follows the mouse.
    const int seconds = int(qRound64(double(ms) / 1000.0));
    // With edges at 0 and 60 s, a pick at 20,000 ms is 20,000 from one and 40,000 from the other,
    // so the start moves to 20 s. A tie also moves the start.
    const qint64 toFrom = qAbs(ms - fromEdit->valueMs()), toTo = qAbs(ms - toEdit->valueMs());
    (toFrom <= toTo ? fromEdit : toEdit)->setValue(seconds);
}
