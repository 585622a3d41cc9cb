#pragma once
// Importing files into the track point file, whatever their format: the
// window (menu and drag and drop) and morvika-cli import go through here,
// so both recognise, refuse and report files alike.
#include "runs/run_import.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <vector>

class TrackStore;

namespace formats
{

enum class FileKind {
    Gpx,
    Tcx,
    Fit,
    DeviceBlock, // a block of device records saved to a file
    UnknownXml,  // XML with another root element
    Unknown,     // neither of the above, where device blocks are not taken
    Empty,
};

// What a file is, from its first bytes (a few kilobytes are plenty), never
// from its name: a FIT header with ".FIT", an XML root element gpx or
// TrainingCenterDatabase (in UTF-8, ISO-8859-1 or UTF-16 with or without its
// byte order mark), and anything else a device block. `root` gets the root
// element's name of an XML file; UnknownXml with `root` left empty when the
// head ends before the root element (importFile then reads on to it).
FileKind sniff(QByteArrayView head, QString *root = nullptr);

struct ImportOptions {
    // Files that are neither GPX, TCX nor FIT are taken as device blocks;
    // without it they are refused as unknown.
    bool deviceBlocks = true;
    QTimeZone zone = QTimeZone::systemTimeZone();
    // Called now and then with the bytes of the file read so far and its
    // size; returning false cancels the file (nothing of it is stored).
    std::function<bool(qint64 done, qint64 total)> progress;
    // A file whose content the store remembers as imported is left alone
    // (alreadyKnown), without being decoded: the import of new files only.
    bool skipKnownFiles = false;
};

struct FileImportResult {
    QString name; // as the user gave it
    FileKind kind = FileKind::Unknown;
    bool failed = false;
    bool cancelled = false;
    QString reason; // why it failed
    // What kept a failed file out, for a caller that words some of it its
    // own way.
    enum class Refusal {
        Other,
        CannotRead,    // missing, a folder, unreadable, or too large
        NoWholeRecord, // empty, or a device block without a whole record
        NothingStored, // a device block whose every record was left out
    };
    Refusal refusal = Refusal::Other;
    qint64 size = 0; // of a device block, in bytes
    // The records of a device block left out (numbered from 1), of
    // recordCount, to be told in the words of skippedRecordsWarning.
    std::vector<int> skippedRecords;
    int recordCount = 0;
    std::vector<runimport::ActivityResult> activities;
    qint64 storedPoints = 0;
    std::vector<qint32> storedRuns; // runs that received points, rising
    // The SHA-256 of the file's bytes, once it was read.
    QByteArray hash;
    // The content was imported before, and skipKnownFiles left it alone.
    bool alreadyKnown = false;

    bool storedAny() const { return storedPoints > 0; }
    bool skippedAny() const;
    // The one line that tells the user what became of the file.
    QString line() const;
};

// The SHA-256 by which the store remembers a file's content.
QByteArray contentHash(QByteArrayView bytes);

// Reads and stores one file, all of it in one transaction or nothing.
// A GPX, TCX or FIT file that stored runs or matched stored ones is
// remembered by its content in the same transaction, so that a failed file
// is never taken for imported.
// `rawName` goes to the system byte for byte, `name` is only for messages.
// A file that cannot be read or is refused gives failed with the reason;
// a cancel gives cancelled. Throws StoreError (and AppError of kind Store)
// only when the track point file cannot be written, which ends every file.
FileImportResult importFile(TrackStore &store, const QByteArray &rawName, const QString &name,
                            const ImportOptions &options = {});

// The one box the window shows when an import ends: how many runs and
// points were stored, which files were skipped as already stored, which
// failed and why, and where a cancel stopped.
QString importSummary(const std::vector<FileImportResult> &results);

// "uložen 1 bod", "uloženy 3 body", "uloženo 25 bodů".
QString storedPointsText(qint64 n);
// "do běhu 13", "do běhů 13–15, 17".
QString intoRunsText(const std::vector<qint32> &runs);

} // namespace formats
