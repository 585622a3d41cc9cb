/*
 * Holds test output against a stored file byte for byte and turns a mismatch into one readable
 * hunk. expectGolden writes the file in update mode, fails when it is missing, and otherwise
 * compares. The diff trims the equal lines at both ends, so equal lines between two changes are
 * shown as removed and added too. An empty diff string means equal, and the check relies on that.
 */
#include "golden.h"

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <gtest/gtest.h>

namespace testsupport
{
namespace
{

constexpr qsizetype kContext = 3;

QList<QByteArray> lines(const QByteArray &text)
{
    QList<QByteArray> out = text.split('\n');
    // A final line break ends the last line; it does not start an empty one.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

QString shown(const QByteArray &line)
{
    QString s = QString::fromUtf8(line);
    // split keeps the CR of a CRLF ending; left raw, such a line would look the same as its LF
    // twin.
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return s;
}

} // namespace

bool updatingGoldenFiles()
{
    return qEnvironmentVariable("MORVIKA_UPDATE_GOLDEN") == QLatin1String("1");
}

QString goldenPath(const QString &name)
{
    return QDir(QStringLiteral(MORVIKA_TEST_DATA "/golden")).filePath(name);
}

QString unifiedDiff(const QByteArray &expected, const QByteArray &actual, const QString &name)
{
    if (expected == actual)
        return {};
    const QList<QByteArray> e = lines(expected), a = lines(actual);
    qsizetype prefix = 0;
    while (prefix < e.size() && prefix < a.size() && e[prefix] == a[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // Stopping at the prefix keeps a line from counting twice: for a,a against a,a,a the prefix is
    // 2 and the suffix 0, which leaves one added line.
    while (suffix < e.size() - prefix && suffix < a.size() - prefix &&
           e[e.size() - 1 - suffix] == a[a.size() - 1 - suffix])
        ++suffix;
    // With ten lines on each side and only the fifth changed, prefix is 4 and suffix 5, so from is
    // 1, both ends are 8 and the header reads -2,7 +2,7.
    const qsizetype from = std::max<qsizetype>(0, prefix - kContext);
    const qsizetype eEnd = std::min(e.size(), e.size() - suffix + kContext);
    const qsizetype aEnd = std::min(a.size(), a.size() - suffix + kContext);

    QString out = QStringLiteral("first difference at line %1\n--- %2 (expected)\n+++ %2 (actual)\n")
                      .arg(prefix + 1)
                      .arg(name);
    out += QStringLiteral("@@ -%1,%2 +%1,%3 @@\n").arg(from + 1).arg(eEnd - from).arg(aEnd - from);
    for (qsizetype i = from; i < prefix; ++i)
        out += QLatin1Char(' ') + shown(e[i]) + QLatin1Char('\n');
    for (qsizetype i = prefix; i < e.size() - suffix; ++i)
        out += QLatin1Char('-') + shown(e[i]) + QLatin1Char('\n');
    for (qsizetype i = prefix; i < a.size() - suffix; ++i)
        out += QLatin1Char('+') + shown(a[i]) + QLatin1Char('\n');
    for (qsizetype i = e.size() - suffix; i < eEnd; ++i)
        out += QLatin1Char(' ') + shown(e[i]) + QLatin1Char('\n');
    // lines() drops the final break, so texts that differ only there give no - or + line, just
    // this note.
    if (expected.endsWith('\n') != actual.endsWith('\n'))
        out += QStringLiteral("(only one of them ends with a line break)\n");
    return out;
}

void expectGolden(const QString &name, const QByteArray &actual)
{
    const QString path = goldenPath(name);
    if (updatingGoldenFiles()) {
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, actual);
        std::printf("golden file written: %s\n", qPrintable(path));
        return;
    }
    if (!QFileInfo::exists(path)) {
        ADD_FAILURE() << "golden file missing: " << path.toStdString()
                      << " (MORVIKA_UPDATE_GOLDEN=1 writes it)";
        return;
    }
    const QString diff = unifiedDiff(readFile(path), actual, name);
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString()
                                << "If the new output is right, rewrite the golden files with "
                                   "MORVIKA_UPDATE_GOLDEN=1 and check the diff.";
}

} // namespace testsupport
