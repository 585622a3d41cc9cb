#include "support/ratio_main.h"

#include <QApplication>
#include <cstdio>

namespace benchdata
{

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
        if (r.run_type != Run::RT_Iteration && r.aggregate_name != "median")
            continue;
        std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
        m_time[name] = r.GetAdjustedRealTime();
        auto rss = r.counters.find("peak_rss_KiB");
        if (rss != r.counters.end())
            m_rss[name] = rss->second.value;
    }
}

void RatioReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf("\nratios (history / empty, same run):\n");
    for (const auto &[name, t] : m_time) {
        auto pos = name.rfind("/history");
        if (pos == std::string::npos)
            continue;
        const std::string base = name.substr(0, pos);
        auto e = m_time.find(base + "/empty");
        if (e == m_time.end() || e->second <= 0)
            continue;
        std::printf("  %-28s time %.2fx", base.c_str(), t / e->second);
        auto rh = m_rss.find(name), re = m_rss.find(base + "/empty");
        if (rh != m_rss.end() && re != m_rss.end() && re->second > 0)
            std::printf("   peak memory %.2fx (%.0f KiB vs %.0f KiB)", rh->second / re->second, rh->second,
                        re->second);
        std::printf("\n");
        auto sc = m_time.find(base + "/screenful");
        if (sc != m_time.end() && sc->second > 0)
            std::printf("  %-28s time %.2fx against a screenful of 30 runs\n", base.c_str(), t / sc->second);
    }
    std::fflush(stdout);
}

int runWithRatios(int argc, char **argv)
{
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
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchdata
