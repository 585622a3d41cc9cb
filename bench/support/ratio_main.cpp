/*
 * Collects each benchmark's time and peak memory while the console report runs, then prints how
 * the large-history variant compares with its small counterpart. ReportRuns fills two maps keyed
 * by benchmark name, and Finalize pairs their entries by name suffix, so nothing can be compared
 * until the runs have been reported. The two main functions set up Qt first, then the benchmark
 * library, and differ in the reporter they use.
 */
#include "support/ratio_main.h"

#include <QApplication>
#include <cstdio>

namespace benchdata
{

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
        // Of the aggregates only the median passes; its key carries no aggregate suffix, so when
        // reported after the repetitions it replaces their value.
        if (r.run_type != Run::RT_Iteration && r.aggregate_name != "median")
            continue;
        std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
        // The time is in the benchmark's own unit, so both halves of a pair must share one.
        m_time[name] = r.GetAdjustedRealTime();
        auto rss = r.counters.find("peak_rss_KiB");
        if (rss != r.counters.end())
            m_rss[name] = rss->second.value;
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    // "X/history" against "X/empty", and "X10M" against "X1M" (a decade's
    // history against a year's).
    const std::pair<std::string, std::string> pairs[] = {{"/history", "/empty"}, {"10M", "1M"}};
    for (const auto &[longer, shorter] : pairs) {
        bool header = false;
        for (const auto &[name, t] : m_time) {
            // The length test keeps the subtraction from wrapping below zero.
            if (name.size() < longer.size() ||
                name.compare(name.size() - longer.size(), longer.size(), longer) != 0)
                continue;
            // "Load_10M" gives base "Load_", which finds "Load_1M", while the label is trimmed to
            // "Load".
            const std::string base = name.substr(0, name.size() - longer.size());
            std::string label = base;
            while (!label.empty() && (label.back() == '_' || label.back() == '/'))
                label.pop_back();
            auto e = m_time.find(base + shorter);
            if (e == m_time.end() || e->second <= 0)
                continue;
            // Printed only once a pair is found; the added bool skips a leading slash.
            if (!header)
                std::printf("\nratios (%s / %s, same run):\n", longer.c_str() + (longer[0] == '/'),
                            shorter.c_str() + (shorter[0] == '/'));
            header = true;
            std::printf("  %-28s time %.2fx", label.c_str(), t / e->second);
            auto rh = m_rss.find(name), re = m_rss.find(base + shorter);
            if (rh != m_rss.end() && re != m_rss.end() && re->second > 0)
                std::printf("   peak memory %.2fx (%.0f KiB vs %.0f KiB)", rh->second / re->second,
                            rh->second, re->second);
            std::printf("\n");
            auto sc = m_time.find(base + "/screenful");
            if (sc != m_time.end() && sc->second > 0)
                std::printf("  %-28s time %.2fx against a screenful of 30 runs\n", base.c_str(),
                            t / sc->second);
        }
    }
    // The day's first write against the kernel's copy of the same file.
    auto first = m_time.find("FirstWriteOfDay"), copy = m_time.find("CopyReflink");
    if (first != m_time.end() && copy != m_time.end())
        std::printf("\nfirst write of the day: %.0f ms, the copy alone %.0f ms, %.0f ms more\n",
                    first->second, copy->second, first->second - copy->second);
    std::fflush(stdout);
}

int runWithRatios(int argc, char **argv)
{
    // Must precede QApplication, whose constructor picks the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

int runPlain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever remains is unknown.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchdata
