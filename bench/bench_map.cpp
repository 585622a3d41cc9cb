// The route map with the largest run the device can send: building the POST
// body from the run's coordinates, and the map window's own page built from
// that point list.
//   build/bin/bench_map
//   build/bin/bench_map --benchmark_repetitions=5
// bytes_per_second counts bytes of the body in both.
#include "device/device_format.h"
#include "map/map_page.h"
#include "map/map_request.h"
#include "map/map_settings.h"

#include "support/ratio_main.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{

const qsizetype kPoints = deviceformat::kMaxRecords;
const QLocale kCzech(QLocale::Czech, QLocale::CzechRepublic);

// A run as the decoder gives it: degrees with seven decimals, a slow walk.
std::vector<std::pair<double, double>> longRun()
{
    std::vector<std::pair<double, double>> pts;
    pts.reserve(size_t(kPoints));
    for (qsizetype i = 0; i < kPoints; ++i) {
        const double t = double(i) / 1000.0;
        pts.emplace_back(std::round((49.19 + 0.03 * std::sin(t) + 1e-7 * double(i % 977)) * 1e7) / 1e7,
                         std::round((16.60 + 0.05 * std::cos(t * 0.7)) * 1e7) / 1e7);
    }
    return pts;
}

QStringList pointItems(const std::vector<std::pair<double, double>> &pts)
{
    const QString dp = kCzech.decimalPoint();
    QStringList items;
    items.reserve(qsizetype(pts.size()));
    for (const auto &[lat, lon] : pts)
        items << mapreq::pointItem(mapreq::coordinateText(lat, dp), mapreq::coordinateText(lon, dp));
    return items;
}

// From the coordinates to the body: the texts, the items and their encoding.
void BuildBody(benchmark::State &state)
{
    const auto pts = longRun();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray body = mapreq::requestBody(pointItems(pts));
        bytes = body.size();
        benchmark::DoNotOptimize(body.constData());
    }
    state.counters["body_MB"] = double(bytes) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BuildBody)->UseRealTime()->Unit(benchmark::kMillisecond);

// The window's own work without MapServer: reading its point list back and
// writing the page, Leaflet included.
void PageFromBody(benchmark::State &state)
{
    const QByteArray body = mapreq::requestBody(pointItems(longRun()));
    for (auto _ : state) {
        const MapPage::Parsed parsed = MapPage::parse(body);
        const QByteArray page = MapPage::html(parsed.latLngs, MapSettings::kDefaultTileUrl);
        benchmark::DoNotOptimize(page.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(PageFromBody)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchdata::runPlain(argc, argv);
}
