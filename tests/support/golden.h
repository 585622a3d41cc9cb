#pragma once
// Golden files: outputs kept in tests/data/golden, so that any change of what
// a user or a script reads shows as a diff. Run the tests with
// MORVIKA_UPDATE_GOLDEN=1 to rewrite them from what the program prints now;
// then read the diff before committing it.
#include <QByteArray>
#include <QString>

namespace testsupport
{

// True when MORVIKA_UPDATE_GOLDEN=1 asks for the golden files to be rewritten.
bool updatingGoldenFiles();

// The path of a golden file in the source tree.
QString goldenPath(const QString &name);

// Compares `actual` with the golden file `name`. On a difference the test
// fails with the first differing line and a unified diff of the region that
// differs; while updating, the file is written instead.
void expectGolden(const QString &name, const QByteArray &actual);

// The part of a unified diff (one hunk, three lines of context) that shows
// where `expected` and `actual` differ; empty when they are equal. CR and tab
// are shown as \r and \t.
QString unifiedDiff(const QByteArray &expected, const QByteArray &actual, const QString &name);

} // namespace testsupport
