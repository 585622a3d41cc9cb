/*
 * Builds the Czech messages from a StoreFault, and elapsed times from milliseconds. Control starts
 * in faultText, which picks the sentence by the fault's kind; an Unusable fault goes on to
 * causeText for its reason, which takes the words for SQLite codes from sqliteReason, and
 * unusable() closes the sentence around it. The reasons worded here are therefore fragments: lower
 * case at the start, no full stop at the end. No state is kept and no file is looked at, so a
 * message rests wholly on the fields of the fault, and what `number`, `other` and `flag` mean
 * changes with its kind and cause.
 */
#include "store/store_texts.h"

#include <sqlite3.h>

namespace storetext
{

namespace
{

QString unusable(const QString &path, const QString &reason)
{
    // Both values go in with one arg() call, so a path that itself holds "%2" stays as it is; two
    // chained calls would put the reason inside the path.
    return QStringLiteral("Soubor s daty %1 nelze použít: %2.").arg(path, reason);
}

// A reason that itself ends in a reason: within unusable() it reads "Soubor s daty A nelze použít:
// zálohu B nelze vytvořit: pod jejím názvem je složka."
QString backupRefused(const QString &backup, const QString &reason)
{
    return QStringLiteral("zálohu %1 nelze vytvořit: %2").arg(backup, reason);
}

QString damaged(const StoreFault &f)
{
    QString text = QStringLiteral("Soubor s daty %1 je poškozený (%2). Program do něj nic nezapíše.")
                       .arg(f.path, f.system);
    // Here `number` counts the backups and `other` names them, newest first when there are
    // several. With none, `other` is the name at which a backup was missing.
    if (f.number == 1)
        text += QStringLiteral(" Poslední záloha je v souboru %1: ukončete program a zkopírujte zálohu "
                               "na místo poškozeného souboru (postup popisuje README, oddíl "
                               "\u201eData safety\u201c).")
                    .arg(f.other);
    else if (f.number > 1)
        text += QStringLiteral(" Zálohy jsou v souborech %1 (nejnovější první): ukončete program a "
                               "zkopírujte na místo poškozeného souboru nejnovější zálohu, kterou "
                               "příkaz check shledá v pořádku (postup popisuje README, oddíl "
                               "\u201eData safety\u201c).")
                    .arg(f.other);
    else
        text += QStringLiteral(" Záloha %1 neexistuje.").arg(f.other);
    return text;
}

} // namespace

QString sqliteReason(int rc, const QString &message)
{
    // The low byte of an extended result code is its primary code, so one case covers the whole
    // family: SQLITE_IOERR_READ is 266, and 266 & 0xff gives 10, SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("soubor není databáze programu Morvika");
    case SQLITE_CORRUPT:
        return QStringLiteral("soubor je poškozený");
    case SQLITE_READONLY:
        return QStringLiteral("do souboru nelze zapisovat (je jen pro čtení)");
    case SQLITE_FULL:
        return QStringLiteral("na disku není dost místa");
    case SQLITE_CANTOPEN:
        return QStringLiteral("soubor nelze otevřít");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("soubor používá jiný program");
    case SQLITE_IOERR:
        return QStringLiteral("chyba čtení nebo zápisu na disk");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("k souboru chybí přístupová práva");
    default:
        return message;
    }
}

QString causeText(const StoreFault &f)
{
    using C = StoreFault::Cause;
    // No default here: a compiler that checks switches over enums can then point out a cause left
    // without words. None leaves the switch and gets the system's text below.
    switch (f.cause) {
    case C::None:
        break;
    case C::Sqlite:
        return sqliteReason(int(f.number), f.system);
    case C::System:
        return f.system;
    case C::NotAFile:
        return QStringLiteral("není to soubor");
    case C::Empty:
        return QStringLiteral("soubor je prázdný, nejsou v něm žádná data programu Morvika");
    case C::NotOurDatabase:
        // The message may stay empty, as sqliteReason has its own words for this code and reads
        // the message just for codes it doesn't know.
        return sqliteReason(SQLITE_NOTADB, {});
    case C::Truncated:
        return QStringLiteral("soubor je zkrácený nebo poškozený");
    case C::OtherProgram:
        return QStringLiteral("soubor je databáze jiného programu, ne programu Morvika");
    case C::NewerFormat:
        return QStringLiteral(
                   "soubor pochází z novější verze programu Morvika (formát %1, tato verze zná %2)")
            .arg(f.number)
            .arg(f.limit);
    case C::UnknownFormat:
        return QStringLiteral("soubor má neznámý formát %1").arg(f.number);
    case C::MissingTables:
        return QStringLiteral("v souboru chybí tabulky programu Morvika");
    case C::OpenedReadOnly:
        return QStringLiteral("soubor je otevřen jen pro čtení");
    case C::LockNotCreated: {
        QString reason = QStringLiteral("ve složce nelze vytvořit zámek %1").arg(f.other);
        if (!f.system.isEmpty())
            reason += QStringLiteral(": ") + f.system;
        // `flag` adds the guess that the right to write is missing, after the system's own text if
        // there is one.
        if (f.flag)
            reason += QStringLiteral(" (chybí právo zápisu?)");
        return reason;
    }
    case C::LockFailed:
        return QStringLiteral("soubor nelze zamknout: %1").arg(f.system);
    case C::BackupFailed:
        return backupRefused(f.other, f.system);
    case C::BackupIsFolder:
        return backupRefused(f.other, QStringLiteral("pod jejím názvem je složka"));
    case C::BackupIsLink:
        return backupRefused(f.other, QStringLiteral("pod jejím názvem je symbolický odkaz"));
    case C::BackupIsNotFile:
        return backupRefused(f.other, QStringLiteral("pod jejím názvem je něco jiného než soubor"));
    case C::BackupIsDataFile:
        return backupRefused(f.other, QStringLiteral("pod jejím názvem je sám soubor s daty (pevný odkaz)"));
    case C::BackupNotOurs:
        return backupRefused(
            f.other, QStringLiteral("pod jejím názvem je soubor, který není zálohou programu Morvika"));
    case C::MigrationCopy:
        return QStringLiteral("před převodem na nový formát nelze uložit kopii %1: %2")
            .arg(f.other, f.system);
    case C::MigrationNoName:
        return QStringLiteral("před převodem na nový formát nelze uložit kopii: všechny názvy až po %1 "
                              "jsou obsazené jinými soubory; přesuňte je jinam")
            .arg(f.other);
    case C::HardLinked:
        return QStringLiteral("soubor má víc názvů (pevných odkazů je %1) a zápis pod jedním z nich by "
                              "pod ostatními mohl zanechat poškozený soubor. Číst ho lze; pro zápis si ho "
                              "zkopírujte (cp) a pracujte s kopií, která má jen jeden název")
            .arg(f.number);
    case C::FileReadOnly:
        return sqliteReason(SQLITE_READONLY, {});
    case C::FolderReadOnly:
        return QStringLiteral("do složky %1 nelze zapisovat a zápis v ní potřebuje založit deník")
            .arg(f.other);
    case C::JournalLeft: {
        QString reason = QStringLiteral("zápis do něj byl přerušen (pád programu nebo výpadek proudu) a "
                                        "jeho nedokončenou část v deníku %1 musí nejdřív vrátit program, "
                                        "který do souboru smí zapisovat")
                             .arg(f.other);
        // `flag` tells whether another running program holds the journal, and so which advice
        // fits: quit that program, or run something that writes. The second text opens with a full
        // stop and ends without one, since unusable() adds the last.
        reason += f.flag ? QStringLiteral(" (právě ho drží jiný spuštěný program Morvika: ukončete ho "
                                          "a zkuste to znovu)")
                         : QStringLiteral(". Spusťte jednou příkaz, který do souboru zapisuje (například "
                                          "morvika-cli comment), nebo otevřete soubor v okně programu "
                                          "Morvika; ve složce, do které nelze zapisovat, to musí udělat "
                                          "uživatel, který do ní zapisovat smí");
        return reason;
    }
    case C::BadZoneSetDate:
        return QStringLiteral("sada tepových zón má neplatné datum");
    case C::DamagedSummary:
        return QStringLiteral("souhrn běhu %1 je poškozený").arg(f.number);
    }
    return f.system;
}

QString faultText(const StoreFault &f)
{
    using K = StoreFault::Kind;
    switch (f.kind) {
    case K::Unusable:
        return unusable(f.path, causeText(f));
    case K::Missing:
        return QStringLiteral("Soubor s daty %1 neexistuje.").arg(f.path);
    case K::InUse:
        return QStringLiteral("Soubor s daty %1 právě používá jiný spuštěný program Morvika. "
                              "Ukončete ho a zkuste to znovu.")
            .arg(f.path);
    case K::Damaged:
        return damaged(f);
    case K::NoSuchRun:
        // The number goes in before the path: the second arg() also searches what the first put
        // in, and digits can't hold a marker while a path can.
        return QStringLiteral("Běh číslo %1 v souboru %2 není.").arg(f.number).arg(f.path);
    case K::Other:
        break;
    }
    return f.system;
}

QString elapsedText(qint64 ms)
{
    const bool negative = ms < 0;
    // The sign is taken off first, as / and % of a negative number would give negative minutes and
    // seconds.
    const qint64 a = negative ? -ms : ms;
    // Hours are neither padded nor capped, minutes and seconds have two digits: -3725400 ms gives
    // 1, 3725400 / 60000 % 60 = 2 and 3725 % 60 = 5, so "-1:02:05", and the tenths below make it
    // "-1:02:05,4".
    QString out = QStringLiteral("%1%2:%3:%4")
                      .arg(negative ? QStringLiteral("-") : QString())
                      .arg(a / 3600000)
                      .arg(a / 60000 % 60, 2, 10, QLatin1Char('0'))
                      .arg(a / 1000 % 60, 2, 10, QLatin1Char('0'));
    // Tenths are cut, not rounded, so nothing carries into the seconds: 59990 ms is "0:00:59,9". A
    // remainder below 100 ms adds nothing.
    if (a % 1000 / 100)
        out += QStringLiteral(",%1").arg(a % 1000 / 100);
    return out;
}

} // namespace storetext
