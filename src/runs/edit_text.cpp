/*
 * Puts a stored edit into a sentence: its kind picks the wording, its run numbers and detail fill
 * the places. A known kind whose runs or detail do not come in the expected number falls through
 * to the general wording at the end, so no index goes past a list.
 */
#include "runs/edit_text.h"

#include "runs/run_summary_text.h"
#include "runs/runs_texts.h"

#include <QStringList>

namespace runtext
{

QString runList(const std::vector<qint32> &runs)
{
    QStringList parts;
    for (qint32 r : runs)
        parts << QString::number(r);
    return parts.join(QStringLiteral(", "));
}

QString editDescription(const TrackStore::Edit &edit)
{
    if (edit.kind == QLatin1String("delete"))
        return QString::fromUtf8(runstext::kEditDelete).arg(runList(edit.runs));
    // A sport key that is not recognised is shown as Other.
    if (edit.kind == QLatin1String("sport"))
        return QString::fromUtf8(runstext::kEditSport)
            .arg(runList(edit.runs), sportLabel(sportFromKey(edit.detail).value_or(Sport::Other)));
    // Skipping empty parts lets a doubled space between the two values still count as two.
    const QStringList detail = edit.detail.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (edit.kind == QLatin1String("trim") && edit.runs.size() == 1 && detail.size() == 2)
        return QString::fromUtf8(runstext::kEditTrim).arg(edit.runs.front()).arg(detail[0], detail[1]);
    if (edit.kind == QLatin1String("split") && edit.runs.size() == 2)
        return QString::fromUtf8(runstext::kEditSplit).arg(edit.runs[0]).arg(edit.detail).arg(edit.runs[1]);
    // Giving both texts to one arg call keeps a "%1" inside the detail from being filled in turn.
    if (edit.kind == QLatin1String("merge"))
        return QString::fromUtf8(runstext::kEditMerge).arg(runList(edit.runs), edit.detail);
    if (edit.kind == QLatin1String("spikes") && edit.runs.size() == 1)
        return QString::fromUtf8(runstext::kEditSpikes).arg(edit.runs.front()).arg(edit.detail);
    // A kind this build does not know (written by a newer one) is still
    // listed, by the name the file gives it.
    return edit.kind + QLatin1Char(' ') + runList(edit.runs);
}

} // namespace runtext
