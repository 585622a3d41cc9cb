#pragma once
// The words of the heart-rate zone dialogs.
#include "app/app_texts.h"

#include <QDate>
#include <QString>

namespace zonedialogtext
{

inline QString menuItem()
{
    return QStringLiteral("Tepové zóny…");
}
inline QString listTitle()
{
    return QStringLiteral("Tepové zóny");
}
inline QString editTitle()
{
    return QStringLiteral("Sada tepových zón");
}
inline QString add()
{
    return QStringLiteral("Přidat…");
}
inline QString change()
{
    return QStringLiteral("Změnit…");
}
inline QString remove()
{
    return QStringLiteral("Odebrat");
}
inline QString close()
{
    return QString::fromUtf8(apptext::kClose);
}
inline QString save()
{
    return QString::fromUtf8(apptext::kSave);
}
inline QString cancel()
{
    return QStringLiteral("Zrušit");
}
inline QString zonesCaption()
{
    return QStringLiteral("Zóny");
}
inline QString emptyList()
{
    return QStringLiteral("Zatím není nastavena žádná sada. Zóny se ukážou u běhů od data „Platí od“ "
                          "první sady.");
}
inline QString confirmRemove(const QString &date)
{
    return QStringLiteral("Odebrat sadu tepových zón platnou od %1?").arg(date);
}
inline QString confirmReplace(const QString &date)
{
    return QStringLiteral("Sada tepových zón platná od %1 už existuje. Nahradit ji?").arg(date);
}
// The buttons of the question above: replace the set, or go back to the
// values typed.
inline QString replace()
{
    return QStringLiteral("Nahradit");
}
inline QString back()
{
    return QStringLiteral("Zpět");
}
// Sets that hold for no run. %1 the valid-from date, or the dates joined
// by ", ".
inline QString setWithoutRuns(const QString &date)
{
    return QStringLiteral("Sada platná od %1 neplatí pro žádný běh: žádný běh není z doby, kdy platí.")
        .arg(date);
}
inline QString setsWithoutRuns(const QString &dates)
{
    return QStringLiteral("Sady platné od %1 neplatí pro žádný běh: žádný běh není z doby, kdy platí.")
        .arg(dates);
}

} // namespace zonedialogtext
