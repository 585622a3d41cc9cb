#pragma once
// A folder laid out as a watch's drive for the tests of importing new files:
// GARMIN/ACTIVITY with upper-case *.FIT names and a nested folder, made of
// small FIT activities from the FIT builder. No test framework here, so that
// benchmarks can use it too.
#include "fit_builder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

namespace importtest
{

// A FIT activity of `points` points a second apart, on its own day and
// minute so that no two numbers give the same run.
inline QByteArray smallActivity(int number, int points = 5)
{
    FitBuilder fit;
    activityStart(fit);
    const qint64 t0 =
        fitTime(2024, 1 + number / 28 % 12, 1 + number % 28, 6 + number / 336 % 12, number % 60, 0);
    for (int i = 0; i < points; ++i)
        record(fit, t0 + i, 49.2 + i * 1e-4 + number * 1e-3, 16.6, 250, 120 + i, 3.0);
    return fit.file();
}

// Writes the file with a modification time a minute ago: whole, not one
// that a watch or a copy is still writing. Returns false on failure.
inline bool writeSettled(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Flushed first: a write at the close would make the time now again.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.flush())
        return false;
    return f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
}

// A file copied just now, made to look whole: a minute old.
inline bool settle(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) &&
           f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
}

// GARMIN/ACTIVITY/A0.FIT … A<n-2>.FIT and GARMIN/ACTIVITY/2024/B<n-1>.FIT
// under `drive`, and a settings file that is not a track.
inline bool writeWatchDrive(const QString &drive, int n = 3)
{
    const QString activity = drive + QStringLiteral("/GARMIN/ACTIVITY");
    for (int i = 0; i + 1 < n; ++i)
        if (!writeSettled(activity + QStringLiteral("/A%1.FIT").arg(i), smallActivity(i)))
            return false;
    if (!writeSettled(activity + QStringLiteral("/2024/B%1.FIT").arg(n - 1), smallActivity(n - 1)))
        return false;
    return writeSettled(drive + QStringLiteral("/GARMIN/SETTINGS.TXT"), "units=metric\n");
}

} // namespace importtest
