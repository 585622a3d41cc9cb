#pragma once
// Runs that look like a runner's: around Brno, one point every few seconds,
// speeds that wander between 8 and 16 km/h, rolling hills between 200 and
// 400 m, a heart rate that follows effort and fatigue, and runs on different
// days. The same seed gives the same runs, so a test can regenerate them.
#include "devsim/record_encoder.h"

#include <QDate>
#include <QList>
#include <random>

struct TrackOptions {
    static constexpr int kMaxRuns = 255; // the run offset is one byte

    int runs = 1;
    int pointsPerRun = 600; // 20 to 50 minutes
    quint32 seed = 1;
    QDate startDate = QDate(2023, 4, 3);
};

class TrackGenerator
{
  public:
    explicit TrackGenerator(const TrackOptions &options);

    // Every point of every run in device order; run k (from 1) carries run
    // offset k, as the device numbers the runs of a download.
    QList<DeviceRecordFields> generate();

  private:
    void generateRun(int runNumber, QDate date, QList<DeviceRecordFields> &out);
    double uniform(double low, double high);
    double gaussian(); // mean 0, deviation 1

    TrackOptions m_options;
    std::mt19937 m_random;
};
