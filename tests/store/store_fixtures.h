#pragma once
#include "store/track_point.h"

#include <vector>

// A point of run `run` numbered `id`, `sec` seconds after 10:00 on 1.5.2024.
inline TrackPoint makePoint(qint32 id, qint32 run, int sec, double lat = 49.2, double lon = 16.6,
                            double alt = 250.0, double speed = 10.0)
{
    TrackPoint p;
    p.ID = id;
    p.ID_beh = run;
    p.datum = QDate(2024, 5, 1);
    p.cas = QTime(10, 0).addSecs(sec);
    p.z_sirka = lat;
    p.z_delka = lon;
    p.n_vyska = alt;
    p.rychlost = speed;
    p.tep = 140;
    return p;
}
