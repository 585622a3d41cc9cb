#pragma once
// What the device conversation reports, as types only: the events of the
// protocol, the questions it asks and the one outcome of each command. The
// words for all of them are in device_texts.h, so that the window and
// morvika-cli tell the user the same thing and this layer holds no text.
#include "base/app_error.h"

#include <QString>
#include <optional>

// What happened in the conversation, for DeviceSession, which turns them into
// the outcome of a command.
enum class DeviceEvent {
    NoNewData,         // a count reply announced nothing to download
    DownloadDeclined,  // the user answered Cancel to the download question
    BlockRequested,    // "D" or "A" was sent, a block is awaited
    BlockStored,       // the block was imported (at least one point stored)
    StoreFailed,       // the import stored nothing (no whole or no valid record)
    MarkDeclined,      // the user answered Cancel to marking the data as read
    MarkRequested,     // "O" was sent
    MarkSucceeded,     // reply 03 02 4F
    MarkFailed,        // reply 03 02 45
    EraseSucceeded,    // reply 03 01 4F
    EraseFailed,       // reply 03 01 45
    UnknownResult,     // a result reply with another operation or status
    DownloadStalled,   // the block stopped arriving; nothing stored
    DownloadCancelled, // the user cancelled the block; nothing stored
    LinkClosed,        // the port closed under an awaited block; nothing stored
};

// The questions of the conversation. Only the answer OK leads to an action.
enum class DeviceQuestion {
    DownloadNew, // records: how many new records the device announced ("D" on OK)
    DownloadAll, // records: how many records the device holds ("A" on OK)
    MarkRead,    // after a stored block: mark the records in the device as read ("O" on OK)
    Erase,       // delete every record in the device ("C" on OK)
};

// How a command ended. Every command ends in exactly one outcome; a reply
// that comes after its command has ended (one later than the time-out, or
// one the device sends unasked) is handled as usual and reported again.
enum class DeviceOutcomeKind {
    Stored,       // the block was stored; the user chose not to mark it read
    Marked,       // the block was stored and the device marked it read
    NothingNew,   // the device announced no record
    Declined,     // the user answered Cancel to downloading or erasing
    Erased,       // the device confirmed erasing its memory
    DeviceError,  // the device reported a failure or gave an unfitting result
    ImportFailed, // the block held no record that could be stored
    TimedOut,     // no reply within the reply time-out; the link stays open
    Stalled,      // the block stopped arriving; nothing stored
    Cancelled,    // the user gave up on the block, or the port closed under it
    PortFailed,   // the port failed; it has been closed
};

enum class DeviceErrorKind {
    None,
    MarkFailed,       // reply 03 02 45 to "O"
    EraseFailed,      // reply 03 01 45 to "C"
    UnknownResult,    // a result reply with another operation or status
    UnexpectedResult, // a known result that does not answer the command sent
};

struct DeviceOutcome {
    DeviceOutcomeKind kind = DeviceOutcomeKind::NothingNew;
    char command = 0; // the last command sent ('P', 'E', 'D', 'A', 'O', 'C'), 0 for none
    int points = 0;   // Stored, Marked, DeviceError after a block: track points stored
    int runs = 0;     // the runs that received them
    DeviceErrorKind error = DeviceErrorKind::None;
    // The event that settled the command; none for TimedOut and PortFailed.
    std::optional<DeviceEvent> event;
    QString portText; // PortFailed: what the port layer said
};

// The kind of failure an outcome is, in the vocabulary of AppError, so that
// morvika-cli turns outcomes and exceptions into exit statuses alike; none
// for an outcome that did what was asked.
std::optional<FaultKind> outcomeFault(const DeviceOutcome &outcome);
