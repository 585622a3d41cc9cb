// The GPX/TCX reader on small hand-made files: what gpsbabel cannot write
// (extension versions and prefixes, segments, laps, notes) and every kind of
// bad input.
#include "base/app_error.h"
#include "formats/xml_track_reader.h"
#include "import_fixtures.h"
#include "trickle_device.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace importtest;

namespace
{

// Runs the reader on an open device and hands back what the sink gathered. A fault in the input
// leaves as an exception, so the caller then gets no activities, not even those finished before
// the fault.
std::vector<Activity> readXml(QIODevice &in, formats::XmlTrackKind kind)
{
    CollectingSink sink;
    formats::readXmlTracks(in, kind, sink);
    return sink.activities;
}

// Wraps the bytes in a memory buffer and passes them to the device overload. Tests that need the
// bytes to arrive in small pieces build a TrickleDevice and call that overload themselves.
std::vector<Activity> readXml(const QByteArray &text, formats::XmlTrackKind kind)
{
    QBuffer in;
    // The data must be set before the buffer is opened, since QBuffer ignores setData while it is
    // open.
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    return readXml(in, kind);
}

QByteArray gpx(const QByteArray &namespaces, const QByteArray &body)
{
    return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\" " +
           namespaces + ">\n" + body + "</gpx>\n";
}

// The cases declare these two URIs under several prefixes and once as a default namespace, so
// neither the prefix nor the version may decide whether a value is found. Other tests go further:
// XmlForms reads an hr with no namespace at all.
const QByteArray kV1 = "http://www.garmin.com/xmlschemas/TrackPointExtension/v1";
const QByteArray kV2 = "http://www.garmin.com/xmlschemas/TrackPointExtension/v2";

struct HrCase {
    const char *name;
    QByteArray namespaces;
    QByteArray extensions;
    // -1 stands for a point without heart rate, as in the case "none".
    int heartRate;
    double speedMs; // NaN when none
};

// The empty fixture only carries the parameter type. TEST_P and INSTANTIATE_TEST_SUITE_P find each
// other by its name, so the three must be renamed together.
class GpxHeartRate : public ::testing::TestWithParam<HrCase>
{
};

TEST_P(GpxHeartRate, IsReadWhateverVersionPrefixAndPlace)
{
    // Each case changes only the root's namespaces and the content of the point's extensions.
    // Position, altitude and time stay the same and are checked too, so an odd extension cannot
    // disturb what stands before it.
    const HrCase &c = GetParam();
    const auto acts =
        readXml(gpx(c.namespaces, "<trk><trkseg><trkpt lat=\"49.5\" lon=\"16.25\"><ele>300</ele>"
                                  "<time>2024-05-01T08:00:00Z</time><extensions>" +
                                      c.extensions + "</extensions></trkpt></trkseg></trk>"),
                formats::XmlTrackKind::Gpx);
    // These stop the test on a wrong count, because the lines below index the first element
    // without looking.
    ASSERT_EQ(acts.size(), 1u);
    ASSERT_EQ(acts[0].points.size(), 1u);
    const auto &p = acts[0].points[0];
    EXPECT_EQ(p.heartRate, c.heartRate);
    // NaN is unequal to itself, so EXPECT_DOUBLE_EQ would fail on a point that rightly has no
    // speed; absence needs its own check.
    if (std::isnan(c.speedMs))
        EXPECT_TRUE(std::isnan(p.speedMs));
    else
        EXPECT_DOUBLE_EQ(p.speedMs, c.speedMs);
    EXPECT_DOUBLE_EQ(p.lat, 49.5);
    EXPECT_DOUBLE_EQ(p.lon, 16.25);
    EXPECT_DOUBLE_EQ(p.altitude, 300);
    EXPECT_EQ(*p.utcMs, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch());
}

// The spaces in " 99 " must be trimmed before the number is read, and a foreign extension standing
// first must not end the search. The last function turns a case's name into the test's name, which
// googletest allows to hold only letters, digits and underscores and which must be unique within
// the suite.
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
    // The first track has one point in its first segment and two in its second, the last of them
    // without coordinates. The waypoint, the route point and the desc inside a track point are
    // there to be passed over. The second track has no desc, and its time has no zone.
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
    // Two tracks give two activities; a waypoint or route taken for a track would raise the count.
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].comment, QStringLiteral("Ráno & večer"));
    ASSERT_EQ(acts[0].points.size(), 3u);
    EXPECT_DOUBLE_EQ(acts[0].points[1].lat, 1.5);
    // 08:00:05.250 at +02:00 is 06:00:05.250 UTC. That is earlier than the first point's 08:00:00,
    // so this also shows that the reader keeps the order of the file and neither sorts nor refuses
    // times that go back.
    EXPECT_EQ(*acts[0].points[1].utcMs,
              QDateTime(QDate(2024, 5, 1), QTime(6, 0, 5, 250), Qt::UTC).toMSecsSinceEpoch());
    // A point without lat and lon is kept with its time and merely has no position.
    EXPECT_FALSE(acts[0].points[2].hasPosition());
    EXPECT_TRUE(acts[1].comment.isEmpty());
    // A time without a zone is UTC.
    EXPECT_EQ(*acts[1].points[0].utcMs,
              QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch());
}

TEST(GpxReader, Gpx10SpeedElementIsRead)
{
    // In GPX 1.0 the speed is a direct child of the point, not inside extensions as in the Garmin
    // cases above, so it is a separate path to the same field.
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
    // The text holds traps beside the wanted values: a course with its own Trackpoint, which is no
    // activity, and a lap average of 100 bpm, which uses the same Value element as a point's heart
    // rate. The second activity's lap has no StartTime, and its point must still come through.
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
    // One point of the first lap and two of the second, joined in file order. A fourth would mean
    // that the course's point had leaked in.
    ASSERT_EQ(acts[0].points.size(), 3u);
    EXPECT_DOUBLE_EQ(acts[0].points[0].lat, 49.1);
    EXPECT_DOUBLE_EQ(acts[0].points[0].altitude, 250.5);
    // 130 is the point's own value; 100 here would mean that the lap's average was taken for it.
    EXPECT_EQ(acts[0].points[0].heartRate, 130);
    EXPECT_DOUBLE_EQ(acts[0].points[0].speedMs, 2.75);
    // A heart rate sent without a position still makes a point, so the value is not lost between
    // two fixes.
    EXPECT_FALSE(acts[0].points[1].hasPosition());
    EXPECT_EQ(acts[0].points[1].heartRate, 131);
    EXPECT_DOUBLE_EQ(acts[0].points[2].lon, 16.3);
    ASSERT_EQ(acts[1].points.size(), 1u);
}

struct GpxExtraCase {
    const char *name;
    QByteArray namespaces;
    QByteArray extensions;
    double cadence, power, temperature; // NaN when none
    // -1 when none, while the doubles above use NaN, as 0 is a real reading for them.
    int heartRate;
};

class GpxWatchValues : public ::testing::TestWithParam<GpxExtraCase>
{
};

// Compares an optional reading: when NaN is wanted, only NaN will do. The order of the arguments
// matters, since the second one chooses the check. Passed to EXPECT_PRED2, which prints both
// values when it fails.
bool sameValue(double got, double want)
{
    // Exact equality is enough here, as the values in the cases, such as 21.5 or -4, have an exact
    // binary form.
    return std::isnan(want) ? std::isnan(got) : got == want;
}

// Cadence and air temperature of the TrackPointExtension, and power as
// services write it beside it, under any prefix; a value that is no number
// is none, and the point stays.
TEST_P(GpxWatchValues, AreReadWhateverPrefixAndPlace)
{
    const GpxExtraCase &c = GetParam();
    const auto acts = readXml(gpx(c.namespaces, "<trk><trkseg><trkpt lat=\"49.5\" lon=\"16.25\">"
                                                "<time>2024-05-01T08:00:00Z</time><extensions>" +
                                                    c.extensions + "</extensions></trkpt></trkseg></trk>"),
                              formats::XmlTrackKind::Gpx);
    ASSERT_EQ(acts.size(), 1u);
    ASSERT_EQ(acts[0].points.size(), 1u);
    const auto &p = acts[0].points[0];
    // The cadence is expected just as the file gives it, 88 for 88. Nothing is doubled into steps
    // at this level, even for a runner.
    EXPECT_PRED2(sameValue, p.cadence, c.cadence);
    EXPECT_PRED2(sameValue, p.powerW, c.power);
    EXPECT_PRED2(sameValue, p.temperatureC, c.temperature);
    EXPECT_EQ(p.heartRate, c.heartRate);
    EXPECT_DOUBLE_EQ(p.lat, 49.5);
}

// The power stands beside the TrackPointExtension, not in it, as a bare power element or as
// PowerInWatts. In "not_numbers" the words and the empty atemp give NaN and the point stays. That
// is milder than for the point's main fields: "nan" in ele refuses the whole file, see
// XmlBadInput.
INSTANTIATE_TEST_SUITE_P(
    Cases, GpxWatchValues,
    ::testing::Values(
        GpxExtraCase{"v1_gpxtpx", "xmlns:gpxtpx=\"" + kV1 + "\"",
                     "<gpxtpx:TrackPointExtension><gpxtpx:atemp>21.5</gpxtpx:atemp><gpxtpx:hr>141</gpxtpx:hr>"
                     "<gpxtpx:cad>88</gpxtpx:cad></gpxtpx:TrackPointExtension>",
                     88, NAN, 21.5, 141},
        GpxExtraCase{"v2_ns3", "xmlns:ns3=\"" + kV2 + "\"",
                     "<ns3:TrackPointExtension><ns3:atemp>-4</ns3:atemp><ns3:cad> 90 </ns3:cad>"
                     "</ns3:TrackPointExtension>",
                     90, NAN, -4, -1},
        GpxExtraCase{"bare_power_beside", "xmlns:gpxtpx=\"" + kV1 + "\"",
                     "<power>312</power><gpxtpx:TrackPointExtension><gpxtpx:atemp>19.0</gpxtpx:atemp>"
                     "<gpxtpx:hr>150</gpxtpx:hr><gpxtpx:cad>92</gpxtpx:cad></gpxtpx:TrackPointExtension>",
                     92, 312, 19, 150},
        GpxExtraCase{"power_extension", "xmlns:pwr=\"http://www.garmin.com/xmlschemas/PowerExtension/v1\"",
                     "<pwr:PowerInWatts>245</pwr:PowerInWatts>", NAN, 245, NAN, -1},
        GpxExtraCase{"not_numbers", "xmlns:gpxtpx=\"" + kV1 + "\"",
                     "<power>n/a</power><gpxtpx:TrackPointExtension><gpxtpx:atemp></gpxtpx:atemp>"
                     "<gpxtpx:cad>fast</gpxtpx:cad></gpxtpx:TrackPointExtension>",
                     NAN, NAN, NAN, -1},
        GpxExtraCase{"none", "", "<x:y xmlns:x=\"urn:x\">1</x:y>", NAN, NAN, NAN, -1}),
    [](const auto &info) { return std::string(info.param.name); });

// Builds a TCX document with one running activity around the laps. The text goes in as it is, so
// it must be whole Lap elements or empty.
QByteArray tcx(const QByteArray &laps)
{
    return "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase "
           "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">"
           "<Activities><Activity Sport=\"Running\"><Id>2024-05-01T08:00:00Z</Id>" +
           laps + "</Activity></Activities></TrainingCenterDatabase>";
}

// Builds a point with a fixed position. The extra elements go after Position, where a point's
// Cadence and Extensions are put in these tests.
QByteArray trackpoint(const QByteArray &time, const QByteArray &inside = {})
{
    return "<Trackpoint><Time>" + time +
           "</Time><Position><LatitudeDegrees>49.1</LatitudeDegrees><LongitudeDegrees>16.2</LongitudeDegrees>"
           "</Position>" +
           inside + "</Trackpoint>";
}

// Milliseconds since the epoch for a time of day in UTC on 1 May 2024, the day the lap tests use,
// so that expected starts can be written as plain clock times.
qint64 utc(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, m, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

// A lap's own start, time, distance and trigger; its average cadence is not
// a point's. A lap without a start is no lap, its points kept.
TEST(TcxReader, LapsAreTheWatchsWithTheirStartTimeDistanceAndTrigger)
{
    // Five laps go in and three come out. The one without StartTime and the one with an unreadable
    // StartTime are dropped without refusing the file. The second lap has neither track nor
    // distance and is still a lap.
    const auto acts = readXml(
        tcx("<Lap StartTime=\"2024-05-01T08:00:00Z\"><TotalTimeSeconds>300.5</TotalTimeSeconds>"
            "<DistanceMeters>1000.25</DistanceMeters><Calories>0</Calories><Intensity>Active</Intensity>"
            "<Cadence>88</Cadence><TriggerMethod>Distance</TriggerMethod><Track>" +
            trackpoint("2024-05-01T08:00:00Z") + trackpoint("2024-05-01T08:05:00Z") +
            "</Track></Lap>"
            "<Lap StartTime=\"2024-05-01T08:05:00.5+02:00\"><TotalTimeSeconds>60</TotalTimeSeconds>"
            "<TriggerMethod> Location </TriggerMethod></Lap>"
            "<Lap><TotalTimeSeconds>60</TotalTimeSeconds><Track>" +
            trackpoint("2024-05-01T08:07:00Z") +
            "</Track></Lap>"
            "<Lap StartTime=\"not a time\"><TotalTimeSeconds>x</TotalTimeSeconds></Lap>"
            "<Lap StartTime=\"2024-05-01T08:09:00Z\"><TotalTimeSeconds>-5</TotalTimeSeconds>"
            "<DistanceMeters>far</DistanceMeters><TriggerMethod>Sprint</TriggerMethod></Lap>"),
        formats::XmlTrackKind::Tcx);
    ASSERT_EQ(acts.size(), 1u);
    // Two points of the first lap and one of the lap without a start, which is dropped itself but
    // leaves its point to the activity.
    EXPECT_EQ(acts[0].points.size(), 3u);
    EXPECT_TRUE(std::isnan(acts[0].points[0].cadence));
    ASSERT_EQ(acts[0].laps.size(), 3u);
    const auto &a = acts[0].laps[0];
    EXPECT_EQ(a.startUtcMs, utc(8, 0, 0));
    // 300.5 s times 1000; the fraction of a second must survive the conversion.
    EXPECT_EQ(a.durationMs, 300500);
    EXPECT_DOUBLE_EQ(a.distanceM, 1000.25);
    EXPECT_EQ(lapTriggerKey(a.trigger), QStringLiteral("distance"));
    const auto &b = acts[0].laps[1];
    // 08:05:00.5 at +02:00 is 06:05:00.500 UTC: lap starts take zones and fractions as point times
    // do.
    EXPECT_EQ(b.startUtcMs, utc(6, 5, 0, 500));
    EXPECT_EQ(b.durationMs, 60000);
    EXPECT_TRUE(std::isnan(b.distanceM));
    // The file's word is Location, and the spaces around it are trimmed before it is matched; the
    // key for that trigger is "position".
    EXPECT_EQ(lapTriggerKey(b.trigger), QStringLiteral("position"));
    const auto &c = acts[0].laps[2];
    EXPECT_EQ(c.startUtcMs, utc(8, 9, 0));
    // The file says -5 seconds. A negative duration becomes 0, while a distance that is no number
    // becomes NaN, which is also what a lap without any distance gets. A duration of 0 therefore
    // does not prove that the file gave one.
    EXPECT_EQ(c.durationMs, 0);
    EXPECT_TRUE(std::isnan(c.distanceM));
    EXPECT_EQ(lapTriggerKey(c.trigger), QStringLiteral("unknown"));
}

// The pair is the word in the file and the key expected for it.
class TcxTrigger : public ::testing::TestWithParam<std::pair<const char *, const char *>>
{
};

TEST_P(TcxTrigger, IsTheSchemasWord)
{
    // The first literal is wrapped in QByteArray because two plain character pointers cannot be
    // added.
    const auto acts = readXml(
        tcx(QByteArray("<Lap StartTime=\"2024-05-01T08:00:00Z\"><TotalTimeSeconds>1</TotalTimeSeconds>"
                       "<TriggerMethod>") +
            GetParam().first + "</TriggerMethod><Track>" + trackpoint("2024-05-01T08:00:00Z") +
            "</Track></Lap>"),
        formats::XmlTrackKind::Tcx);
    // at(0) throws when no activity was read, so the case fails cleanly instead of indexing an
    // empty vector.
    ASSERT_EQ(acts.at(0).laps.size(), 1u);
    EXPECT_EQ(lapTriggerKey(acts[0].laps[0].trigger), QString::fromLatin1(GetParam().second));
}

// The last pair shows that trigger words are matched with their capitals: "manual" is unknown
// though "Manual" is known. Sports differ in this, as "biking" in lower case is still cycling in
// the XmlSport cases.
INSTANTIATE_TEST_SUITE_P(Words, TcxTrigger,
                         ::testing::Values(std::pair("Manual", "manual"), std::pair("Distance", "distance"),
                                           std::pair("Location", "position"), std::pair("Time", "time"),
                                           std::pair("HeartRate", "heart_rate"),
                                           std::pair("manual", "unknown")),
                         [](const auto &info) { return std::string(info.param.first); });

// A bike's Cadence in the trackpoint, the strides on foot and the power in
// the activity extension under whatever prefix.
TEST(TcxReader, CadenceRunCadenceAndWattsAreRead)
{
    // The three points take their cadence from different places: the point's own Cadence,
    // RunCadence in the extension, and a Cadence that is no number. The extension is written once
    // with a prefix and once with a default namespace.
    const auto acts = readXml(
        tcx("<Lap StartTime=\"2024-05-01T08:00:00Z\"><Track>" +
            trackpoint("2024-05-01T08:00:00Z", "<Cadence>91</Cadence>") +
            trackpoint(
                "2024-05-01T08:00:01Z",
                "<Extensions><ns3:TPX xmlns:ns3=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\">"
                "<ns3:Speed>3.5</ns3:Speed><ns3:RunCadence>86</ns3:RunCadence><ns3:Watts>280</ns3:Watts>"
                "</ns3:TPX></Extensions>") +
            trackpoint(
                "2024-05-01T08:00:02Z",
                "<Cadence>bad</Cadence><Extensions><TPX "
                "xmlns=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\"><Watts>0</Watts></TPX>"
                "</Extensions>") +
            "</Track></Lap>"),
        formats::XmlTrackKind::Tcx);
    ASSERT_EQ(acts.at(0).points.size(), 3u);
    const auto &p = acts[0].points;
    EXPECT_DOUBLE_EQ(p[0].cadence, 91);
    EXPECT_TRUE(std::isnan(p[0].powerW));
    // Strides stay 86 here although the activity is a run; turning them into steps is left to the
    // import, whose tests expect twice the file's figure.
    EXPECT_DOUBLE_EQ(p[1].cadence, 86);
    EXPECT_DOUBLE_EQ(p[1].powerW, 280);
    EXPECT_DOUBLE_EQ(p[1].speedMs, 3.5);
    // A word in place of the number costs the point only this one value: its power, checked next,
    // is still read.
    EXPECT_TRUE(std::isnan(p[2].cadence));
    // Zero watts is a reading, as when coasting, and must not be mistaken for a missing one, which
    // is NaN.
    EXPECT_DOUBLE_EQ(p[2].powerW, 0);
    for (const auto &q : p)
        EXPECT_TRUE(std::isnan(q.temperatureC));
}

struct SportCase {
    const char *name;
    formats::XmlTrackKind kind;
    QByteArray sport; // GPX: the trk's children before its segment; TCX: the Activity's attributes
    // "" and "other" are different results: the first when the file is silent, the second when it
    // names a sport that is not among the known ones.
    const char *want; // the sport's key, "" when none is named
};

class XmlSport : public ::testing::TestWithParam<SportCase>
{
};

TEST_P(XmlSport, IsReadFromTheTracksTypeOrTheActivitysSport)
{
    const SportCase &c = GetParam();
    const QByteArray point = "<trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T08:00:00Z</time></trkpt>";
    // The TCX attributes are appended straight after the tag's name, so a case must begin them
    // with a space. This text has neither an XML declaration nor a namespace, and is read all the
    // same.
    const QByteArray text =
        c.kind == formats::XmlTrackKind::Gpx
            ? gpx({}, "<trk><name>Ráno</name>" + c.sport + "<trkseg>" + point + "</trkseg></trk>")
            : "<TrainingCenterDatabase><Activities><Activity" + c.sport +
                  "><Lap><Track><Trackpoint><Time>2024-05-01T08:00:00Z</Time></Trackpoint></Track></Lap>"
                  "</Activity></Activities></TrainingCenterDatabase>";
    const auto acts = readXml(text, c.kind);
    ASSERT_EQ(acts.size(), 1u);
    // The point count below is checked as well, since an unknown or missing sport must not cost
    // the track its data.
    EXPECT_EQ(keyOf(acts[0].sport), c.want);
    EXPECT_EQ(acts[0].points.size(), 1u);
}

constexpr auto kGpx = formats::XmlTrackKind::Gpx;
constexpr auto kTcx = formats::XmlTrackKind::Tcx;

// The GPX type is trimmed and compared without regard to case, but as a whole: "running race"
// contains a known word and is still "other". A plain number is looked up too, with 1, 9 and 10
// known and 4 falling to "other". A type of spaces counts as none named.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlSport,
    ::testing::Values(SportCase{"gpx_running", kGpx, "<type>running</type>", "running"},
                      SportCase{"gpx_run_padded_capitals", kGpx, "<type>\n  Run </type>", "running"},
                      SportCase{"gpx_cycling", kGpx, "<type>Cycling</type>", "cycling"},
                      SportCase{"gpx_biking", kGpx, "<type>biking</type>", "cycling"},
                      SportCase{"gpx_ride", kGpx, "<type>RIDE</type>", "cycling"},
                      SportCase{"gpx_walking", kGpx, "<type>walking</type>", "walking"},
                      SportCase{"gpx_hiking", kGpx, "<type>hiking</type>", "hiking"},
                      SportCase{"gpx_number_ride", kGpx, "<type>1</type>", "cycling"},
                      SportCase{"gpx_number_run", kGpx, "<type>9</type>", "running"},
                      SportCase{"gpx_number_walk", kGpx, "<type>10</type>", "walking"},
                      SportCase{"gpx_other_number", kGpx, "<type>4</type>", "other"},
                      SportCase{"gpx_other_word", kGpx, "<type>kayaking</type>", "other"},
                      SportCase{"gpx_runner_is_no_run", kGpx, "<type>running race</type>", "other"},
                      SportCase{"gpx_blank", kGpx, "<type> </type>", ""}, SportCase{"gpx_none", kGpx, "", ""},
                      SportCase{"tcx_running", kTcx, " Sport=\"Running\"", "running"},
                      SportCase{"tcx_biking", kTcx, " Sport=\"Biking\"", "cycling"},
                      SportCase{"tcx_biking_lower_case", kTcx, " Sport=\"biking\"", "cycling"},
                      SportCase{"tcx_other", kTcx, " Sport=\"Other\"", "other"},
                      SportCase{"tcx_multisport", kTcx, " Sport=\"MultiSport\"", "other"},
                      SportCase{"tcx_none", kTcx, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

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
    // The full text from the first read, kept so that the slower reads below can be compared with
    // it to the last letter, not just by its start.
    QString whole;
    try {
        readXml(c.text, formats::XmlTrackKind::Gpx);
        // FAIL returns from the test at once, which is wanted here: without a reason in hand the
        // reads below would have nothing to compare with.
        FAIL() << "accepted";
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), FaultKind::DataFormat);
        // Only the start is compared, so a case may leave out the tail of a message, such as the
        // column or the detail after it.
        EXPECT_TRUE(e.userText().startsWith(QString::fromUtf8(c.message))) << e.userText().toStdString();
        whole = e.userText();
    }
    // The same reason and place when the bytes come a few at a time.
    for (const qint64 step : {1, 3}) {
        // With one or three bytes at a time, tags, entities and multi-byte characters are cut at
        // places where a whole buffer would not cut them. Line and column must not depend on that.
        TrickleDevice trickle(c.text, step);
        try {
            readXml(trickle, formats::XmlTrackKind::Gpx);
            // Unlike FAIL above, this records the failure and goes on, so both step sizes are
            // tried.
            ADD_FAILURE() << "accepted by " << step;
        } catch (const AppError &e) {
            EXPECT_EQ(e.userText(), whole) << step;
        }
    }
}

// Columns count from 1 and point at the start of what is wrong. In "element_in_time" 47 characters
// precede the b tag, hence 48. In "too_deep" the 1025th tag is refused, and 1024 tags of 3
// characters precede it, hence 3073. An unclosed comment is told at the end of the file, column 19
// after 18 characters. When editing the texts, note that a \x escape swallows any hex digits that
// follow it.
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
                "chybné XML na řádku 1, ve sloupci 48: prvek b uvnitř hodnoty"},
        BadCase{"mismatched_end", "<gpx>\n <trk></trkseg></gpx>",
                "chybné XML na řádku 2, ve sloupci 7: koncová značka </trkseg> neodpovídá počáteční <trk>"},
        BadCase{"prefix_differs_at_end", "<g:gpx xmlns:g=\"urn:g\"></h:gpx>",
                "chybné XML na řádku 1, ve sloupci 24: koncová značka </h:gpx> neodpovídá počáteční <g:gpx>"},
        BadCase{"unknown_entity", "<gpx><trk><desc>a &nbsp; b</desc></trk></gpx>",
                "chybné XML na řádku 1, ve sloupci 19: neplatný nebo neznámý odkaz na entitu"},
        BadCase{"entity_in_skipped_attribute", "<gpx creator=\"&x;\"></gpx>",
                "chybné XML na řádku 1, ve sloupci 15: neplatný nebo neznámý odkaz na entitu"},
        BadCase{"reference_to_no_character", "<gpx><trk><desc>&#0;</desc></trk></gpx>",
                "chybné XML na řádku 1, ve sloupci 17: neplatný nebo neznámý odkaz na entitu"},
        BadCase{"repeated_attribute", "<gpx><trk><trkseg><trkpt lat=\"1\" lat=\"2\"/></trkseg></trk></gpx>",
                "chybné XML na řádku 1, ve sloupci 34: atribut lat je uveden dvakrát"},
        BadCase{"unquoted_attribute", "<gpx version=1.1></gpx>", "chybné XML na řádku 1, ve sloupci 14"},
        BadCase{"less_than_in_attribute", "<gpx a=\"<\"></gpx>", "chybné XML na řádku 1, ve sloupci 9"},
        BadCase{"second_root", "<gpx/>\n<gpx/>",
                "chybné XML na řádku 2, ve sloupci 1: obsah mimo kořenový prvek"},
        BadCase{"text_before_root", "x<gpx/>",
                "chybné XML na řádku 1, ve sloupci 1: obsah mimo kořenový prvek"},
        BadCase{"control_character", "<gpx>\n<trk><desc>a\x01</desc></trk></gpx>",
                "chybné XML na řádku 2, ve sloupci 13: nepovolený řídicí znak 0x01"},
        BadCase{"not_utf8", "<gpx>\n<trk><desc>ab\xE8</desc></trk></gpx>",
                "chybné XML na řádku 2, ve sloupci 14: neplatně kódovaný znak"},
        BadCase{"overlong_utf8", "<gpx><trk><desc>\xC0\xAF</desc></trk></gpx>",
                "chybné XML na řádku 1, ve sloupci 17: neplatně kódovaný znak"},
        BadCase{"unknown_encoding", "<?xml version=\"1.0\" encoding=\"windows-1250\"?><gpx/>",
                "chybné XML na řádku 1, ve sloupci 30: nepodporované kódování windows-1250"},
        BadCase{"declaration_not_first", "\n<?xml version=\"1.0\"?><gpx/>",
                "chybné XML na řádku 2, ve sloupci 1: deklarace XML smí stát jen na začátku souboru"},
        BadCase{"unclosed_comment", "<gpx><!-- x </gpx>",
                "chybné XML na řádku 1, ve sloupci 19: soubor končí"},
        BadCase{"no_root", "<?xml version=\"1.0\"?>\n<!-- nic -->\n",
                "chybné XML na řádku 3, ve sloupci 1: dokument nemá kořenový prvek"},
        BadCase{"end_without_start", "</gpx>",
                "chybné XML na řádku 1, ve sloupci 1: koncová značka </gpx> bez"},
        BadCase{"doctype_inside", "<gpx><!DOCTYPE gpx></gpx>",
                "chybné XML na řádku 1, ve sloupci 6: definice typu dokumentu na nesprávném místě"},
        // Found by the fuzzer: a bad byte in an attribute early on is the
        // fault told, however the bytes arrive.
        BadCase{"bad_byte_before_cut_end", "<gx :g=\"\xC2\"><trk><hesc>~",
                "chybné XML na řádku 1, ve sloupci 9: neplatně kódovaný znak"},
        BadCase{"bad_byte_in_name_before_mismatch", "<e><Ac\xFF>x</e>",
                "chybné XML na řádku 1, ve sloupci 7: neplatně kódovaný znak"},
        BadCase{"too_deep", QByteArray("<a>").repeated(1025),
                "chybné XML na řádku 1, ve sloupci 3073: prvky"}),
    [](const auto &info) { return std::string(info.param.name); });

// What XML allows around the values: each case reads the same track point
// and comment as the plain file.
struct FormCase {
    const char *name;
    // The whole file as raw bytes, since byte order marks and encodings are part of what the cases
    // vary.
    QByteArray text;
};

class XmlForms : public ::testing::TestWithParam<FormCase>
{
};

TEST_P(XmlForms, ReadAsThePlainFile)
{
    const auto acts = readXml(GetParam().text, formats::XmlTrackKind::Gpx);
    // Two bytes at a time split the three-byte UTF-8 mark and the ends of comments and CDATA
    // sections, so these forms must also be recognised across separate reads.
    TrickleDevice trickle(GetParam().text, 2);
    const auto trickled = readXml(trickle, formats::XmlTrackKind::Gpx);
    ASSERT_EQ(trickled.size(), acts.size());
    EXPECT_EQ(trickled[0].comment, acts[0].comment);
    EXPECT_EQ(trickled[0].points.size(), acts[0].points.size());
    ASSERT_EQ(acts.size(), 1u);
    // The text holds decoded entities and a line feed in the middle. A CRLF in the file must
    // arrive as that single line feed, and comments or instructions within the text must leave no
    // trace.
    EXPECT_EQ(acts[0].comment, QStringLiteral("Běh <ráno> & \"dál\"\nzpět"));
    ASSERT_EQ(acts[0].points.size(), 1u);
    EXPECT_DOUBLE_EQ(acts[0].points[0].lat, 49.5);
    EXPECT_DOUBLE_EQ(acts[0].points[0].lon, -16.25);
    EXPECT_DOUBLE_EQ(acts[0].points[0].altitude, 300);
    EXPECT_EQ(acts[0].points[0].heartRate, 141);
    EXPECT_EQ(*acts[0].points[0].utcMs,
              QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch());
}

// The file the other forms are derived from; a case replaces the description, the point or both.
// Anything passed in is markup already, so its special characters must be escaped by the caller.
QByteArray plainGpx(const QByteArray &desc = "Běh &lt;ráno&gt; &amp; &quot;dál&quot;\nzpět",
                    const QByteArray &point = "<trkpt lat=\"49.5\" lon=\"-16.25\"><ele>300</ele>"
                                              "<time>2024-05-01T08:00:00Z</time><extensions><hr>141</hr>"
                                              "</extensions></trkpt>")
{
    // The declaration is 38 characters and its line feed the 39th. Cases below cut it off with
    // mid(39), or with mid(38) to begin with the line feed, so a change to this line must be
    // carried over to those numbers.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\"><trk><desc>" + desc +
           "</desc><trkseg>" + point + "</trkseg></trk></gpx>\n";
}

// Encodes the text as UTF-16 in the given byte order, with the byte order mark in front; a caller
// that wants none drops the first two bytes.
QByteArray utf16(const QByteArray &utf8, bool littleEndian)
{
    const QString s = QString::fromUtf8(utf8);
    QByteArray out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const QChar c : s) {
        // Each unit is split by hand, so the result does not depend on the machine's own byte
        // order. For ě, U+011B, hi is 0x01 and lo is 0x1B, written 1B 01 in little-endian.
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

// The quoted > inside the DOCTYPE must not end it. "&#52;9.5" decodes to 49.5, and the empty
// comment in "1<!---->41" must leave 141 in one piece. For Latin-1 the ě, which that encoding
// lacks, is first turned into a reference, and the declared encoding is changed along with the
// bytes, as it is for UTF-16 with a mark. The two cases without a mark leave the byte order to be
// told from the first characters, "<" in one and a line feed in the other.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlForms,
    ::testing::Values(
        FormCase{"plain", plainGpx()}, FormCase{"byte_order_mark", "\xEF\xBB\xBF" + plainGpx()},
        FormCase{"crlf_line_ends", plainGpx("Běh &lt;ráno&gt; &amp; &quot;dál&quot;\r\nzpět")},
        FormCase{"character_references",
                 plainGpx("B&#x11B;h &#60;r&#225;no&#x3E; &#38; &#34;dál\"&#10;zpět")},
        FormCase{"cdata_comments_and_instructions",
                 plainGpx("<![CDATA[Běh <ráno> & \"dál\"]]><!-- poznámka --><?pi x?>\nzpět",
                          "<trkpt lon='-16.25' lat = \"49.5\" ><!-- bod --><ele> <![CDATA[300]]> </ele>"
                          "<time>2024-05-01T08:00:00Z<?x?></time><extensions><hr>1<!---->41</hr></extensions>"
                          "</trkpt >")},
        FormCase{"attribute_reference_and_space",
                 plainGpx("Běh &lt;ráno&gt; &amp; &quot;dál&quot;\nzpět",
                          "<trkpt lat=\"&#52;9.5\" lon=\"\n-16.25\t\"><ele>300</ele>"
                          "<time>2024-05-01T08:00:00Z</time><extensions><hr>141</hr></extensions></trkpt>")},
        FormCase{"doctype_with_internal_subset",
                 "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [ <!ENTITY e \"x>y\"> ]>\n" + plainGpx().mid(39)},
        FormCase{"latin1", QString::fromUtf8(plainGpx("Běh &lt;ráno&gt; &amp; &quot;dál&quot;\nzpět"))
                               .replace(QStringLiteral("ě"), QStringLiteral("&#x11B;"))
                               .replace(QStringLiteral("UTF-8"), QStringLiteral("ISO-8859-1"))
                               .toLatin1()},
        FormCase{"utf16_little_endian", utf16(QByteArray(plainGpx()).replace("UTF-8", "UTF-16"), true)},
        FormCase{"utf16_big_endian", utf16(QByteArray(plainGpx()).replace("UTF-8", "UTF-16"), false)},
        // Without the mark, and without a declaration to start with "<?".
        FormCase{"utf16_little_endian_without_mark", utf16(plainGpx().mid(39), true).mid(2)},
        FormCase{"utf16_big_endian_without_mark", utf16(plainGpx().mid(38), false).mid(2)}),
    [](const auto &info) { return std::string(info.param.name); });

// Files far larger than the reader's buffer: values and tags cut by its
// edge at every offset read whole, and errors still name their line.
TEST(XmlStream, LargeFilesReadAcrossTheBufferAndErrorsNameTheirLine)
{
    QByteArray body;
    // One point spans four lines, which the expected line number below counts on through the line
    // feeds in body.
    const QByteArray point = "<trkpt lat=\"49.5\" lon=\"16.25\">\n<time>2024-05-01T08:00:00Z</time>\n"
                             "<extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>141</gpxtpx:hr>"
                             "</gpxtpx:TrackPointExtension></extensions>\n</trkpt>\n";
    const int points = 7001; // about 1.3 MB, not a multiple of anything
    // Between 0 and 36 spaces follow each point, so the distance from one point to the next keeps
    // changing and the buffer's edge falls on different parts of the markup.
    for (int i = 0; i < points; ++i)
        body += point + QByteArray(i % 37, ' ');
    // A comment and a description longer than the buffer.
    const QByteArray longText(600 * 1024, 'x');
    // Both long pieces are 600 KB, under the 4 MB at which a single token is refused, so they test
    // refilling and not the limit.
    const QByteArray head =
        "<gpx xmlns:gpxtpx=\"urn:x\"><!--" + longText + "-->\n<trk><desc>" + longText + "</desc><trkseg>\n";
    const auto acts = readXml(head + body + "</trkseg></trk></gpx>", formats::XmlTrackKind::Gpx);
    ASSERT_EQ(acts.size(), 1u);
    // Bytes and characters can be compared here because the text is plain ASCII.
    EXPECT_EQ(acts[0].comment.size(), longText.size());
    ASSERT_EQ(acts[0].points.size(), size_t(points));
    // Each value is checked, not just the number of points, since a digit lost at the buffer's
    // edge would still leave a point behind.
    for (const auto &p : acts[0].points)
        ASSERT_EQ(p.heartRate, 141);
    // Converted from UTF-16 piece by piece as it is read.
    const auto wide = readXml(utf16(head + body + "</trkseg></trk></gpx>", true), formats::XmlTrackKind::Gpx);
    // In UTF-16 the same text takes twice the bytes, so the edges fall elsewhere and may also part
    // the two bytes of a character. The results must match those of the UTF-8 read.
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].comment.size(), longText.size());
    EXPECT_EQ(wide[0].points.size(), size_t(points));

    // The same file with its last point's time spoilt: the error names the
    // line, counted across every refill of the buffer.
    const QByteArray bad =
        head + body + "<trkpt lat=\"1\" lon=\"2\"><time>x</time></trkpt></trkseg></trk></gpx>";
    // The body ends in spaces after its last line feed, so whatever is appended stands on the line
    // after the counted ones: 2 in the head, 4 times 7001 in the body, plus 1, which is 28007.
    // Both faults below lie on that line.
    const int line = int(head.count('\n') + body.count('\n')) + 1;
    try {
        readXml(bad, formats::XmlTrackKind::Gpx);
        FAIL() << "accepted";
    } catch (const AppError &e) {
        EXPECT_EQ(e.userText(), QStringLiteral("neplatný čas „x“ na řádku %1").arg(line));
    }
    try {
        // The root is closed under a wrong name at the very end, so the start tag it is compared
        // with was read more than a megabyte earlier.
        readXml(head + body + "</trkseg></trk></gpz>", formats::XmlTrackKind::Gpx);
        FAIL() << "accepted";
    } catch (const AppError &e) {
        // After the spaces that end the last point's line.
        const int column = (points - 1) % 37 + 16;
        // The last point has index 7000, and 7000 % 37 leaves 7 spaces. The closing trkseg and trk
        // tags take 15 more characters, so the wrong end tag starts in column 23.
        EXPECT_EQ(e.userText(), QStringLiteral("chybné XML na řádku %1, ve sloupci %2: koncová značka </gpz> "
                                               "neodpovídá počáteční <gpx>")
                                    .arg(line)
                                    .arg(column));
    }
}

// A comment, a tag or a text that never ends is refused before it fills the
// memory, at the place it starts.
TEST(XmlStream, ATokenLongerThanFourMegabytesIsRefused)
{
    // One start for each kind of token that could grow without end: a comment, a tag with an open
    // attribute value, and text between tags.
    for (const QByteArray &start : {QByteArray("<!--"), QByteArray("<trk a=\""), QByteArray("<desc>")}) {
        try {
            readXml("<gpx>\n" + start + QByteArray(5 << 20, 'x'), formats::XmlTrackKind::Gpx);
            ADD_FAILURE() << "accepted " << start.constData();
        } catch (const AppError &e) {
            const int column = start == "<desc>" ? 7 : 1; // the text after the tag
            EXPECT_EQ(e.userText(),
                      QStringLiteral("chybné XML na řádku 2, ve sloupci %1: značka nebo text delší než 4 MB")
                          .arg(column));
        }
    }
}

// The parser gives milliseconds in UTC, or an empty result for text that is no time, and does not
// throw. The refusal with a line number seen in the tests above is made from that by the reader.
TEST(XmlDateTime, ReadsZonesFractionsAndRefusesWhatIsNotATime)
{
    // At this instant clocks in the European Union went forward to summer time, so a detour
    // through local time would be likely to show up as an hour's difference.
    const qint64 base = QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-03-31T01:00:00Z"), base);
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-03-31T01:00:00"), base);
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-03-31T03:00:00+02:00"), base);
    // A negative offset is added back: 23:30 plus 1:30 is 01:00 on the next day, so the date has
    // to carry over as well.
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-03-30T23:30:00-01:30"), base);
    // Digits beyond the milliseconds are cut off, not rounded: .1239 gives 123, not 124.
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-03-31T01:00:00.1239Z"), base + 123);
    EXPECT_EQ(formats::parseXmlDateTime(u"2024-02-29T00:00:00Z"),
              QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    // The refused forms are near misses: a date alone, a space in place of the T, 29 February in a
    // common year, month 13, minute 60, a point without digits after it, an offset with a
    // one-digit hour, and text left over after the zone.
    for (const char16_t *bad : {u"", u"2024-03-31", u"2024-03-31 01:00:00Z", u"2023-02-29T00:00:00Z",
                                u"2024-13-01T00:00:00Z", u"2024-03-31T01:60:00Z", u"2024-03-31T01:00:00.Z",
                                u"2024-03-31T01:00:00+2:00", u"2024-03-31T01:00:00Zjunk"})
        EXPECT_FALSE(formats::parseXmlDateTime(QStringView(bad))) << QString::fromUtf16(bad).toStdString();
}

} // namespace
