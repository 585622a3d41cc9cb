#pragma once
// The words of the file's format change and of its zone sets.
#include <QString>

namespace formattext
{

// Completes "Soubor s daty … nelze použít: …".
inline QString migrationCopyFailed(const QString &copy, const QString &reason)
{
    return QStringLiteral("před převodem na nový formát nelze uložit kopii %1: %2").arg(copy, reason);
}
inline QString badZoneSetDate()
{
    return QStringLiteral("sada tepových zón má neplatné datum");
}

} // namespace formattext
