#pragma once
// A track point file with one flipped byte in an index page, as a failing
// disk or a stray write leaves it: PRAGMA quick_check and integrity_check
// report it, while the file still opens and its runs still read.
#include <QByteArray>
#include <QString>

namespace testsupport
{

// Writes a file of 3000 points in 30 runs at `path`, then flips one byte of
// the first cell of the index on (ID_beh, ID), so that its child pointer
// names a page the file does not have. Returns the damaged file's bytes.
// Fails the calling test (and returns an empty array) when the index does
// not span several pages.
QByteArray writeDamagedFile(const QString &path);

// Writes a file of 3000 points in 30 runs at `path`, then changes one byte
// in the first cell of the first leaf page of the index on (ID_beh, ID): the
// entry of point 1 then names point 0. Every page is still well formed and
// in order, so PRAGMA quick_check passes; only integrity_check, which
// compares the index with its table, reports "row 1 missing from index
// track_points_beh". Returns the damaged file's bytes; fails the calling
// test (and returns an empty array) when the page is not as expected.
QByteArray writeFileWithDamagedIndexLeaf(const QString &path);

// Sets the cell count in the header of the root page of the table or index
// `name` to one no page can hold, in place (the same inode), and puts the
// file's modification time back as it was to the nanosecond: damage that a
// disk or a stray write leaves without a trace in the file's size or time.
// False (and a failure of the calling test) when it cannot.
bool damageRootPageKeepingTime(const QString &path, const char *name);

// The root page of a table or index in an SQLite file, 0 when not found.
int rootPageOf(const QString &path, const char *name);

} // namespace testsupport
