// The route map with the largest run the device can send: building the POST
// body from the run's coordinates, and the built-in map page server's answer
// to that body, from the request's first byte to the last byte of the page.
//   build/bin/bench_map
//   build/bin/bench_map --benchmark_repetitions=5
// PageFromBody is the server's own part of that answer, without sockets.
// bytes_per_second counts bytes of the body in all three.
#include "device/device_format.h"
#include "map/map_page.h"
#include "map/map_page_server.h"
#include "map/map_request.h"
#include "map/map_settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>
#include <chrono>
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

// The server's own work on a received body: reading the items and writing
// the page, without the sockets.
void PageFromBody(benchmark::State &state)
{
    const QByteArray body = mapreq::requestBody(pointItems(longRun()));
    for (auto _ : state) {
        const MapPage::Parsed parsed = MapPage::parse(body);
        const QByteArray page =
            MapPage::html(parsed.latLngs, MapSettings::kDefaultTileUrl, MapPage::Leaflet::Served);
        benchmark::DoNotOptimize(page.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(PageFromBody)->UseRealTime()->Unit(benchmark::kMillisecond);

// The server and the client share one event loop, as the window and the
// built-in server do.
void ServerAnswer(benchmark::State &state)
{
    const QByteArray body = mapreq::requestBody(pointItems(longRun()));
    MapPageServer server;
    server.start();
    const QByteArray request =
        "POST /map/index.php HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port()) +
        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\n\r\n" + body;
    qsizetype pageBytes = 0;
    for (auto _ : state) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), server.port());
        while (socket.state() != QAbstractSocket::ConnectedState)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto start = std::chrono::steady_clock::now();
        socket.write(request);
        QByteArray answer;
        qsizetype expected = -1;
        while (expected < 0 || answer.size() < expected) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            answer += socket.readAll();
            const qsizetype headEnd = answer.indexOf("\r\n\r\n");
            if (expected < 0 && headEnd >= 0) {
                const qsizetype at = answer.indexOf("Content-Length: ");
                expected =
                    headEnd + 4 + answer.mid(at + 16, answer.indexOf("\r\n", at) - at - 16).toLongLong();
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (!answer.startsWith("HTTP/1.1 200")) {
            state.SkipWithError("the server did not answer 200");
            break;
        }
        pageBytes = answer.size();
    }
    state.counters["body_MB"] = double(body.size()) / 1e6;
    state.counters["page_MB"] = double(pageBytes) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(ServerAnswer)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
