// The FIT decoder on small hand-made files: byte orders, compressed
// timestamps, developer fields, sessions, invalid values, the values a
// watch records beside the position, laps and damage.
#include "base/app_error.h"
#include "formats/fit_decoder.h"
#include "import_fixtures.h"

#include <gtest/gtest.h>

using namespace importtest;

namespace
{

// Runs the decoder on a file held in memory and hands back the activities the sink collected.
// Nothing is caught here, so an AppError from a refused file reaches the calling test, which the
// damage tests at the end depend on.
std::vector<Activity> decode(const QByteArray &file)
{
    CollectingSink sink;
    formats::decodeFit(file, sink);
    return sink.activities;
}

// FIT counts seconds from 1989-12-31 00:00:00 UTC, which is 631065600 s after the Unix epoch. FIT
// second 0 thus gives 631065600000 ms. The sum is done in 64 bits because milliseconds do not fit
// in 32.
qint64 utcMs(qint64 fitSeconds)
{
    return (fitSeconds + 631065600) * 1000;
}

TEST(FitDecoder, CrcOfTheProtocolsCheckValue)
{
    // CRC-16/ARC, which FIT's nibble table computes, of "123456789".
    EXPECT_EQ(formats::fitCrc("123456789"), 0xBB3D);
}

// The sum taken a bit at a time, as the protocol defines it, over every
// length up to a few blocks of the fast sum and from every start.
TEST(FitDecoder, CrcIsTheBitwiseSumAtEveryLength)
{
    // Seventy bytes of a fixed pattern that mixes the index with its higher bits, so that
    // neighbouring bytes differ and a byte skipped, doubled or swapped by the fast sum changes the
    // result.
    QByteArray bytes;
    for (int i = 0; i < 70; ++i)
        bytes.append(char((i * 73 + 11) ^ (i >> 2)));
    // The reference sum: each byte goes into the low bits, then eight shifts follow, with 0xA001
    // (the reflected polynomial) applied whenever the bit shifted out is 1. The running value is a
    // parameter, so a sum can start from any earlier one.
    const auto bitwise = [](QByteArrayView data, quint16 crc) {
        for (char c : data) {
            crc ^= quint8(c);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        }
        return crc;
    };
    // Nine starts cover every alignment against an eight-byte word, and the lengths run from the
    // empty slice to the end of the buffer, so whatever remainder a block loop leaves over is
    // checked too.
    for (qsizetype from = 0; from < 9; ++from)
        for (qsizetype n = 0; from + n <= bytes.size(); ++n) {
            const QByteArrayView part = QByteArrayView(bytes).sliced(from, n);
            ASSERT_EQ(formats::fitCrc(part), bitwise(part, 0)) << from << " " << n;
            // A start value other than 0 checks that a sum can be carried on from an earlier part.
            // An error in how the first block takes in the running value need not show when that
            // value is 0.
            ASSERT_EQ(formats::fitCrc(part, 0x1234), bitwise(part, 0x1234)) << from << " " << n;
        }
}

// The parameter is the byte order handed to FitBuilder: true writes big-endian messages.
class FitByteOrder : public ::testing::TestWithParam<bool>
{
};

TEST_P(FitByteOrder, RecordsGiveTimePositionAltitudeHeartRateAndSpeed)
{
    FitBuilder fit(GetParam());
    activityStart(fit);
    const qint64 t0 = fitTime(2024, 5, 1, 8, 0, 0);
    record(fit, t0, 49.1872427, -16.2263187, 287.4, 140, 2.5);
    // South, east and below sea level, so the signs differ from the first record. At the profile's
    // speed scale of 1000, -1.0 / 1000 becomes the raw value -1, which stands for "invalid", just
    // as the heart rate of -1 does.
    record(fit, t0 + 5, -33.5, 151.25, -12.2, -1, -1.0 / 1000); // no heart rate, no speed
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts.size(), 1u);
    ASSERT_EQ(acts[0].points.size(), 2u);
    const auto &a = acts[0].points[0];
    EXPECT_EQ(*a.utcMs, utcMs(t0));
    // A semicircle is 180 / 2^31 degrees, about 8.4e-8, so a position that went through the file's
    // integers can be off by nearly that much. The tolerance of 1e-7 lies just above one such
    // step.
    EXPECT_NEAR(a.lat, 49.1872427, 1e-7);
    EXPECT_NEAR(a.lon, -16.2263187, 1e-7);
    // Altitude is stored as (metres + 500) * 5. 287.4 m is exactly 3937 and -12.2 m exactly 2439,
    // so nothing is lost to rounding and the tolerance can be tight.
    EXPECT_NEAR(a.altitude, 287.4, 1e-9);
    EXPECT_EQ(a.heartRate, 140);
    EXPECT_NEAR(a.speedMs, 2.5, 1e-9);
    const auto &b = acts[0].points[1];
    EXPECT_NEAR(b.lat, -33.5, 1e-7);
    EXPECT_NEAR(b.altitude, -12.2, 1e-9);
    EXPECT_EQ(b.heartRate, -1);
    EXPECT_TRUE(std::isnan(b.speedMs));
}

INSTANTIATE_TEST_SUITE_P(Orders, FitByteOrder, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "big_endian" : "little_endian"; });

TEST(FitDecoder, InvalidPositionReadsAsNoneAndEnhancedFieldsWin)
{
    FitBuilder fit;
    // A record message (20) that carries altitude and speed twice: fields 2 and 6 are the 16-bit
    // ones, 78 and 73 their enhanced 32-bit counterparts with the same scales.
    fit.define(0, 20,
               {{253, 4, kUint32},
                {0, 4, kSint32},
                {1, 4, kSint32},
                {2, 2, kUint16},
                {78, 4, kUint32},
                {6, 2, kUint16},
                {73, 4, kUint32}});
    const qint64 t0 = fitTime(2024, 5, 1, 8, 0, 0);
    // The two altitudes and speeds disagree on purpose, to show which one was used: 3100 gives 120
    // m where the plain 3000 would give 100 m, and 4500 gives 4.5 m/s where 1000 would give 1. The
    // missing position must not cost the point its other values.
    fit.data(0, {t0, -1, -1, 3000, 3100, 1000, 4500});
    // Here the enhanced fields are present in the definition but invalid, so the plain ones have
    // to be used: 100 m and 1 m/s. A decoder that let the enhanced field win by its mere presence
    // would fail here.
    fit.data(0, {t0 + 1, semicircles(1), semicircles(2), 3000, -1, 1000, -1});
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts[0].points.size(), 2u);
    EXPECT_FALSE(acts[0].points[0].hasPosition());
    EXPECT_DOUBLE_EQ(acts[0].points[0].altitude, 3100 / 5.0 - 500);
    EXPECT_DOUBLE_EQ(acts[0].points[0].speedMs, 4.5);
    EXPECT_DOUBLE_EQ(acts[0].points[1].altitude, 3000 / 5.0 - 500);
    EXPECT_DOUBLE_EQ(acts[0].points[1].speedMs, 1.0);
}

TEST(FitDecoder, CompressedTimestampsReplaceTheLowBitsAndRollOver)
{
    FitBuilder fit;
    activityStart(fit);
    // A record definition without a timestamp field for the compressed ones.
    fit.define(2, 20, {{0, 4, kSint32}, {1, 4, kSint32}, {3, 1, kUint8}});
    // A compressed header holds only the low five bits of the time. Dividing by 32 and multiplying
    // again clears those bits, and adding 28 puts the start four seconds before the rollover,
    // whatever the date gives.
    const qint64 t0 = fitTime(2024, 5, 1, 8, 0, 0) / 32 * 32 + 28; // low bits 28
    // The full timestamp of this record is the reference for the compressed ones; each of those
    // then becomes the reference for the next.
    record(fit, t0, 1, 2, 100, 100, 1);
    fit.compressed(2, 30, {semicircles(1.001), semicircles(2), 101}); // 28 → 30: +2
    fit.compressed(2, 3, {semicircles(1.002), semicircles(2), 102});  // 30 → 3: rolls over, +5
    fit.compressed(2, 3, {semicircles(1.003), semicircles(2), 103});  // same offset: same second
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts[0].points.size(), 4u);
    EXPECT_EQ(*acts[0].points[1].utcMs, utcMs(t0 + 2));
    // From 30 to 3 the step is (3 - 30) mod 32 = 5 seconds, on top of the 2 already passed, hence
    // 7.
    EXPECT_EQ(*acts[0].points[2].utcMs, utcMs(t0 + 7));
    EXPECT_EQ(*acts[0].points[3].utcMs, utcMs(t0 + 7));
    // The last two records share a second, and the heart rate shows that the later one is kept as
    // its own point.
    EXPECT_EQ(acts[0].points[3].heartRate, 103);
}

TEST(FitDecoder, DeveloperFieldsAreSkippedByTheirSize)
{
    FitBuilder fit;
    // The last list gives the sizes of two developer fields, 3 and 2 bytes, so five extra bytes
    // follow the regular fields of each data message.
    fit.define(0, 20, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}, {3, 1, kUint8}}, {3, 2});
    const qint64 t0 = fitTime(2024, 5, 1, 8, 0, 0);
    fit.data(0, {t0, semicircles(10), semicircles(20), 150}, QByteArray("\x01\x02\x03\x04\x05", 5));
    // The second record is the real check: had the decoder not stepped over all five bytes of the
    // first, it would look for this message's header in the wrong place and the values below would
    // not match.
    fit.data(0, {t0 + 1, semicircles(11), semicircles(21), 151}, QByteArray("\xFF\xFF\xFF\xFF\xFF", 5));
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts[0].points.size(), 2u);
    EXPECT_NEAR(acts[0].points[1].lat, 11, 1e-7);
    EXPECT_EQ(acts[0].points[1].heartRate, 151);
    EXPECT_EQ(*acts[0].points[1].utcMs, utcMs(t0 + 1));
}

TEST(FitDecoder, SeveralSessionsAreSeveralActivities)
{
    FitBuilder fit;
    activityStart(fit);
    const qint64 a = fitTime(2024, 5, 1, 8, 0, 0), b = fitTime(2024, 5, 1, 18, 0, 0);
    record(fit, a, 1, 1, 10, 100, 1);
    record(fit, a + 1, 1.0001, 1, 10, 100, 1);
    record(fit, b, 2, 2, 10, 100, 1);
    // Message 18 is the session; field 253 is its end and field 2 its start, both in FIT seconds.
    // It is written after all the records, so points can be shared out only once the sessions are
    // known.
    fit.define(3, 18, {{253, 4, kUint32}, {2, 4, kUint32}});
    fit.data(3, {a + 1, a});
    // This session starts and ends in the same second, and still has to receive the one point at
    // that second.
    fit.data(3, {b, b});
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts.size(), 2u);
    EXPECT_EQ(acts[0].points.size(), 2u);
    ASSERT_EQ(acts[1].points.size(), 1u);
    EXPECT_NEAR(acts[1].points[0].lat, 2, 1e-7);
}

// A FIT value that is absent altogether rather than written as invalid.
constexpr int kAbsent = -2;

// One combination of the two places a sport can come from. In both fields -1 writes the value as
// invalid, while kAbsent leaves it out of the file, and the decoder must treat the two alike.
struct FitSportCase {
    const char *name;
    int session;      // the session's sport field; -1 writes it invalid
    int sportMessage; // the sport message's sport field
    const char *want; // the sport's key, "" when none is named
};

class FitSport : public ::testing::TestWithParam<FitSportCase>
{
};

// The session comes after the records, as devices write it, and the sport
// message before them.
TEST_P(FitSport, IsTheSessionsElseTheSportMessages)
{
    const FitSportCase &c = GetParam();
    FitBuilder fit;
    activityStart(fit);
    const qint64 t = fitTime(2024, 5, 1, 8, 0, 0);
    // Message 12 is the sport message and its field 0 the sport. For kAbsent neither definition
    // nor data is written.
    if (c.sportMessage != kAbsent) {
        fit.define(2, 12, {{0, 1, kEnum}});
        fit.data(2, {c.sportMessage});
    }
    record(fit, t, 1, 1, 10, 100, 1);
    // The session itself is written in every case; for kAbsent only its sport field (5) is left
    // out of the definition.
    if (c.session == kAbsent) {
        fit.define(3, 18, {{253, 4, kUint32}, {2, 4, kUint32}});
        fit.data(3, {t, t});
    } else {
        fit.define(3, 18, {{253, 4, kUint32}, {2, 4, kUint32}, {5, 1, kEnum}});
        fit.data(3, {t, t, c.session});
    }
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(keyOf(acts[0].sport), c.want);
    EXPECT_EQ(acts[0].points.size(), 1u);
}

// A sport that is named but has no key of its own, such as 5 or 0, becomes "other", while the
// empty key means that neither message named one. An invalid session sport falls back to the sport
// message: -1 with 17 gives "hiking".
INSTANTIATE_TEST_SUITE_P(Cases, FitSport,
                         ::testing::Values(FitSportCase{"session_running", 1, kAbsent, "running"},
                                           FitSportCase{"session_cycling", 2, kAbsent, "cycling"},
                                           FitSportCase{"session_walking", 11, kAbsent, "walking"},
                                           FitSportCase{"session_hiking", 17, kAbsent, "hiking"},
                                           FitSportCase{"session_swimming", 5, kAbsent, "other"},
                                           FitSportCase{"session_generic", 0, kAbsent, "other"},
                                           FitSportCase{"sport_message_only", kAbsent, 2, "cycling"},
                                           FitSportCase{"session_wins", 11, 2, "walking"},
                                           FitSportCase{"invalid_session_sport", -1, 17, "hiking"},
                                           FitSportCase{"invalid_both", -1, -1, ""},
                                           FitSportCase{"neither", kAbsent, kAbsent, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

// Sessions written out of order keep their own sports; one without a sport
// takes the sport message's.
TEST(FitDecoder, EachSessionIsAnActivityOfItsOwnSport)
{
    FitBuilder fit;
    activityStart(fit);
    fit.define(2, 12, {{0, 1, kEnum}});
    // Hiking is the file's general sport, and only the session without a valid sport of its own
    // may end up with it.
    fit.data(2, {17});
    const qint64 a = fitTime(2024, 5, 1, 8, 0, 0), b = a + 3600, c = a + 7200;
    record(fit, a, 1, 1, 10, 100, 1);
    record(fit, b, 2, 2, 10, 100, 1);
    record(fit, c, 3, 3, 10, 100, 1);
    fit.define(3, 18, {{253, 4, kUint32}, {2, 4, kUint32}, {5, 1, kEnum}});
    // Written in the order c, a, b, but expected back by start time: a is cycling, b takes the
    // sport message's hiking, c is running. Each session lasts a single second and holds one
    // point.
    fit.data(3, {c, c, 1});
    fit.data(3, {a, a, 2});
    fit.data(3, {b, b, -1});
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts.size(), 3u);
    EXPECT_EQ(keyOf(acts[0].sport), "cycling");
    EXPECT_EQ(keyOf(acts[1].sport), "hiking");
    EXPECT_EQ(keyOf(acts[2].sport), "running");
    EXPECT_NEAR(acts[2].points.at(0).lat, 3, 1e-7);
}

TEST(FitDecoder, TwoChainedFilesAreReadOneAfterTheOther)
{
    FitBuilder one, two;
    activityStart(one);
    activityStart(two);
    const qint64 t = fitTime(2024, 5, 1, 8, 0, 0);
    record(one, t, 1, 1, 10, 100, 1);
    record(two, t + 1, 1, 1, 10, 100, 1);
    // Each part is a complete file with its own header and checksum, and FIT allows such files to
    // be joined. Neither has a session message, so the points of both end up in one activity.
    const auto acts = decode(one.file() + two.file());
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].points.size(), 2u);
}

// Raw field values as the watch stores them, next to what the decoded point should hold.
struct WatchValueCase {
    const char *name;
    WatchValues raw;
    double cadence, power, temperature; // NaN: missing
};

class FitWatchValues : public ::testing::TestWithParam<WatchValueCase>
{
};

// Cadence is its whole cycles plus 128ths; each value's own "no value"
// leaves it missing and the point as it is.
TEST_P(FitWatchValues, AreReadWithTheirScales)
{
    const WatchValueCase &c = GetParam();
    // Power takes two bytes in the file, so a decoder that ignored the byte order would swap them;
    // both orders are run for every case.
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        FitBuilder fit(big);
        activityStart(fit);
        defineWatchRecord(fit, 4);
        const qint64 t = fitTime(2024, 5, 1, 8, 0, 0);
        watchRecord(fit, 4, t, 49.5, 16.5, c.raw);
        const auto acts = decode(fit.file());
        ASSERT_EQ(acts.size(), 1u);
        ASSERT_EQ(acts[0].points.size(), 1u);
        const auto &p = acts[0].points[0];
        EXPECT_NEAR(p.lat, 49.5, 1e-7);
        EXPECT_EQ(*p.utcMs, utcMs(t));
        // NaN never equals itself, so a plain comparison could not check for a missing value. The
        // other values are compared exactly, which works because 128ths have an exact binary form.
        const auto same = [](double got, double want) {
            return std::isnan(want) ? std::isnan(got) : got == want;
        };
        EXPECT_PRED2(same, p.cadence, c.cadence);
        EXPECT_PRED2(same, p.powerW, c.power);
        EXPECT_PRED2(same, p.temperatureC, c.temperature);
    }
}

constexpr double kNone = runimport::kMissing;

// The raw values are cadence, its fraction, power and temperature. 64 / 128 adds 0.5 to 85, and a
// fraction without whole cycles gives no cadence. For temperature -1 is a real reading, so it has
// its own marker, and zeros are readings too. 254 and 65534 are the largest values below the
// all-ones "invalid" of their fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitWatchValues,
    ::testing::Values(WatchValueCase{"whole", {85, 0, 250, 21}, 85, 250, 21},
                      WatchValueCase{"half_stride", {85, 64, 1200, -5}, 85.5, 1200, -5},
                      WatchValueCase{"fraction_invalid", {90, -1, 0, 0}, 90, 0, 0},
                      WatchValueCase{"fraction_alone", {-1, 64, -1, -1}, kNone, kNone, -1},
                      WatchValueCase{"all_invalid", {-1, -1, -1, kNoTemperature}, kNone, kNone, kNone},
                      WatchValueCase{"coldest", {0, 0, 65534, -127}, 0, 65534, -127},
                      // Out of any human range, yet what the file says: the
                      // importer drops them.
                      WatchValueCase{"largest", {254, 127, 4000, 126}, 254 + 127 / 128.0, 4000, 126}),
    [](const auto &info) { return std::string(info.param.name); });

// A file written with other definitions of the same fields (older or
// smaller devices) still reads; one whose size the profile does not give
// is not the field it claims to be.
TEST(FitDecoder, WatchValuesOfOtherSizesAreNotRead)
{
    FitBuilder fit;
    // Cadence (4) is declared with two bytes and power (7) with one, the reverse of the profile.
    // The values 80 and 200 would look believable if they were read, so only a check of the size
    // leaves them missing.
    fit.define(0, 20, {{253, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}, {4, 2, kUint16}, {7, 1, kUint8}});
    const qint64 t = fitTime(2024, 5, 1, 8, 0, 0);
    fit.data(0, {t, semicircles(1), semicircles(2), 80, 200});
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts[0].points.size(), 1u);
    EXPECT_TRUE(std::isnan(acts[0].points[0].cadence));
    EXPECT_TRUE(std::isnan(acts[0].points[0].powerW));
}

// A raw lap trigger from the file and the reason it should be read as.
struct TriggerCase {
    int fit;
    LapTrigger want;
};

class FitLapTrigger : public ::testing::TestWithParam<TriggerCase>
{
};

TEST_P(FitLapTrigger, IsTheProfilesReason)
{
    FitBuilder fit;
    activityStart(fit);
    defineLap(fit, 5);
    const qint64 t = fitTime(2024, 5, 1, 8, 0, 0);
    record(fit, t, 1, 1, 10, 100, 1);
    // The values are end, start, elapsed time and timer time in milliseconds, distance in
    // centimetres, and the trigger, the only one that changes between cases.
    lap(fit, 5, {t + 300, t, 300000, 290000, 100000, GetParam().fit});
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts.size(), 1u);
    ASSERT_EQ(acts[0].laps.size(), 1u);
    EXPECT_EQ(lapTriggerKey(acts[0].laps[0].trigger), lapTriggerKey(GetParam().want));
}

// Four raw values, 3 to 6, share the reason Position. 8, the invalid value and a number outside
// the profile all become Unknown, and the lap itself is kept.
INSTANTIATE_TEST_SUITE_P(
    Profile, FitLapTrigger,
    ::testing::Values(TriggerCase{0, LapTrigger::Manual}, TriggerCase{1, LapTrigger::Time},
                      TriggerCase{2, LapTrigger::Distance}, TriggerCase{3, LapTrigger::Position},
                      TriggerCase{4, LapTrigger::Position}, TriggerCase{5, LapTrigger::Position},
                      TriggerCase{6, LapTrigger::Position}, TriggerCase{7, LapTrigger::SessionEnd},
                      TriggerCase{8, LapTrigger::Unknown}, TriggerCase{-1, LapTrigger::Unknown},
                      TriggerCase{42, LapTrigger::Unknown}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so -1 is spelled "invalid".
        // The number in front keeps names unique where several values share one reason.
        return (info.param.fit < 0 ? std::string("invalid") : std::to_string(info.param.fit)) + "_" +
               lapTriggerKey(info.param.want).toStdString();
    });

// One lap message and the lap expected from it. When kept is false the remaining expectations are
// not looked at.
struct LapTimeCase {
    const char *name;
    FitLap lap; // times relative to t0, s and ms
    bool kept;
    qint64 startS; // relative to t0
    qint64 durationMs;
    double distanceM; // NaN: none
};

class FitLapTimes : public ::testing::TestWithParam<LapTimeCase>
{
};

// The watch's timer (pauses left out) is the lap's duration, its elapsed
// time only where the timer is missing; a lap without a start begins at its
// end less the time that passed.
TEST_P(FitLapTimes, AreTheWatchsOwn)
{
    const LapTimeCase &c = GetParam();
    FitBuilder fit;
    activityStart(fit);
    const qint64 t0 = fitTime(2024, 5, 1, 8, 0, 0);
    FitLap l = c.lap;
    // Only real times are moved to t0. A negative value marks a missing field, and adding t0 to it
    // would turn it into a valid time one second before the start.
    if (l.timestamp >= 0)
        l.timestamp += t0;
    if (l.start >= 0)
        l.start += t0;
    defineLap(fit, 5);
    // Laps come where the watch ends them, among the records.
    record(fit, t0, 1, 1, 10, 100, 1);
    lap(fit, 5, l);
    // A record after the lap shows that reading goes on past it, and with the one before it spans
    // 1000 s, which holds the start of every lap that is kept.
    record(fit, t0 + 1000, 1, 1, 10, 100, 1);
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts.size(), 1u);
    EXPECT_EQ(acts[0].points.size(), 2u);
    ASSERT_EQ(acts[0].laps.size(), c.kept ? 1u : 0u);
    // Without a lap there is no element 0 to look at, so the test must end here.
    if (!c.kept)
        return;
    const runimport::ImportedLap &got = acts[0].laps[0];
    EXPECT_EQ(got.startUtcMs, utcMs(t0 + c.startS));
    EXPECT_EQ(got.durationMs, c.durationMs);
    if (std::isnan(c.distanceM))
        EXPECT_TRUE(std::isnan(got.distanceM));
    else
        EXPECT_DOUBLE_EQ(got.distanceM, c.distanceM);
}

// Without a start, elapsed time is preferred for finding it: 900 - 600 = 300 s, though the
// duration is still the timer's 570 s. With the timer alone it is 900 - 570 = 330 s. Start and end
// alone give 700 - 100 = 600 s. A lone start is kept with duration 0, but a lone end has nothing
// to be counted back from, so that lap is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitLapTimes,
    ::testing::Values(LapTimeCase{"all", {600, 0, 600000, 570500, 123456, 0}, true, 0, 570500, 1234.56},
                      LapTimeCase{"elapsed_only", {600, 0, 600000, -1, -1, 0}, true, 0, 600000, kNone},
                      LapTimeCase{"no_start", {900, -1, 600000, 570000, 100000, 1}, true, 300, 570000, 1000},
                      LapTimeCase{
                          "no_start_timer_only", {900, -1, -1, 570000, -1, 1}, true, 330, 570000, kNone},
                      LapTimeCase{"start_and_end_only", {700, 100, -1, -1, -1, 0}, true, 100, 600000, kNone},
                      LapTimeCase{"start_only", {-1, 100, -1, -1, -1, 0}, true, 100, 0, kNone},
                      LapTimeCase{"end_only", {700, -1, -1, -1, 50000, 0}, false, 0, 0, kNone},
                      LapTimeCase{"nothing", {-1, -1, -1, -1, -1, -1}, false, 0, 0, kNone}),
    [](const auto &info) { return std::string(info.param.name); });

// Each lap goes with the session whose span holds its start; a lap before
// the first session goes with it, and laps that overlap or lie past every
// point stay as the file has them.
TEST(FitDecoder, LapsGoWithTheSessionThatHoldsTheirStart)
{
    FitBuilder fit;
    activityStart(fit);
    defineLap(fit, 5);
    const qint64 a = fitTime(2024, 5, 1, 8, 0, 0), b = fitTime(2024, 5, 1, 18, 0, 0);
    record(fit, a, 1, 1, 10, 100, 1);
    lap(fit, 5, {a + 60, a - 30, 90000, 90000, 20000, 0});  // starts before the first session
    lap(fit, 5, {a + 120, a + 50, 70000, 70000, 30000, 2}); // overlaps the one before
    record(fit, a + 100, 1.0001, 1, 10, 100, 1);
    // The first session ended at a + 100 and this lap starts hours later, yet before b, so it
    // still belongs to the first: a session holds laps until the next one starts.
    lap(fit, 5, {b - 5, b - 10, 5000, 5000, 100, 0}); // just before the second session
    record(fit, b, 2, 2, 10, 100, 1);
    lap(fit, 5, {b + 7200, b + 3600, 3600000, 3600000, 500, 1}); // long after the last point
    fit.define(3, 18, {{253, 4, kUint32}, {2, 4, kUint32}});
    fit.data(3, {a + 100, a});
    fit.data(3, {b, b});
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts.size(), 2u);
    ASSERT_EQ(acts[0].laps.size(), 3u);
    EXPECT_EQ(acts[0].laps[0].startUtcMs, utcMs(a - 30));
    EXPECT_EQ(acts[0].laps[1].startUtcMs, utcMs(a + 50));
    EXPECT_EQ(acts[0].laps[2].startUtcMs, utcMs(b - 10));
    ASSERT_EQ(acts[1].laps.size(), 1u);
    EXPECT_EQ(acts[1].laps[0].startUtcMs, utcMs(b + 3600));
    // The full hour is kept although the activity's only point lies an hour before the lap starts;
    // laps are not cut to the points.
    EXPECT_EQ(acts[1].laps[0].durationMs, 3600000);
    EXPECT_EQ(acts[0].points.size(), 2u);
    EXPECT_EQ(acts[1].points.size(), 1u);
}

// A lap message with a compressed timestamp ends at that time.
TEST(FitDecoder, LapWithACompressedTimestampEndsThen)
{
    FitBuilder fit;
    activityStart(fit);
    // The low five bits are set to 4, so the offset 10 used below means six seconds later, without
    // a rollover.
    const qint64 t0 = fitTime(2024, 5, 1, 8, 0, 0) / 32 * 32 + 4;
    record(fit, t0, 1, 1, 10, 100, 1);
    // Local types of compressed headers go up to 3.
    fit.define(2, 19, {{7, 4, kUint32}, {24, 1, kEnum}});
    // The message holds elapsed time (field 7) and trigger (24) but no start or end. The end comes
    // from the header, and the start is that end less 6000 ms, which is t0 again.
    fit.compressed(2, 10, {6000, 0}); // ends at t0 + 6
    const auto acts = decode(fit.file());
    ASSERT_EQ(acts[0].laps.size(), 1u);
    EXPECT_EQ(acts[0].laps[0].startUtcMs, utcMs(t0 + 6) - 6000);
    EXPECT_EQ(acts[0].laps[0].durationMs, 6000);
}

// A way to build a damaged file and the beginning of the text the user should see. The file is
// built by a function, so it is made only when its test runs.
struct DamageCase {
    const char *name;
    std::function<QByteArray()> make;
    const char *message;
};

// A minimal valid file, one record in an activity, which several cases then damage in a single
// place.
QByteArray goodFile()
{
    FitBuilder fit;
    activityStart(fit);
    record(fit, fitTime(2024, 5, 1, 8, 0, 0), 1, 2, 3, 4, 5);
    return fit.file();
}

class FitDamage : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(FitDamage, IsRefusedWithItsReason)
{
    // Both outcomes are covered: a file that decodes fails the test at FAIL, and a refused one
    // must carry the DataFormat kind as well as the right text.
    try {
        decode(GetParam().make());
        FAIL() << "accepted";
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), FaultKind::DataFormat);
        // Only the beginning is compared, so a case may leave out the part of the message that
        // varies, such as the position of the faulty message.
        EXPECT_TRUE(e.userText().startsWith(QString::fromUtf8(GetParam().message)))
            << e.userText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FitDamage,
    ::testing::Values(
        DamageCase{"flipped_byte",
                   [] {
                       QByteArray f = goodFile();
                       // The file ends with its two checksum bytes, so the fifth byte from the end
                       // is message data. The lengths stay right and only the checksum can tell.
                       f[f.size() - 5] = char(f[f.size() - 5] ^ 0x10);
                       return f;
                   },
                   "soubor FIT je poškozený (nesouhlasí kontrolní součet)"},
        DamageCase{"header_crc",
                   [] {
                       QByteArray f = goodFile();
                       // Bytes 12 and 13 of the 14-byte header hold the header's own checksum, so
                       // the fields it covers are untouched here.
                       f[12] = char(f[12] ^ 1);
                       return f;
                   },
                   "hlavička souboru FIT má chybný kontrolní součet"},
        DamageCase{"truncated", [] { return goodFile().chopped(7); }, "soubor FIT je zkrácený"},
        DamageCase{"no_definition",
                   [] {
                       FitBuilder fit;
                       // The byte 0x05 is a data message of local type 5, which was never defined.
                       // It comes right after the 14-byte header, hence position 14 in the text.
                       // The length is given because the literal contains a zero byte.
                       fit.raw(QByteArray("\x05\x00", 2));
                       return fit.file();
                   },
                   "soubor FIT je poškozený (zpráva na pozici 14 nemá definici)"},
        DamageCase{"message_past_the_data",
                   [] {
                       FitBuilder fit;
                       fit.define(0, 20, {{253, 4, kUint32}});
                       // The definition promises a four-byte timestamp, but after the message
                       // header 0x00 only one byte is left in the data.
                       fit.raw(QByteArray("\x00\x01", 2));
                       return fit.file();
                   },
                   "soubor FIT je poškozený (zpráva na pozici"},
        DamageCase{"settings_file",
                   [] {
                       FitBuilder fit;
                       // The second argument is the file type written to the file; 2 means
                       // settings, so the file is well formed but holds no activity.
                       activityStart(fit, 2);
                       return fit.file();
                   },
                   "soubor FIT neobsahuje aktivitu (typ souboru 2)"},
        DamageCase{"not_fit", [] { return QByteArray("\x0e\x10\x00\x00\x00\x00\x00\x00.FIX\x00\x00", 14); },
                   "neplatná hlavička souboru FIT"},
        DamageCase{"trailing_bytes", [] { return goodFile() + "xyz"; }, "neplatná hlavička souboru FIT"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
