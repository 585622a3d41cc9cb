#pragma once
#include "store/track_store.h"
#include "track_fixtures.h"

#include <QFile>
#include <QString>
#include <functional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

// A point of run `run` numbered `id`, `sec` seconds after 10:00 on 1.5.2024.
inline TrackPoint makePoint(qint32 id, qint32 run, int sec, double lat = 49.2, double lon = 16.6,
                            double alt = 250.0, double speed = 10.0)
{
    return testsupport::trackPoint(id, run, QDate(2024, 5, 1), QTime(10, 0).addSecs(sec), lat, lon, alt,
                                   speed, 140);
}

// Runs SQL on a file behind the store's back, as another program would;
// the cases that need it to succeed check the file afterwards.
inline void sqliteExec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A copy at `path`, writable, of the file of format `version` the tests keep.
inline bool copyFormatFile(int version, const QString &path)
{
    const bool copied =
        QFile::copy(QStringLiteral(MORVIKA_TEST_DATA "/format-v%1/behy.cds").arg(version), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return copied;
}

// Runs `write` on the file in a child process that dies inside the move to
// the newest format, just before its commit, as at a power cut: no rollback,
// no close, the lock file and the journal left behind. The child's exit
// status: 42 when it reached the commit.
inline int dieAtTheMoveCommit(const QString &path, const std::function<void(TrackStore &)> &write)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        try {
            TrackStore s(path);
            s.setBeforeMigrationCommit([] { ::_exit(42); });
            write(s);
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
