/*
 * Gives the typed questions, events and outcomes of a device conversation their Czech words and
 * message kinds, and sorts outcomes into fault kinds. An outcome's messages are built in two
 * steps: its event, if it has one, is worded first, then the outcome kind adds what the event
 * could not say. The fault kind is worked out separately and does not depend on the messages. The
 * functions keep no state between calls, so the same arguments give the same text.
 */
#include "device/device_texts.h"

#include "device/block_import.h"

#include <QStringList>

using namespace devicetext;

namespace
{

constexpr int kListedSkipped = 20;

// The constants hold accented letters as UTF-8 bytes, so they are decoded explicitly.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// An empty result means success. Stored counts as success even when the user declined to mark the
// records as read, since the data are in the file by then.
std::optional<FaultKind> outcomeFault(const DeviceOutcome &outcome)
{
    switch (outcome.kind) {
    case DeviceOutcomeKind::Stored:
    case DeviceOutcomeKind::Marked:
    case DeviceOutcomeKind::NothingNew:
    case DeviceOutcomeKind::Erased:
        return std::nullopt;
    case DeviceOutcomeKind::Declined:
    // Cancelled also covers a block whose wait ended because the port was closed.
    case DeviceOutcomeKind::Cancelled:
        return FaultKind::Cancelled;
    case DeviceOutcomeKind::DeviceError:
        return FaultKind::Protocol;
    case DeviceOutcomeKind::ImportFailed:
        return FaultKind::DataFormat;
    case DeviceOutcomeKind::TimedOut:
    case DeviceOutcomeKind::Stalled:
        return FaultKind::Timeout;
    case DeviceOutcomeKind::PortFailed:
        return FaultKind::Io;
    }
    // Reached only by a value outside the enumeration. With no default label above, a compiler can
    // warn when a new kind is not handled.
    return FaultKind::Protocol;
}

// The record count appears only in the two download questions; the other two ignore it.
QString deviceQuestionText(DeviceQuestion question, qint64 records)
{
    switch (question) {
    case DeviceQuestion::DownloadNew:
        return text(kAskPrefix) + QString::number(records) + text(kAskNewSuffix);
    case DeviceQuestion::DownloadAll:
        return text(kAskPrefix) + QString::number(records) + text(kAskAllSuffix);
    case DeviceQuestion::MarkRead:
        return text(kAskMark);
    case DeviceQuestion::Erase:
        return text(kEraseWarning);
    }
    return {};
}

MsgKind deviceQuestionKind(DeviceQuestion question)
{
    // Erasing cannot be undone, so it is asked as a warning.
    return question == DeviceQuestion::Erase ? MsgKind::Warning : MsgKind::Confirmation;
}

bool askThrough(Messenger &messenger, DeviceQuestion question, qint64 records)
{
    return messenger.confirm(deviceQuestionKind(question), deviceQuestionText(question, records));
}

// UnknownResult has no words here because its text names the command letter, which only the
// outcome carries.
std::optional<DeviceMessage> deviceEventMessage(DeviceEvent event)
{
    switch (event) {
    case DeviceEvent::NoNewData:
        return DeviceMessage{MsgKind::Information, text(kNoNewData)};
    case DeviceEvent::StoreFailed:
        return DeviceMessage{MsgKind::Error, text(kStoreFailed)};
    case DeviceEvent::MarkSucceeded:
        return DeviceMessage{MsgKind::Information, text(kMarkDone)};
    case DeviceEvent::MarkFailed:
        return DeviceMessage{MsgKind::Error, text(kMarkFailed)};
    case DeviceEvent::EraseSucceeded:
        return DeviceMessage{MsgKind::Information, text(kEraseDone)};
    case DeviceEvent::EraseFailed:
        return DeviceMessage{MsgKind::Error, text(kEraseFailed)};
    case DeviceEvent::DownloadStalled:
        return DeviceMessage{MsgKind::Error, text(kStalled)};
    case DeviceEvent::DownloadCancelled:
        // The user's own cancel is no failure.
        return DeviceMessage{MsgKind::Information, text(kCancelled)};
    case DeviceEvent::DownloadDeclined:
    case DeviceEvent::BlockRequested:
    case DeviceEvent::BlockStored:
    case DeviceEvent::MarkDeclined:
    case DeviceEvent::MarkRequested:
    case DeviceEvent::UnknownResult:
    case DeviceEvent::LinkClosed:
        // Nothing to tell on its own: a question was just answered, the
        // command goes on, or whoever closed the port says why.
        break;
    }
    return std::nullopt;
}

std::vector<DeviceMessage> deviceOutcomeMessages(const DeviceOutcome &outcome)
{
    std::vector<DeviceMessage> out;
    // What the device said comes first, as it did when it said it.
    if (outcome.event) {
        if (std::optional<DeviceMessage> m = deviceEventMessage(*outcome.event))
            out.push_back(*m);
    }
    // A zero command means none was recorded; the question mark then fills the place of the
    // letter.
    const QString command = outcome.command ? QString(QLatin1Char(outcome.command)) : QStringLiteral("?");
    switch (outcome.kind) {
    // A declined question yields no words from its event, and a declined erase has no event at
    // all, so the command letter picks the text.
    case DeviceOutcomeKind::Declined:
        out.push_back(
            {MsgKind::Information, text(outcome.command == 'C' ? kEraseDeclined : kDownloadDeclined)});
        break;
    case DeviceOutcomeKind::DeviceError:
        // MarkFailed and EraseFailed have no branch because their events were already worded
        // above; adding one would tell the user twice.
        if (outcome.error == DeviceErrorKind::UnknownResult)
            out.push_back({MsgKind::Error, text(kUnknownResult).arg(command)});
        else if (outcome.error == DeviceErrorKind::UnexpectedResult)
            out.push_back({MsgKind::Error, text(kUnexpectedResult).arg(command)});
        break;
    case DeviceOutcomeKind::TimedOut:
        out.push_back({MsgKind::Error, text(kNoAnswer)});
        break;
    case DeviceOutcomeKind::PortFailed:
        out.push_back({MsgKind::Error, text(kPairingFailed)});
        break;
    case DeviceOutcomeKind::Stored:
    case DeviceOutcomeKind::Marked:
    case DeviceOutcomeKind::NothingNew:
    case DeviceOutcomeKind::Erased:
    case DeviceOutcomeKind::ImportFailed:
    case DeviceOutcomeKind::Stalled:
    case DeviceOutcomeKind::Cancelled:
        break; // told by its event, or (a closed port) by whoever closed it
    }
    return out;
}

QString skippedRecordsWarning(const std::vector<int> &skipped, int recordCount)
{
    QStringList numbers;
    for (size_t i = 0; i < skipped.size() && i < size_t(kListedSkipped); ++i)
        numbers << QString::number(skipped[i]);
    // With 20 skipped records all the numbers are listed and no ellipsis follows; with 21, the
    // first 20 and the ellipsis.
    if (skipped.size() > size_t(kListedSkipped))
        numbers << QStringLiteral("…");
    // Counts all skipped records, not just those listed.
    const int count = int(skipped.size());
    const QString records = text(count == 1 ? kRecordOne : kRecordMany);
    const QString list = numbers.join(QStringLiteral(", "));
    // The text chosen here claims that nothing was stored, so this test has to agree with what the
    // import did.
    if (mostlyImpossible(count, recordCount))
        return text(kNotRecords).arg(count).arg(recordCount).arg(records, list);
    // Each arg call fills the lowest-numbered marker left, so the order of calls matters. For
    // records 3 and 7 skipped out of 10, when this branch is taken, the lead fills %1, 2 fills %2
    // and 10 fills %3; the last call fills %4 and %5 together, ending in "Neuloženo: 2 z 10
    // (záznamy č. 3, 7)."
    return text(kSkippedList)
        .arg(text(count == 1 ? kSkippedOne : kSkippedSome))
        .arg(count)
        .arg(recordCount)
        .arg(records, list);
}
