#pragma once
// Failures travel as exceptions. AppError carries a text meant for the user
// and one kind out of a closed set, so that a caller decides by the kind (the
// exit status of morvika-cli, for one) and never by the words; the exception
// hook shows the text as an error box. Anything that is not an AppError is a
// bug or a platform failure and ends the action silently.
#include <QString>
#include <stdexcept>

enum class FaultKind {
    Io,         // a file, a port or another resource of the system failed
    Timeout,    // the other side did not answer in time
    Protocol,   // the device said something the conversation does not allow
    DataFormat, // bytes that cannot be what they claim to be
    Cancelled,  // the user gave up
    Store,      // the track point file cannot be used or written, or lacks what was asked for
    Usage,      // the program was called the wrong way
};

class AppError : public std::runtime_error
{
  public:
    AppError(FaultKind kind, const QString &userText)
        : std::runtime_error(userText.toStdString()), m_kind(kind), m_text(userText)
    {
    }
    // A failure of the outside world, the most common kind.
    explicit AppError(const QString &userText) : AppError(FaultKind::Io, userText) {}
    FaultKind kind() const { return m_kind; }
    const QString &userText() const { return m_text; }

  private:
    FaultKind m_kind;
    QString m_text;
};

// What is wrong with the track point file, with the details its words need.
// The store raises these and its texts file words them, so a caller (or a
// test) can tell one failure from another without reading the sentence.
struct StoreFault {
    enum class Kind {
        Unusable,  // the file cannot be used, for `cause`
        Missing,   // a reader was given a name under which there is nothing
        InUse,     // another running Morvika holds the file
        Damaged,   // its check failed with problem `system`, so every write is refused;
                   // `other` its backups that exist, newest first, separated by ", " (or,
                   // when `number` is 0, the name the newest would have)
        NoSuchRun, // the file holds no points of run `number`
        Other,     // raised outside the store, with words of its own
    };
    // Why an Unusable file cannot be used.
    enum class Cause {
        None,
        Sqlite,          // SQLite failed with result `number`; `system` is its own message
        System,          // the system failed with `system`
        NotAFile,        // under the name is something else than a file
        Empty,           // a reader met an empty file
        NotOurDatabase,  // the bytes are not an SQLite database
        Truncated,       // shorter than its header says
        OtherProgram,    // an SQLite database of another program
        NewerFormat,     // format `number`, this version knows up to `limit`
        UnknownFormat,   // format `number`, older than any this version knows
        MissingTables,   // ours, but without our tables
        OpenedReadOnly,  // a write to a file opened for reading
        LockNotCreated,  // lock file `other` cannot be made, for `system` (may be empty); `flag`: rights lack
        LockFailed,      // flock() failed with `system`
        BackupFailed,    // backup `other` cannot be written, for `system`
        BackupIsFolder,  // under backup `other`'s name is a folder
        BackupIsLink,    // ... a symbolic link
        BackupIsNotFile, // ... something else than a file
        BackupIsDataFile, // ... the data file itself, through a hard link
        BackupNotOurs,    // ... a file that is not a backup of ours
        MigrationCopy,    // the copy `other` before a format change failed, for `system`
        MigrationNoName,  // every name for that copy up to `other` is taken by something else
        HardLinked,       // the file has `number` names (hard links): a write is refused
        FileReadOnly,     // the file itself may not be written (its rights, a read-only mount)
        FolderReadOnly,   // the folder `other`, where a write keeps its journal, may not be written
        JournalLeft,      // a reader met the journal `other` of a write that broke off, and could not
                          // roll it back (`flag`: another program holds the writer's lock)
        BadZoneSetDate,   // a zone set with a date that does not parse
        DamagedSummary,   // the summary of run `number` does not decode
    };
    Kind kind = Kind::Other;
    Cause cause = Cause::None;
    QString path;   // the data file, as the user sees its name
    QString other;  // a second file the failure is about
    QString system; // the words of the system or of SQLite, or the check's problem
    qint64 number = 0;
    qint64 limit = 0;
    bool flag = false;
};

// The track point file cannot be used (not ours, damaged, in use, unwritable).
class StoreError : public AppError
{
  public:
    StoreError(const StoreFault &fault, const QString &userText)
        : AppError(FaultKind::Store, userText), m_fault(fault)
    {
    }
    explicit StoreError(const QString &userText) : StoreError(StoreFault{}, userText) {}
    const StoreFault &fault() const { return m_fault; }

  private:
    StoreFault m_fault;
};

// A failure of the serial port layer. The hook turns it into the unpaired
// state and the fixed pairing message rather than showing this text.
class SerialPortError : public AppError
{
  public:
    explicit SerialPortError(const QString &userText) : AppError(FaultKind::Io, userText) {}
};
