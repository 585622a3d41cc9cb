// Any bytes read as GPX and as TCX either give activities whose points hold
// finite values, or a DataFormat error: no crash, no read past the input,
// no hang, no other exception; and they read the same whole or a few bytes
// at a time.
#include "../tests/support/trickle_device.h"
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
        trace += "A";
    }
    void setComment(const QString &text) override
    {
        FUZZ_CHECK(open);
        trace += "C" + text.toUtf8();
    }
    void setSport(Sport sport) override
    {
        FUZZ_CHECK(open);
        trace += "S" + QByteArray::number(int(sport));
    }
    void addPoint(const runimport::ImportedPoint &p) override
    {
        FUZZ_CHECK(open);
        FUZZ_CHECK(std::isnan(p.lat) || std::isfinite(p.lat));
        FUZZ_CHECK(std::isnan(p.lon) || std::isfinite(p.lon));
        FUZZ_CHECK(std::isnan(p.altitude) || std::isfinite(p.altitude));
        FUZZ_CHECK(std::isnan(p.speedMs) || std::isfinite(p.speedMs));
        FUZZ_CHECK(p.heartRate >= -1 && p.heartRate <= 255);
        trace += "P" + QByteArray::number(p.lat) + QByteArray::number(p.lon) +
                 QByteArray::number(p.altitude) + QByteArray::number(p.speedMs) +
                 QByteArray::number(p.heartRate) + QByteArray::number(p.utcMs.value_or(-1));
    }
    void endActivity() override
    {
        FUZZ_CHECK(open);
        open = false;
        trace += "E";
    }
    bool open = false;
    QByteArray trace; // what the reader handed over, and how it ended
};

// What reading `in` gives: every call to the sink, or the error.
QByteArray readAs(QIODevice &in, formats::XmlTrackKind kind)
{
    CheckingSink sink;
    try {
        formats::readXmlTracks(in, kind, sink);
        FUZZ_CHECK(!sink.open);
    } catch (const AppError &e) {
        FUZZ_CHECK(e.kind() == FaultKind::DataFormat);
        FUZZ_CHECK(!e.userText().isEmpty());
        // What was handed over before the fault depends on how far the
        // reading had come; the file is refused all the same.
        return "!" + e.userText().toUtf8();
    }
    return sink.trace;
}

void readBothWays(const QByteArray &bytes, formats::XmlTrackKind kind)
{
    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly);
    const QByteArray expected = readAs(whole, kind);
    // The same bytes a few at a time read the same, or fail with the same
    // fault at the same place: where the reader's buffer ends changes
    // nothing.
    TrickleDevice trickle(bytes, 1 + bytes.size() % 17);
    FUZZ_CHECK(readAs(trickle, kind) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    readBothWays(bytes, formats::XmlTrackKind::Gpx);
    readBothWays(bytes, formats::XmlTrackKind::Tcx);
    // The same instant text always reads the same, and never past its end.
    const std::optional<qint64> t = formats::parseXmlDateTime(QString::fromLatin1(bytes.left(40)));
    FUZZ_CHECK(t == formats::parseXmlDateTime(QString::fromLatin1(bytes.left(40))));
    return 0;
}
