// morvika-cli import FILE…: stores runs from GPX, TCX and FIT files and
// blocks saved from the device (or made by hand), each recognised by its
// content; a block is stored exactly as a download would store it.
#include "base/app_error.h"
#include "cli/cli.h"
#include "cli/cli_texts.h"
#include "cli/cli_usage_texts.h"
#include "device/device_format.h"
#include "device/device_texts.h"
#include "formats/file_import.h"
#include "workspace/workspace.h"

#include <QDir>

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

int importFiles(cli::Context &ctx)
{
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
