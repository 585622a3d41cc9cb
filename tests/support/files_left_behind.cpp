/*
 * Picks out a folder's SQLite files by their first 16 bytes, not by name, and runs the
 * command-line check on each; EXPECT lets the loop go on after a failure.
 */
#include "files_left_behind.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport
{

QStringList expectEveryFileChecksOk(const QString &folder, const QStringList &except)
{
    QStringList checked;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (except.contains(name))
            continue;
        QFile f(dir.filePath(name));
        // A file shorter than 16 bytes, such as an empty one, is skipped without failing the test.
        // The explicit length keeps the header's closing zero byte.
        if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3\0", 16))
            continue;
        f.close();
        const ProcessResult r = runProgram(QStringLiteral(MORVIKA_CLI_PATH),
                                           {QStringLiteral("--db"), name, QStringLiteral("check")}, folder);
        EXPECT_EQ(r.exitCode, 0) << name.toStdString() << ": " << r.err.constData();
        EXPECT_EQ(r.out, QByteArray("ok\n")) << name.toStdString();
        checked << name;
    }
    return checked;
}

} // namespace testsupport
