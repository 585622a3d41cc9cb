#pragma once
// What a test leaves in its folder must still be sound: every SQLite file
// there (the data file, its backups, a migration copy) passes
// `morvika-cli check`.
#include <QString>
#include <QStringList>

namespace testsupport
{

// Runs `morvika-cli --db NAME check` on every SQLite file in `folder` except
// the names in `except` (files a test damaged on purpose), and fails the
// calling test for each one that does not print "ok" and exit 0. Returns the
// names checked.
QStringList expectEveryFileChecksOk(const QString &folder, const QStringList &except = {});

} // namespace testsupport
