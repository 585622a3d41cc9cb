// morvika-cli import FILE…: stores runs from GPX, TCX and FIT files and
// blocks saved from the device (or made by hand), each recognised by its
// content; a block is stored exactly as a download would store it.
#include "base/app_error.h"
#include "cli/cli.h"
#include "device/block_import.h"
#include "device/device_texts.h"
#include "formats/file_import.h"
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

int importBlock(cli::Context &ctx)
{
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
    ctx.out << cli::storedPoints(r.storedCount) << ' ' << formats::intoRunsText(r.changedRuns) << ".\n";
    return 0;
}

// A lone device block keeps the words it has always had, so that scripts
// written for it go on working; anything else gets one line per file.
bool isLoneDeviceBlock(const cli::Context &ctx)
{
    if (ctx.args.size() != 1)
        return false;
    const int fd = ::open(ctx.rawArgs.first().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true; // its own words say why it cannot be read
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    char head[4096];
    ssize_t n;
    do
        n = ::read(fd, head, sizeof head);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return true;
    const formats::FileKind kind = formats::sniff(QByteArrayView(head, n));
    return kind == formats::FileKind::DeviceBlock || kind == formats::FileKind::Empty;
}

int importFiles(cli::Context &ctx)
{
    if (ctx.args.isEmpty())
        throw cli::UsageError{QStringLiteral("příkaz import potřebuje aspoň jeden soubor")};
    if (isLoneDeviceBlock(ctx))
        return importBlock(ctx);

    TrackStore store(ctx.dbPath);
    training::keepFigures(store);
    cli::checkBeforeWriting(store);
    int status = 0;
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        const formats::FileImportResult r =
            formats::importFile(store, ctx.rawArgs[i], ctx.args[i], ctx.messenger);
        if (r.failed) {
            status = 1;
            ctx.err << r.line() << '\n';
            ctx.err.flush();
        } else {
            ctx.out << r.line() << '\n';
            ctx.out.flush();
        }
    }
    return status;
}

const cli::Register registerImport(QStringLiteral("import"),
                                   QStringLiteral("import SOUBOR…   uloží běhy ze souborů GPX, TCX, FIT "
                                                  "nebo z bloků dat ze zařízení"),
                                   importFiles);

} // namespace
