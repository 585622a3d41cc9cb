#pragma once
// A benchmark main that, after the usual console report, prints the ratio of
// each pair named "<name>/history" and "<name>/empty" measured in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace benchdata
{

class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

  private:
    std::map<std::string, double> m_time;
    std::map<std::string, double> m_rss;
};

// Initialises a QApplication (offscreen unless chosen otherwise) and runs the
// benchmarks with RatioReporter.
int runWithRatios(int argc, char **argv);
// The plain main of a benchmark without widgets: a QCoreApplication, the
// usual console report; an unknown argument is refused with status 1.
int runPlain(int argc, char **argv);

} // namespace benchdata
