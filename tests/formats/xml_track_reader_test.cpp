// The GPX/TCX reader on small hand-made files: what gpsbabel cannot write
// (extension versions and prefixes, segments, laps, notes) and every kind of
// bad input.
#include "base/app_error.h"
#include "formats/xml_track_reader.h"
#include "import_fixtures.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace importtest;

namespace
{

std::vector<Activity> readXml(const QByteArray &text, formats::XmlTrackKind kind)
{
    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    CollectingSink sink;
    formats::readXmlTracks(in, kind, sink);
    return sink.activities;
}

QByteArray gpx(const QByteArray &namespaces, const QByteArray &body)
{
    return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\" " +
           namespaces + ">\n" + body + "</gpx>\n";
}

const QByteArray kV1 = "http://www.garmin.com/xmlschemas/TrackPointExtension/v1";
const QByteArray kV2 = "http://www.garmin.com/xmlschemas/TrackPointExtension/v2";

struct HrCase {
    const char *name;
    QByteArray namespaces;
    QByteArray extensions;
    int heartRate;
    double speedMs; // NaN when none
};

class GpxHeartRate : public ::testing::TestWithParam<HrCase>
{
};

TEST_P(GpxHeartRate, IsReadWhateverVersionPrefixAndPlace)
{
    const HrCase &c = GetParam();
    const auto acts =
        readXml(gpx(c.namespaces, "<trk><trkseg><trkpt lat=\"49.5\" lon=\"16.25\"><ele>300</ele>"
                                  "<time>2024-05-01T08:00:00Z</time><extensions>" +
                                      c.extensions + "</extensions></trkpt></trkseg></trk>"),
                formats::XmlTrackKind::Gpx);
    ASSERT_EQ(acts.size(), 1u);
    ASSERT_EQ(acts[0].points.size(), 1u);
    const auto &p = acts[0].points[0];
    EXPECT_EQ(p.heartRate, c.heartRate);
    if (std::isnan(c.speedMs))
        EXPECT_TRUE(std::isnan(p.speedMs));
    else
        EXPECT_DOUBLE_EQ(p.speedMs, c.speedMs);
    EXPECT_DOUBLE_EQ(p.lat, 49.5);
    EXPECT_DOUBLE_EQ(p.lon, 16.25);
    EXPECT_DOUBLE_EQ(p.altitude, 300);
    EXPECT_EQ(*p.utcMs, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GpxHeartRate,
    ::testing::Values(
        HrCase{"v1_gpxtpx", "xmlns:gpxtpx=\"" + kV1 + "\"",
               "<gpxtpx:TrackPointExtension><gpxtpx:hr>141</gpxtpx:hr></gpxtpx:TrackPointExtension>", 141,
               NAN},
        HrCase{"v2_ns3_with_speed", "xmlns:ns3=\"" + kV2 + "\"",
               "<ns3:TrackPointExtension><ns3:speed>3.25</ns3:speed><ns3:hr>152</ns3:hr></"
               "ns3:TrackPointExtension>",
               152, 3.25},
        HrCase{"v2_no_prefix", "",
               "<TrackPointExtension xmlns=\"" + kV2 + "\"><hr> 99 </hr><cad>80</cad></TrackPointExtension>",
               99, NAN},
        HrCase{
            "after_another_extension", "xmlns:gpxx=\"urn:x\" xmlns:gpxtpx=\"" + kV1 + "\"",
            "<gpxx:Other><gpxx:depth>1</gpxx:depth></gpxx:Other><gpxtpx:TrackPointExtension><gpxtpx:atemp>20"
            "</gpxtpx:atemp><gpxtpx:hr>160</gpxtpx:hr></gpxtpx:TrackPointExtension>",
            160, NAN},
        HrCase{"none", "", "<x:y xmlns:x=\"urn:x\">1</x:y>", -1, NAN}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GpxReader, JoinsSegmentsOfATrackIgnoresRoutesAndWaypointsAndKeepsTheTrackDesc)
{
    const auto acts = readXml(
        gpx("", "<wpt lat=\"1\" lon=\"1\"><time>2024-05-01T07:00:00Z</time></wpt>"
                "<rte><rtept lat=\"2\" lon=\"2\"/></rte>"
                "<trk><name>A</name><desc>Ráno &amp; večer</desc>"
                "<trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time><desc>not "
                "this</desc></trkpt>"
                "</trkseg><trkseg><trkpt lat=\"1.5\" lon=\"2.5\"><time>2024-05-01T08:00:05.250+02:00</time>"
                "</trkpt><trkpt><time>2024-05-01T08:00:06Z</time></trkpt></trkseg></trk>"
                "<trk><trkseg><trkpt lat=\"3\" "
                "lon=\"4\"><time>2024-05-01T09:00:00</time></trkpt></trkseg></trk>"),
        formats::XmlTrackKind::Gpx);
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].comment, QStringLiteral("Ráno & večer"));
    ASSERT_EQ(acts[0].points.size(), 3u);
    EXPECT_DOUBLE_EQ(acts[0].points[1].lat, 1.5);
    EXPECT_EQ(*acts[0].points[1].utcMs,
              QDateTime(QDate(2024, 5, 1), QTime(6, 0, 5, 250), Qt::UTC).toMSecsSinceEpoch());
    EXPECT_FALSE(acts[0].points[2].hasPosition());
    EXPECT_TRUE(acts[1].comment.isEmpty());
    // A time without a zone is UTC.
    EXPECT_EQ(*acts[1].points[0].utcMs,
              QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch());
}

TEST(GpxReader, Gpx10SpeedElementIsRead)
{
    const auto acts = readXml(
        "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\"><trk><trkseg>"
        "<trkpt lat=\"1\" lon=\"2\"><ele>5</ele><time>2024-05-01T08:00:00Z</time><speed>2.5</speed></trkpt>"
        "</trkseg></trk></gpx>",
        formats::XmlTrackKind::Gpx);
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_DOUBLE_EQ(acts[0].points[0].speedMs, 2.5);
}

TEST(TcxReader, OneActivityPerActivityWithAllLapsNotesSpeedAndHeartRate)
{
    const QByteArray tcx =
        "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase "
        "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\" "
        "xmlns:ns3=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\">"
        "<Courses><Course><Track><Trackpoint><Time>2024-05-01T01:00:00Z</Time></Trackpoint></Track></Course>"
        "</Courses><Activities><Activity Sport=\"Running\"><Id>2024-05-01T08:00:00Z</Id>"
        "<Lap "
        "StartTime=\"2024-05-01T08:00:00Z\"><AverageHeartRateBpm><Value>100</Value></AverageHeartRateBpm>"
        "<Track><Trackpoint><Time>2024-05-01T08:00:00Z</Time><Position><LatitudeDegrees>49.1</"
        "LatitudeDegrees>"
        "<LongitudeDegrees>16.2</LongitudeDegrees></Position><AltitudeMeters>250.5</AltitudeMeters>"
        "<HeartRateBpm><Value>130</Value></HeartRateBpm><Extensions><ns3:TPX><ns3:Speed>2.75</ns3:Speed>"
        "</ns3:TPX></Extensions></Trackpoint></Track></Lap>"
        "<Lap StartTime=\"2024-05-01T08:10:00Z\"><Track><Trackpoint><Time>2024-05-01T08:10:00Z</Time>"
        "<HeartRateBpm><Value>131</Value></HeartRateBpm></Trackpoint><Trackpoint>"
        "<Time>2024-05-01T08:10:05Z</Time><Position><LatitudeDegrees>49.2</LatitudeDegrees>"
        "<LongitudeDegrees>16.3</LongitudeDegrees></Position></Trackpoint></Track></Lap>"
        "<Notes>Intervaly</Notes></Activity>"
        "<Activity Sport=\"Running\"><Lap><Track><Trackpoint><Time>2024-05-02T08:00:00Z</Time><Position>"
        "<LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees></Position></Trackpoint>"
        "</Track></Lap></Activity></Activities></TrainingCenterDatabase>";
    const auto acts = readXml(tcx, formats::XmlTrackKind::Tcx);
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].comment, QStringLiteral("Intervaly"));
    ASSERT_EQ(acts[0].points.size(), 3u);
    EXPECT_DOUBLE_EQ(acts[0].points[0].lat, 49.1);
    EXPECT_DOUBLE_EQ(acts[0].points[0].altitude, 250.5);
    EXPECT_EQ(acts[0].points[0].heartRate, 130);
    EXPECT_DOUBLE_EQ(acts[0].points[0].speedMs, 2.75);
    EXPECT_FALSE(acts[0].points[1].hasPosition());
    EXPECT_EQ(acts[0].points[1].heartRate, 131);
    EXPECT_DOUBLE_EQ(acts[0].points[2].lon, 16.3);
    ASSERT_EQ(acts[1].points.size(), 1u);
}

struct BadCase {
    const char *name;
    QByteArray text;
    const char *message; // the start of the reason
};

class XmlBadInput : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(XmlBadInput, IsRefusedWithItsReason)
{
    const BadCase &c = GetParam();
    try {
        readXml(c.text, formats::XmlTrackKind::Gpx);
        FAIL() << "accepted";
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), FaultKind::DataFormat);
        EXPECT_TRUE(e.userText().startsWith(QString::fromUtf8(c.message))) << e.userText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlBadInput,
    ::testing::Values(
        BadCase{"unclosed", "<gpx>\n<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"></trkseg></trk></gpx>",
                "chybné XML na řádku 3, ve sloupci"},
        BadCase{"cut_short", "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time>",
                "chybné XML na řádku 1"},
        BadCase{"garbage_after_root", "<gpx></gpx><x>", "chybné XML na řádku 1"},
        BadCase{"bad_latitude", "<gpx><trk><trkseg>\n<trkpt lat=\"4x\" lon=\"2\"/></trkseg></trk></gpx>",
                "neplatné číslo „4x“ v prvku lat na řádku 2"},
        BadCase{"nan_elevation",
                "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><ele>nan</ele></trkpt></trkseg></trk></gpx>",
                "neplatné číslo „nan“ v prvku ele"},
        BadCase{
            "bad_time",
            "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-02-30T08:00:00Z</time></trkpt></trkseg>"
            "</trk></gpx>",
            "neplatný čas „2024-02-30T08:00:00Z“ na řádku 1"},
        BadCase{"element_in_time",
                "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time><b/></time></trkpt></trkseg></trk></gpx>",
                "chybné XML"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(XmlDateTime, ReadsZonesFractionsAndRefusesWhatIsNotATime)
{
    const qint64 base = QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-03-31T01:00:00Z"), base);
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-03-31T01:00:00"), base);
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-03-31T03:00:00+02:00"), base);
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-03-30T23:30:00-01:30"), base);
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-03-31T01:00:00.1239Z"), base + 123);
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-02-29T00:00:00Z"),
              QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    for (const char16_t *bad : {u"", u"2024-03-31", u"2024-03-31 01:00:00Z", u"2023-02-29T00:00:00Z",
                                u"2024-13-01T00:00:00Z", u"2024-03-31T01:60:00Z", u"2024-03-31T01:00:00.Z",
                                u"2024-03-31T01:00:00+2:00", u"2024-03-31T01:00:00Zjunk"})
        EXPECT_FALSE(formats::parseXmlDateTime(QStringView(bad))) << QString::fromUtf16(bad).toStdString();
}

} // namespace
