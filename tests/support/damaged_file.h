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

// The root page of a table or index in an SQLite file, 0 when not found.
int rootPageOf(const QString &path, const char *name);

} // namespace testsupport
