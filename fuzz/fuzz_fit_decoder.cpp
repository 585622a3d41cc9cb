// Any bytes decode as FIT to activities with finite values, or to a
// DataFormat error; the input is handed over as a buffer of exactly its own
// size, so that AddressSanitizer sees any read past it.
#include "base/app_error.h"
#include "formats/fit_decoder.h"
#include "fuzz_check.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

class CheckingSink : public runimport::ActivitySink
{
  public:
    void beginActivity() override { ++activities; }
    void setComment(const QString &) override {}
    void setSport(Sport sport) override
    {
        FUZZ_CHECK(activities > 0);
        FUZZ_CHECK(int(sport) >= 0 && int(sport) <= int(Sport::Other));
    }
    void addPoint(const runimport::ImportedPoint &p) override
    {
        FUZZ_CHECK(activities > 0);
        FUZZ_CHECK(std::isnan(p.lat) || (std::abs(p.lat) <= 180.0 && std::abs(p.lon) <= 180.0));
        FUZZ_CHECK(std::isnan(p.altitude) || std::isfinite(p.altitude));
        FUZZ_CHECK(std::isnan(p.speedMs) || (p.speedMs >= 0 && std::isfinite(p.speedMs)));
        FUZZ_CHECK(p.heartRate >= -1 && p.heartRate <= 255);
        ++points;
    }
    void endActivity() override {}
    int activities = 0;
    qint64 points = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> copy(data, data + size);
    CheckingSink sink;
    try {
        formats::decodeFit(QByteArrayView(copy.data(), qsizetype(copy.size())), sink);
        // A record takes at least its one header byte.
        FUZZ_CHECK(sink.points <= qint64(size));
    } catch (const AppError &e) {
        FUZZ_CHECK(e.kind() == FaultKind::DataFormat);
    }
    // Most inputs fail the CRC at once; with it put right the decoder has to
    // walk the messages too.
    if (size >= 14) {
        std::vector<char> fixed(copy);
        const qint64 dataSize = qint64(size) - 14 - 2;
        if (dataSize >= 0) {
            fixed[0] = 12 + 2;
            for (int i = 0; i < 4; ++i)
                fixed[4 + size_t(i)] = char(quint32(dataSize) >> (8 * i));
            std::memcpy(&fixed[8], ".FIT", 4);
            fixed[12] = fixed[13] = 0;
            const quint16 crc = formats::fitCrc(QByteArrayView(fixed.data(), qsizetype(size) - 2));
            fixed[size - 2] = char(crc & 0xFF);
            fixed[size - 1] = char(crc >> 8);
            CheckingSink again;
            try {
                formats::decodeFit(QByteArrayView(fixed.data(), qsizetype(fixed.size())), again);
            } catch (const AppError &e) {
                FUZZ_CHECK(e.kind() == FaultKind::DataFormat);
            }
        }
    }
    return 0;
}
