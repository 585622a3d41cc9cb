// Any bytes read as GPX and as TCX either give activities whose points hold
// finite values, or a DataFormat error: no crash, no read past the input,
// no hang, no other exception.
#include "base/app_error.h"
#include "formats/xml_track_reader.h"
#include "fuzz_check.h"

#include <QBuffer>
#include <cmath>
#include <cstdint>

namespace
{

class CheckingSink : public runimport::ActivitySink
{
  public:
    void beginActivity() override
    {
        FUZZ_CHECK(!open);
        open = true;
    }
    void setComment(const QString &) override { FUZZ_CHECK(open); }
    void addPoint(const runimport::ImportedPoint &p) override
    {
        FUZZ_CHECK(open);
        FUZZ_CHECK(std::isnan(p.lat) || std::isfinite(p.lat));
        FUZZ_CHECK(std::isnan(p.lon) || std::isfinite(p.lon));
        FUZZ_CHECK(std::isnan(p.altitude) || std::isfinite(p.altitude));
        FUZZ_CHECK(std::isnan(p.speedMs) || std::isfinite(p.speedMs));
        FUZZ_CHECK(p.heartRate >= -1 && p.heartRate <= 255);
    }
    void endActivity() override
    {
        FUZZ_CHECK(open);
        open = false;
    }
    bool open = false;
};

void readAs(const QByteArray &bytes, formats::XmlTrackKind kind)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    CheckingSink sink;
    try {
        formats::readXmlTracks(in, kind, sink);
        FUZZ_CHECK(!sink.open);
    } catch (const AppError &e) {
        FUZZ_CHECK(e.kind() == FaultKind::DataFormat);
        FUZZ_CHECK(!e.userText().isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    readAs(bytes, formats::XmlTrackKind::Gpx);
    readAs(bytes, formats::XmlTrackKind::Tcx);
    // The same instant text always reads the same, and never past its end.
    const std::optional<qint64> t = formats::parseXmlDateTime(QString::fromLatin1(bytes.left(40)));
    FUZZ_CHECK(t == formats::parseXmlDateTime(QString::fromLatin1(bytes.left(40))));
    return 0;
}
