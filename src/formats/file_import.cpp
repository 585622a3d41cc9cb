/*
 * Tells what kind of file it is given from its bytes, runs the matching reader and words the
 * outcome for the user. importFile opens the file once and shares that descriptor between
 * sniffing, hashing and reading, so the current offset matters: FIT files and device blocks are
 * read on from behind the sniffed head, while GPX and TCX files are rewound first. Decoded
 * activities go into a RunImporter, which is committed together with the memory of the file's
 * hash. Refusals and cancels travel as AppError exceptions and end as fields of a
 * FileImportResult; faults of the store pass through to the caller.
 */
#include "formats/file_import.h"

#include "base/app_error.h"
#include "base/czech_plural.h"
#include "device/block_import.h"
#include "device/device_format.h"
#include "device/device_texts.h"
#include "formats/fit_decoder.h"
#include "formats/formats_texts.h"
#include "formats/xml_stream.h"
#include "formats/xml_track_reader.h"
#include "store/track_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace formats
{
namespace
{

constexpr qsizetype kSniffBytes = 4096;
// A FIT file is read whole. Watches write a few megabytes for the longest
// activity; anything far larger is not one, and must not fill the memory.
constexpr qsizetype kMaxFitBytes = qsizetype(64) << 20;

// A file refused, with what kept it out, for callers that word some of them
// their own way.
class Refused : public AppError
{
  public:
    Refused(const QString &reason, FileImportResult::Refusal refusal)
        : AppError(FaultKind::DataFormat, reason), refusal(refusal)
    {
    }
    // Copied into the result by importFile, which finds it with a dynamic_cast; a plain AppError
    // from a decoder leaves the result's refusal at Other.
    FileImportResult::Refusal refusal;
};

[[noreturn]] void refuse(const QString &reason,
                         FileImportResult::Refusal refusal = FileImportResult::Refusal::Other)
{
    throw Refused(reason, refusal);
}

[[noreturn]] void cannotRead(const QString &reason)
{
    refuse(reason, FileImportResult::Refusal::CannotRead);
}

QString systemReason(int error)
{
    // strerror answers in the encoding of the locale, hence fromLocal8Bit and not fromUtf8.
    return QString::fromLocal8Bit(std::strerror(error));
}

// Reads up to `cap` + 1 bytes from the start, so that the caller sees an
// oversized file without reading all of it.
QByteArray readUpTo(int fd, qsizetype cap)
{
    QByteArray data;
    qsizetype filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (data.size() > cap)
                break;
            // The buffer starts at 64 KiB and doubles, but never grows past cap + 1. With a cap of
            // 4095 it is 4096 bytes at once; when these are full, the size exceeds the cap and the
            // loop ends.
            data.resize(std::min<qsizetype>(cap + 1, std::max<qsizetype>(data.size() * 2, 1 << 16)));
        }
        const ssize_t n = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            cannotRead(QString::fromUtf8(formatstext::kReadFailed).arg(systemReason(errno)));
        // Only a read of zero bytes is the end of the file. A short read just goes round again, so
        // a pipe that delivers in pieces is still read up to the cap.
        if (n == 0)
            break;
        filled += n;
    }
    data.truncate(filled);
    return data;
}

bool isSpace(char c)
{
    // The four characters XML counts as white space. The C library's isspace would depend on the
    // locale and must not be given a negative char.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

FileKind kindOfRoot(QByteArrayView localName)
{
    // The comparison is exact, case included: a root named GPX is UnknownXml.
    if (localName == QByteArrayView("gpx"))
        return FileKind::Gpx;
    if (localName == QByteArrayView("TrainingCenterDatabase"))
        return FileKind::Tcx;
    return FileKind::UnknownXml;
}

// The kind of an XML document whose root element lies past the head (a long
// document type, an entity list, many comments): the XML reader goes to it,
// and refuses the file with line and column if it is not well-formed so far.
FileKind sniffWhole(int fd, QString *root)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        refuse(QString::fromUtf8(formatstext::kReadFailed).arg(systemReason(errno)));
    QFile in;
    // The descriptor stays the property of importFile, whose guard closes it. QFile reads ahead in
    // its buffer, so afterwards the offset lies at no useful place and the next reader has to
    // seek.
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        refuse(QString::fromUtf8(formatstext::kUnreadable).arg(in.errorString()));
    XmlStream xml(in);
    if (xml.next() != XmlStream::Token::StartElement)
        return FileKind::UnknownXml;
    *root = QString::fromUtf8(xml.name().first(std::min<qsizetype>(xml.name().size(), 80)));
    return kindOfRoot(xml.name());
}

// The hash of the whole file behind fd, read from its start without moving
// the offset that the reader uses.
QByteArray hashOfFile(int fd, qint64 *size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), size_t(buffer.size()), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            cannotRead(QString::fromUtf8(formatstext::kReadFailed).arg(systemReason(errno)));
        if (n == 0)
            break;
        // Only the n bytes just read are hashed, as the rest of the buffer is uninitialized or
        // left from the round before. The size reported is the sum of these n, so it belongs to
        // the very bytes hashed even if the file changes its length meanwhile.
        hash.addData(QByteArrayView(buffer.constData(), n));
        at += n;
    }
    *size = qint64(at);
    return hash.result();
}

// The runs a file gave or matched: what the store remembers it by.
std::vector<qint32> runsOf(const std::vector<runimport::ActivityResult> &activities)
{
    // Duplicates count as well as stored activities: one stored as run 13, one matching run 9 and
    // one without times give 13 and 9. A file that brought nothing new is thus remembered too.
    std::vector<qint32> runs;
    for (const runimport::ActivityResult &a : activities)
        if (a.kind == runimport::ActivityResult::Kind::Stored ||
            a.kind == runimport::ActivityResult::Kind::Duplicate)
            runs.push_back(a.run);
    return runs;
}

// Ends the import of a file inside its batch: the file is remembered before
// the commit, so that it is remembered exactly when its runs are stored.
void rememberAndCommit(TrackStore &store, runimport::RunImporter &importer, const QByteArray &hash,
                       qint64 size)
{
    const std::vector<qint32> runs = runsOf(importer.results());
    // A file that neither stored nor matched a run is not remembered, so a later import with
    // skipKnownFiles decodes it again.
    if (!runs.empty())
        store.rememberFile(hash, size, runs);
    importer.commit();
}

} // namespace

QByteArray contentHash(QByteArrayView bytes)
{
    // Must stay the same algorithm as in hashOfFile: FIT files are hashed here and XML files
    // there, and both hashes are looked up with knowsFile.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

FileKind sniff(QByteArrayView head, QString *root)
{
    if (head.isEmpty())
        return FileKind::Empty;
    // Comes before the tests on text, since a FIT file is binary and would otherwise fall through
    // to DeviceBlock.
    if (looksLikeFit(head))
        return FileKind::Fit;
    // A document in UTF-16 is told by its UTF-8 form: a code unit cut at the
    // end of the head is dropped with the rest of what is not read yet.
    if (const std::optional<Utf16Start> wide = utf16Start(head)) {
        QStringDecoder decoder(wide->encoding, QStringDecoder::Flag::Stateless);
        const QByteArray utf8 = QString(decoder.decode(head.sliced(wide->markSize))).toUtf8();
        // An empty conversion is not an empty file: UnknownXml with no root makes importFile look
        // for the root in the whole file.
        return utf8.isEmpty() ? FileKind::UnknownXml : sniff(utf8, root);
    }
    qsizetype i = 0;
    if (head.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < head.size() && isSpace(head[i]))
        ++i;
    // The first byte after an optional UTF-8 mark and white space decides between XML and a device
    // block; no record is checked here. That is left to importDownloadedRecords, whose notRecords
    // turns the kind into Unknown.
    if (i >= head.size() || head[i] != '<')
        return FileKind::DeviceBlock;
    // Past the declaration, comments and the document type to the first
    // element.
    while (i < head.size()) {
        while (i < head.size() && isSpace(head[i]))
            ++i;
        if (i >= head.size() || head[i] != '<')
            return FileKind::UnknownXml;
        const QByteArrayView rest = head.sliced(i);
        qsizetype close = -1;
        if (rest.startsWith("<?"))
            close = rest.indexOf("?>") + 2;
        else if (rest.startsWith("<!--"))
            close = rest.indexOf("-->") + 3;
        else if (rest.startsWith("<!DOCTYPE"))
            close = doctypeEnd(rest);
        else if (rest.startsWith("<!"))
            close = rest.indexOf(">") + 1;
        else
            break;
        // A missing end makes indexOf return -1, so an open declaration gives 1 and any other open
        // "<!" item gives 0. An open comment gives 2 and passes this test, but the next round then
        // stands on its "--", which is not "<", and returns UnknownXml as well.
        if (close <= 1)
            return FileKind::UnknownXml;
        i += close;
    }
    qsizetype e = ++i;
    while (e < head.size() && !isSpace(head[e]) && head[e] != '>' && head[e] != '/')
        ++e;
    // The head ends before the name does: the root is not known yet.
    if (e == head.size())
        return FileKind::UnknownXml;
    QByteArrayView name = head.sliced(i, e - i);
    if (root)
        *root = QString::fromUtf8(name.first(std::min<qsizetype>(name.size(), 80)));
    // The prefix is dropped for the comparison only: "gpx:gpx" is recognised as gpx, while root,
    // set above, keeps the name as the file writes it.
    const qsizetype colon = name.lastIndexOf(':');
    if (colon >= 0)
        name = name.sliced(colon + 1);
    return kindOfRoot(name);
}

namespace
{

QString counted(qint64 n, const char *one, const char *few, const char *many)
{
    // The singular names no number.
    const char *text = czechPlural(n, one, few, many);
    // Calling arg on a text without a place marker would make Qt log a warning.
    return n == 1 ? QString::fromUtf8(text) : QString::fromUtf8(text).arg(n);
}

} // namespace

QString storedPointsText(qint64 n)
{
    return counted(n, formatstext::kStoredOnePoint, formatstext::kStoredFewPoints,
                   formatstext::kStoredManyPoints);
}

QString intoRunsText(const std::vector<qint32> &runs)
{
    QStringList parts;
    for (size_t i = 0; i < runs.size();) {
        size_t j = i;
        // Expects the runs in rising order. For 13, 14, 15, 17 the first round moves j to 15 and
        // gives "13–15", the second gives "17". The sum is done in 64 bits so that the largest
        // qint32 cannot overflow.
        while (j + 1 < runs.size() && qint64(runs[j + 1]) == qint64(runs[j]) + 1)
            ++j;
        if (j == i)
            parts << QString::number(runs[i]);
        else
            parts << QStringLiteral("%1–%2").arg(runs[i]).arg(runs[j]);
        i = j + 1;
    }
    return QString::fromUtf8(runs.size() == 1 ? formatstext::kIntoRun : formatstext::kIntoRuns)
        .arg(parts.join(QStringLiteral(", ")));
}

QString importSummary(const std::vector<FileImportResult> &results)
{
    qint64 runs = 0, points = 0;
    QStringList skipped, failed;
    QString cancelled;
    for (const FileImportResult &r : results) {
        runs += qint64(r.storedRuns.size());
        points += r.storedPoints;
        // Each file lands in at most one list, a failure going before a cancel and a cancel before
        // a skip. A file with both new and duplicate activities adds to the totals and is listed
        // as skipped too. One left alone as already known has no activities and so is not listed.
        if (r.failed)
            failed << r.line();
        else if (r.cancelled)
            cancelled =
                QString::fromUtf8(formatstext::kSummaryCancelled).arg(QDir::toNativeSeparators(r.name));
        else if (r.skippedAny())
            skipped << r.line();
    }
    QStringList parts;
    parts << (runs > 0 ? QString::fromUtf8(formatstext::kSummaryStored)
                             .arg(counted(runs, formatstext::kOneRun, formatstext::kFewRuns,
                                          formatstext::kManyRuns),
                                  counted(points, formatstext::kOnePoint, formatstext::kFewPoints,
                                          formatstext::kManyPoints))
                       : QString::fromUtf8(formatstext::kSummaryNothing));
    if (!skipped.isEmpty())
        parts << QString::fromUtf8(formatstext::kSummarySkipped) + QLatin1Char('\n') +
                     skipped.join(QLatin1Char('\n'));
    if (!failed.isEmpty())
        parts << QString::fromUtf8(formatstext::kSummaryFailed) + QLatin1Char('\n') +
                     failed.join(QLatin1Char('\n'));
    if (!cancelled.isEmpty())
        parts << cancelled;
    return parts.join(QStringLiteral("\n\n"));
}

bool FileImportResult::skippedAny() const
{
    // Only GPX, TCX and FIT files fill activities, so this is false for a device block, whose
    // left-out records are in skippedRecords.
    for (const runimport::ActivityResult &a : activities)
        if (a.kind == runimport::ActivityResult::Kind::Duplicate)
            return true;
    return false;
}

QString FileImportResult::line() const
{
    using Kind = runimport::ActivityResult::Kind;
    const QString shown = QDir::toNativeSeparators(name);
    if (failed) {
        // The sentence goes on after the reason, which may end with its own
        // full stop (Qt's XML messages do).
        QString why = reason;
        while (why.endsWith(QLatin1Char('.')))
            why.chop(1);
        // Both values go in with one call of arg, which replaces them in a single pass. With two
        // chained calls a "%2" within the file's name would be taken for a place marker.
        return QString::fromUtf8(formatstext::kFileFailed).arg(shown, why);
    }
    if (cancelled)
        return QString::fromUtf8(formatstext::kFileLine)
            .arg(shown, QString::fromUtf8(formatstext::kCancelled));
    if (alreadyKnown)
        return QString::fromUtf8(formatstext::kFileLine)
                   .arg(shown, QString::fromUtf8(formatstext::kImportedBefore)) +
               QLatin1Char('.');
    QStringList parts;
    if (storedPoints > 0)
        parts << storedPointsText(storedPoints) + QLatin1Char(' ') + intoRunsText(storedRuns);
    const bool several = activities.size() > 1;
    for (size_t i = 0; i < activities.size(); ++i) {
        const runimport::ActivityResult &a = activities[i];
        QString note;
        if (a.kind == Kind::Duplicate)
            note = QString::fromUtf8(formatstext::kAlreadyStored).arg(a.run);
        else if (a.kind == Kind::NoPosition)
            note = QString::fromUtf8(formatstext::kNoPosition);
        else if (a.kind == Kind::NoTime)
            note = QString::fromUtf8(formatstext::kNoTime);
        else
            continue;
        // The number is the activity's place in the whole file, stored ones included: if the first
        // of three is stored and the second is a duplicate, the note speaks of number 2. A lone
        // activity gets no number.
        parts << (several ? QString::fromUtf8(formatstext::kActivityOf).arg(i + 1) : QString()) + note;
    }
    if (parts.isEmpty())
        parts << QString::fromUtf8(formatstext::kNothingInFile);
    return QString::fromUtf8(formatstext::kFileLine).arg(shown, parts.join(QStringLiteral("; "))) +
           QLatin1Char('.');
}

FileImportResult importFile(TrackStore &store, const QByteArray &rawName, const QString &name,
                            const ImportOptions &options)
{
    FileImportResult result;
    result.name = name;
    try {
        const int fd = ::open(rawName.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Kept at once, because building the message may call functions that change errno.
            const int error = errno;
            cannotRead(error == ENOENT
                           ? QString::fromUtf8(formatstext::kMissing)
                           : QString::fromUtf8(formatstext::kUnreadable).arg(systemReason(error)));
        }
        // Declared before any QFile on this descriptor, so it runs after they are gone, on every
        // return and every throw.
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        struct stat st = {};
        // Opening a directory for reading succeeds, and only the read would fail, with a less
        // helpful reason.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
            cannotRead(QString::fromUtf8(formatstext::kDirectory));
        // Zero for a pipe or a device, so a progress callback must cope with a total of 0.
        const qint64 total = S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;

        // readUpTo returns up to one byte more than its cap, hence the - 1 for a head of exactly
        // kSniffBytes.
        QByteArray head = readUpTo(fd, kSniffBytes - 1);
        QString root;
        result.kind = sniff(head, &root);
        // This moves the offset, which does no harm to the branches that read on from behind the
        // head: sniffWhole returns only UnknownXml, Gpx or Tcx, and the last two seek back to the
        // start.
        if (result.kind == FileKind::UnknownXml && root.isEmpty())
            result.kind = sniffWhole(fd, &root);
        if (result.kind == FileKind::DeviceBlock && !options.deviceBlocks)
            result.kind = FileKind::Unknown;
        switch (result.kind) {
        case FileKind::Empty:
            // refuse does not return, so these cases need no break.
            refuse(QString::fromUtf8(formatstext::kEmpty), FileImportResult::Refusal::NoWholeRecord);
        case FileKind::Unknown:
            refuse(QString::fromUtf8(formatstext::kUnknown));
        case FileKind::UnknownXml:
            refuse(QString::fromUtf8(formatstext::kUnknownXml).arg(root));
        case FileKind::DeviceBlock: {
            const QByteArray block = head + readUpTo(fd, deviceformat::kMaxBlockSize - head.size());
            if (block.size() > deviceformat::kMaxBlockSize)
                cannotRead(QString::fromUtf8(formatstext::kBlockTooLarge).arg(deviceformat::kMaxBlockSize));
            result.size = block.size();
            if (deviceformat::recordCount(block.size()) < 1)
                refuse(QString::fromUtf8(formatstext::kBlockNoRecord)
                           .arg(block.size())
                           .arg(deviceformat::kRecordSize),
                       FileImportResult::Refusal::NoWholeRecord);
            const BlockImportResult r = importDownloadedRecords(store, block, options.zone);
            if (r.notRecords) {
                // Not a device block after all: refused as any file of an
                // unknown kind is, with the records' count as the reason.
                result.kind = FileKind::Unknown;
                refuse(QString::fromUtf8(formatstext::kNotDeviceBlock)
                           .arg(QString::fromUtf8(formatstext::kUnknown))
                           .arg(r.skipped.size())
                           .arg(r.recordCount));
            }
            // Set before the refusal below, and left alone by the catch block, so that a caller
            // can still tell which records of a failed block were left out.
            result.recordCount = r.recordCount;
            result.skippedRecords = r.skipped;
            if (!r.stored)
                refuse(QString::fromUtf8(devicetext::kStoreFailed), FileImportResult::Refusal::NothingStored);
            // A block has no activities, so its totals are taken over here and the sum at the end
            // of the function is skipped. Its hash stays empty and skipKnownFiles has no effect on
            // it.
            result.storedPoints = r.storedCount;
            result.storedRuns = r.changedRuns;
            return result;
        }
        case FileKind::Fit: {
            // The offset stands right behind the head. With a full head of 4096 bytes the rest may
            // have 67104769, together 67108865, one more than the limit, which is how the next
            // line notices a file that is too large.
            const QByteArray data = head + readUpTo(fd, kMaxFitBytes - head.size());
            if (data.size() > kMaxFitBytes)
                refuse(QString::fromUtf8(formatstext::kTooLarge).arg(kMaxFitBytes >> 20));
            result.hash = contentHash(data);
            if (options.skipKnownFiles && store.knowsFile(result.hash)) {
                result.alreadyKnown = true;
                return result;
            }
            runimport::RunImporter importer(store, options.zone);
            decodeFit(data, importer);
            // decodeFit reports no progress itself, so this single call is the one chance to
            // cancel, and it has to come before the commit.
            if (options.progress && !options.progress(total, total))
                throw AppError(FaultKind::Cancelled, QString::fromUtf8(formatstext::kCancelled));
            rememberAndCommit(store, importer, result.hash, data.size());
            result.activities = importer.results();
            break;
        }
        case FileKind::Gpx:
        case FileKind::Tcx: {
            qint64 hashedSize = 0;
            result.hash = hashOfFile(fd, &hashedSize);
            if (options.skipKnownFiles && store.knowsFile(result.hash)) {
                result.alreadyKnown = true;
                return result;
            }
            // The offset is still where the sniffing left it, as hashOfFile reads with pread;
            // without this the XML reader would start in the middle of the document.
            if (::lseek(fd, 0, SEEK_SET) != 0)
                refuse(QString::fromUtf8(formatstext::kReadFailed).arg(systemReason(errno)));
            QFile in;
            if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                refuse(QString::fromUtf8(formatstext::kUnreadable).arg(in.errorString()));
            runimport::RunImporter importer(store, options.zone);
            ReadProgress progress;
            // Without a callback progress stays empty. The lambda holds options and total by
            // reference, which is enough because it is used only during readXmlTracks.
            if (options.progress)
                progress = [&](qint64 done) { return options.progress(done, total); };
            readXmlTracks(in, result.kind == FileKind::Gpx ? XmlTrackKind::Gpx : XmlTrackKind::Tcx, importer,
                          progress);
            rememberAndCommit(store, importer, result.hash, hashedSize);
            result.activities = importer.results();
            break;
        }
        }
    } catch (const StoreError &) {
        throw;
    } catch (const AppError &e) {
        // A store fault can also come as a plain AppError of this kind. It concerns the track
        // point file and not the one being imported, so it must not end up as that file's failure.
        if (e.kind() == FaultKind::Store)
            throw;
        // A failed or cancelled file must not report anything as stored. The kind, the hash and
        // the fields of a device block keep what was found out before the throw.
        result.activities.clear();
        result.storedPoints = 0;
        result.storedRuns.clear();
        if (e.kind() == FaultKind::Cancelled) {
            result.cancelled = true;
        } else {
            result.failed = true;
            result.reason = e.userText();
            if (const auto *refused = dynamic_cast<const Refused *>(&e))
                result.refusal = refused->refusal;
        }
        return result;
    }
    // Reached by GPX, TCX and FIT files after their commit, so the totals count only what is
    // really stored.
    for (const runimport::ActivityResult &a : result.activities) {
        if (a.kind == runimport::ActivityResult::Kind::Stored) {
            result.storedPoints += a.points;
            result.storedRuns.push_back(a.run);
        }
    }
    return result;
}

} // namespace formats
