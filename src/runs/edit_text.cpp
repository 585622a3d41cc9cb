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
    if (edit.kind == QLatin1String("sport"))
        return QString::fromUtf8(runstext::kEditSport)
            .arg(runList(edit.runs), sportLabel(sportFromKey(edit.detail).value_or(Sport::Other)));
    // A kind this build does not know (written by a newer one) is still
    // listed, by the name the file gives it.
    return edit.kind + QLatin1Char(' ') + runList(edit.runs);
}

} // namespace runtext
