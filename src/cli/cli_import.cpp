// morvika-cli import FILE…: stores runs from GPX, TCX and FIT files and
// blocks saved from the device (or made by hand), each recognised by its
// content; a block is stored exactly as a download would store it.
#include "base/app_error.h"
#include "base/app_paths.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "device/device_format.h"
#include "device/device_texts.h"
#include "formats/file_import.h"
#include "formats/new_files.h"
#include "workspace/workspace.h"

#include <QDir>
#include <QFile>

namespace
{

using Refusal = formats::FileImportResult::Refusal;

void warnOfSkippedRecords(cli::Context &ctx, const formats::FileImportResult &r)
{
    if (!r.skippedRecords.empty())
        ctx.messenger.warning(skippedRecordsWarning(r.skippedRecords, r.recordCount));
}

// A lone device block keeps the words it has always had, so that scripts
// written for it go on working: a file that could not be read at all, or
// was taken for a device block.
bool isLoneDeviceBlock(const cli::Context &ctx, const formats::FileImportResult &r)
{
    if (ctx.args.size() != 1)
        return false;
    return r.kind == formats::FileKind::DeviceBlock || r.kind == formats::FileKind::Empty ||
           (r.kind == formats::FileKind::Unknown && r.refusal == Refusal::CannotRead);
}

int tellLoneDeviceBlock(cli::Context &ctx, const formats::FileImportResult &r)
{
    const QString shown = QDir::toNativeSeparators(ctx.args.first());
    warnOfSkippedRecords(ctx, r);
    if (!r.failed) {
        QString stored = formats::storedPointsText(r.storedPoints);
        stored[0] = stored[0].toUpper();
        ctx.out << stored << ' ' << formats::intoRunsText(r.storedRuns) << ".\n";
        return 0;
    }
    switch (r.refusal) {
    case Refusal::CannotRead:
        throw AppError(QString::fromUtf8(clitext::kBlockUnreadable).arg(shown, r.reason));
    case Refusal::NoWholeRecord:
        // The first sentence is the one the program shows.
        throw AppError(FaultKind::DataFormat, QString::fromUtf8(devicetext::kStoreFailed) + QLatin1Char(' ') +
                                                  QString::fromUtf8(clitext::kBlockWithoutRecord)
                                                      .arg(shown)
                                                      .arg(r.size)
                                                      .arg(deviceformat::kRecordSize));
    case Refusal::NothingStored:
    case Refusal::Other:
        break;
    }
    // Every record was left out; the warning has named them.
    throw AppError(FaultKind::DataFormat, r.reason);
}

void printLine(QTextStream &stream, const QString &line)
{
    stream << line << '\n';
    stream.flush();
}

// import --new DIR…: every track file under the folders whose content was
// not imported before, one line per file stored or refused, then how many
// were known. Known files are hashed (or found in the hash cache) and never
// decoded.
int importNewFiles(cli::Context &ctx)
{
    const QStringList folders = ctx.args.mid(1);
    if (folders.isEmpty())
        throw cli::UsageError{QString::fromUtf8(clitext::kImportNewNeedsFolder)};
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    workspace.checkBeforeWriting();

    formats::NewFilesOptions options;
    options.cachePath = userFileHashCachePath();
    const formats::NewFilesScan scan =
        formats::findNewFiles(folders, workspace.store().knownFiles(), options);
    int status = 0;
    for (const QString &folder : scan.inaccessible) {
        status = 1;
        printLine(ctx.err, formats::inaccessibleFolderText(folder));
    }
    qint64 known = scan.known;
    formats::ImportOptions importOptions;
    importOptions.deviceBlocks = false;
    // A copy of a file imported a moment ago in this same run is known by now.
    importOptions.skipKnownFiles = true;
    for (const QString &path : scan.newFiles) {
        const formats::FileImportResult r =
            workspace.importFile(QFile::encodeName(path), path, importOptions);
        if (r.alreadyKnown) {
            ++known;
        } else if (r.failed) {
            status = 1;
            printLine(ctx.err, r.line());
        } else {
            printLine(ctx.out, r.line());
        }
    }
    for (const QString &file : scan.growing)
        printLine(ctx.out, formats::growingFileText(file));
    printLine(ctx.out, formats::knownFilesText(known));
    return status;
}

int importFiles(cli::Context &ctx)
{
    if (!ctx.args.isEmpty() && ctx.args.first() == QLatin1String("--new"))
        return importNewFiles(ctx);
    if (ctx.args.isEmpty())
        throw cli::UsageError{QString::fromUtf8(clitext::kImportNeedsFile)};

    // A file this command creates and stores nothing in is removed again.
    Workspace workspace(ctx.dbPath, Workspace::Access::Write, Workspace::NewFile::RemoveIfUnused);
    workspace.checkBeforeWriting();
    int status = 0;
    for (qsizetype i = 0; i < ctx.args.size(); ++i) {
        const formats::FileImportResult r = workspace.importFile(ctx.rawArgs[i], ctx.args[i]);
        if (isLoneDeviceBlock(ctx, r))
            return tellLoneDeviceBlock(ctx, r);
        warnOfSkippedRecords(ctx, r);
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

const cli::Register registerImport(QStringLiteral("import"), QString::fromUtf8(cliusage::kImport),
                                   importFiles);

} // namespace
