#pragma once
#include "track_fixtures.h"

#include <QString>
#include <sqlite3.h>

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
