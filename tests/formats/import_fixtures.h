#pragma once
// Fixtures of the import tests: files written by gpsbabel from a small
// table, a sink that keeps what a reader hands over, and (fit_builder.h) a
// builder of small FIT files for what gpsbabel cannot write.
#include "fit_builder.h"
#include "runs/run_import.h"
#include "test_support.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace importtest
{

struct Activity {
    QString comment;
    std::optional<Sport> sport; // none when the reader named none
    std::vector<runimport::ImportedPoint> points;
    std::vector<runimport::ImportedLap> laps;
};

class CollectingSink : public runimport::ActivitySink
{
  public:
    void beginActivity() override { activities.emplace_back(); }
    void setComment(const QString &text) override { activities.back().comment = text; }
    void setSport(Sport sport) override { activities.back().sport = sport; }
    void addPoint(const runimport::ImportedPoint &p) override { activities.back().points.push_back(p); }
    void addLap(const runimport::ImportedLap &lap) override { activities.back().laps.push_back(lap); }
    void endActivity() override {}
    std::vector<Activity> activities;
};

// A sport as its key, "" for none: what a failed comparison prints.
inline std::string keyOf(const std::optional<Sport> &sport)
{
    return sport ? sportKey(*sport).toStdString() : std::string();
}

// Runs gpsbabel with `args` in `dir`; the test fails with its words when
// it does not end well.
inline void gpsbabel(const QString &dir, const QStringList &args)
{
    // gpsbabel reads a table's times in its own zone: UTC, whatever zone the
    // test program runs in.
    const testsupport::ProcessResult r =
        testsupport::runProgram(QStringLiteral("gpsbabel"), args, dir, {}, 60000, {QStringLiteral("TZ=UTC")});
    ASSERT_EQ(r.exitCode, 0) << "gpsbabel " << args.join(QLatin1Char(' ')).toStdString() << ": "
                             << r.err.constData() << " (scripts/common.sh installs gpsbabel)";
}

// The table every gpsbabel fixture is written from: one run of five points
// whose hour passes the change to summer time in Prague (2024-03-31
// 01:00 UTC), and a second run seven hours later. Point 3 has no altitude
// and no heart rate.
inline const char kTable[] = "No,Latitude,Longitude,Altitude,Heartrate,Date,Time\n"
                             "1,50.0800000,14.4200000,200.0,120,2024/03/31,00:59:50\n"
                             "2,50.0801000,14.4201000,201.0,121,2024/03/31,01:00:00\n"
                             "3,50.0802000,14.4202000,,,2024/03/31,01:00:10\n"
                             "4,50.0803000,14.4203000,203.5,123,2024/03/31,01:00:20\n"
                             "5,50.0804000,14.4204000,204.0,124,2024/03/31,01:00:30\n"
                             "6,50.0900000,14.4300000,210.0,130,2024/03/31,08:00:00\n"
                             "7,50.0901000,14.4301000,211.0,131,2024/03/31,08:00:05\n";

// Writes kTable to dir/table.csv and has gpsbabel make `file` from it with
// the output format `format` (its options included), as tracks split at
// gaps of five minutes.
inline void writeWithGpsbabel(const QString &dir, const QString &file, const QString &format)
{
    testsupport::writeFile(dir + QStringLiteral("/table.csv"), kTable);
    gpsbabel(dir, {QStringLiteral("-i"), QStringLiteral("unicsv"), QStringLiteral("-f"),
                   QStringLiteral("table.csv"), QStringLiteral("-x"), QStringLiteral("transform,trk=wpt,del"),
                   QStringLiteral("-x"), QStringLiteral("track,split=5m"), QStringLiteral("-o"), format,
                   QStringLiteral("-F"), file});
}

} // namespace importtest
