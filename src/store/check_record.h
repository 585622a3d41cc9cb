#pragma once
// Where and when the last full check of a data file passed. Kept outside the
// file and beside no copy of it (under $XDG_STATE_HOME/morvika/, by default
// ~/.local/state/morvika/, one small file per absolute path), so that a copy
// brought from another computer, a restored backup or a file renamed over
// the data file never arrives vouched for: its device, inode, size or
// modification time differ, and it is checked in full as a new file.
//
// A record that is missing, unreadable, half written or about another file
// only means "check in full"; nothing is ever refused for it.
#include <QDate>
#include <QString>
#include <optional>

struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;
    bool operator==(const FileIdentity &) const = default;
};

namespace checkrecord
{

// The file as it is now, by stat(); empty when it cannot be read.
std::optional<FileIdentity> identityOf(const QString &path);

// The folder of the records: $MORVIKA_STATE_DIR when set (the tests keep
// theirs there), else $XDG_STATE_HOME/morvika, else ~/.local/state/morvika.
QString folder();

struct Record {
    FileIdentity file;
    QDate checkedOn; // the local day of the full check that passed
};

// The record of the file at absolute `path`, if one can be read.
std::optional<Record> read(const QString &path);

// Writes the record atomically (a temporary file renamed over the old one).
// Best effort: a record that cannot be written costs a full check later.
void write(const QString &path, const Record &record) noexcept;

// Forgets the record (after a failed check or a change that was not ours).
void forget(const QString &path) noexcept;

} // namespace checkrecord
