// morvika-cli import BLOCKFILE: stores a block saved from the device (or made
// by hand) exactly as a download would.
#include "base/app_error.h"
#include "cli/cli.h"
#include "device/block_import.h"
#include "device/device_texts.h"
#include "runs/training.h"
#include "store/track_store.h"

#include <QDir>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

[[noreturn]] void cannotRead(const QString &path, const QString &reason)
{
    throw AppError(QStringLiteral("Blok dat ze zařízení nelze načíst ze souboru %1: %2.")
                       .arg(QDir::toNativeSeparators(path), reason));
}

// The system's own words for the call that failed.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The name goes to the system exactly as it came on the command line: a
// name that is not valid in the locale's encoding names the file all the
// same. `shown` is only for messages.
QByteArray readBlockFile(const QByteArray &name, const QString &shown)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        cannotRead(shown,
                   error == ENOENT
                       ? QStringLiteral("soubor neexistuje")
                       : QStringLiteral("soubor nelze otevřít pro čtení (%1)").arg(systemReason(error)));
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st = {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        cannotRead(shown, QStringLiteral("je to složka, ne soubor"));
    // Read one byte past the largest block so that an endless source (a
    // device file, a pipe) cannot fill the memory.
    QByteArray block(deviceformat::kMaxBlockSize + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < block.size()) {
        const ssize_t n = ::read(fd, block.data() + filled, size_t(block.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            cannotRead(shown, QStringLiteral("chyba při čtení (%1)").arg(systemReason(errno)));
        if (n == 0)
            break;
        filled += n;
    }
    block.truncate(filled);
    if (block.size() > deviceformat::kMaxBlockSize)
        cannotRead(shown,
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
    const QByteArray block = readBlockFile(ctx.rawArgs.first(), path);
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
    training::keepFigures(store);
    cli::checkBeforeWriting(store);
    const BlockImportResult r = importDownloadedRecords(store, block, ctx.messenger);
    if (!r.stored) // every record was left out; the warning has named them
        throw AppError(FaultKind::DataFormat, QString::fromUtf8(devicetext::kStoreFailed));
    ctx.out << cli::storedPoints(r.storedCount) << ' ' << intoRuns(r.changedRuns) << ".\n";
    return 0;
}

const cli::Register registerImport(QStringLiteral("import"),
                                   QStringLiteral("import SOUBOR   uloží blok dat ze zařízení"), importBlock);

} // namespace
