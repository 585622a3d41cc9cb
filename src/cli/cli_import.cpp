// morvika-cli import BLOCKFILE: stores a block saved from the device (or made
// by hand) exactly as a download would.
#include "base/app_error.h"
#include "cli/cli.h"
#include "device/block_import.h"
#include "device/device_texts.h"
#include "store/track_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

[[noreturn]] void cannotRead(const QString &path, const QString &reason)
{
    throw AppError(QStringLiteral("Blok dat ze zařízení nelze načíst ze souboru %1: %2.")
                       .arg(QDir::toNativeSeparators(path), reason));
}

QByteArray readBlockFile(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        cannotRead(path, QStringLiteral("soubor neexistuje"));
    if (fi.isDir())
        cannotRead(path, QStringLiteral("je to složka, ne soubor"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        cannotRead(path, QStringLiteral("soubor nelze otevřít pro čtení (chybí právo ke čtení?)"));
    // Read one byte past the largest block so that an endless source (a
    // device file, a pipe) cannot fill the memory.
    const QByteArray block = f.read(deviceformat::kMaxBlockSize + 1);
    if (f.error() != QFileDevice::NoError)
        cannotRead(path, QStringLiteral("chyba při čtení"));
    if (block.size() > deviceformat::kMaxBlockSize)
        cannotRead(path,
                   QStringLiteral("soubor je větší než největší blok, jaký zařízení může poslat (%1 bajtů)")
                       .arg(deviceformat::kMaxBlockSize));
    return block;
}

// "do běhu 13", "do běhů 13–15, 17".
QString intoRuns(const std::vector<qint32> &runs)
{
    QStringList parts;
    for (size_t i = 0; i < runs.size();) {
        size_t j = i;
        while (j + 1 < runs.size() && qint64(runs[j + 1]) == qint64(runs[j]) + 1)
            ++j;
        if (j == i)
            parts << QString::number(runs[i]);
        else
            parts << QStringLiteral("%1–%2").arg(runs[i]).arg(runs[j]);
        i = j + 1;
    }
    return (runs.size() == 1 ? QStringLiteral("do běhu ") : QStringLiteral("do běhů ")) +
           parts.join(QStringLiteral(", "));
}

int importBlock(cli::Context &ctx)
{
    if (ctx.args.size() != 1)
        throw cli::UsageError{
            QStringLiteral("příkaz import potřebuje právě jeden soubor s blokem dat ze zařízení")};
    const QString path = ctx.args.first();
    const QByteArray block = readBlockFile(path);
    // Checked before the track file is opened, so that a wrong file changes
    // nothing. The first sentence is the one the program shows.
    if (deviceformat::recordCount(block.size()) < 1)
        throw AppError(FaultKind::DataFormat,
                       QString::fromUtf8(devicetext::kStoreFailed) +
                           QStringLiteral(" Soubor %1 neobsahuje žádný celý záznam "
                                          "(má %2 B; blok je úvodní bajt a za ním záznamy po %3 B).")
                               .arg(QDir::toNativeSeparators(path))
                               .arg(block.size())
                               .arg(deviceformat::kRecordSize));

    TrackStore store(ctx.dbPath);
    const BlockImportResult r = importDownloadedRecords(store, block, ctx.messenger);
    if (!r.stored) // every record was left out; the warning has named them
        throw AppError(FaultKind::DataFormat, QString::fromUtf8(devicetext::kStoreFailed));
    ctx.out << cli::storedPoints(r.storedCount) << ' ' << intoRuns(r.changedRuns) << ".\n";
    return 0;
}

const cli::Register registerImport(QStringLiteral("import"),
                                   QStringLiteral("import SOUBOR   uloží blok dat ze zařízení"), importBlock);

} // namespace
