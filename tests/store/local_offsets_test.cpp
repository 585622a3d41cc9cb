// The offset from UTC of a local time by a zone's rules: both changes of
// summer time, the hour repeated in autumn told apart by the order of a
// run's points, and the shortcut for days without a change.
#include "store/local_offsets.h"
#include "store/track_point.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace
{

const QTimeZone kPrague("Europe/Prague");

qint64 local(int y, int mo, int d, int h, int mi, int s = 0)
{
    return stampMs(QDate(y, mo, d), QTime(h, mi, s));
}

} // namespace

TEST(LocalOffsets, FollowTheZoneAcrossBothChanges)
{
    struct Case {
        qint64 local;
        bool second;
        qint32 offset;
    } cases[] = {
        {local(2024, 1, 15, 12, 0), false, 3600},
        {local(2024, 7, 15, 12, 0), false, 7200},
        {local(2024, 1, 1, 0, 30), false, 3600},
        // Spring: 02:00 becomes 03:00; a time in the gap lands after it.
        {local(2024, 3, 31, 1, 59, 59), false, 3600},
        {local(2024, 3, 31, 2, 30), false, 3600},
        {local(2024, 3, 31, 3, 0), false, 7200},
        {local(2024, 3, 31, 23, 0), false, 7200},
        // Autumn: 03:00 becomes 02:00 again.
        {local(2024, 10, 27, 1, 59, 59), true, 7200},
        {local(2024, 10, 27, 2, 30), false, 7200},
        {local(2024, 10, 27, 2, 30), true, 3600},
        {local(2024, 10, 27, 3, 0), false, 3600},
        {local(2024, 10, 27, 23, 0), false, 3600},
    };
    LocalOffsets offsets(kPrague);
    for (const Case &c : cases)
        EXPECT_EQ(offsets.offsetAt(c.local, c.second), c.offset) << c.local << (c.second ? " second" : "");
    LocalOffsets india(QTimeZone("Asia/Kolkata"));
    EXPECT_EQ(india.offsetAt(local(2024, 10, 27, 2, 30)), 19800);
    LocalOffsets utc(QTimeZone::utc());
    EXPECT_EQ(utc.offsetAt(local(2024, 10, 27, 2, 30)), 0);
}

TEST(LocalOffsets, RepeatedHourIsTheSecondAfterALaterTimeOfTheSameRun)
{
    LocalOffsets offsets(kPrague);
    const QDate day(2024, 10, 27);
    struct Step {
        qint32 run;
        QTime time;
        qint32 offset;
    } steps[] = {
        {1, QTime(1, 59, 0), 7200}, {1, QTime(2, 30, 0), 7200}, {1, QTime(2, 59, 59), 7200},
        {1, QTime(2, 0, 0), 3600},  {1, QTime(2, 30, 0), 3600}, {1, QTime(3, 0, 0), 3600},
        {2, QTime(2, 10, 0), 7200}, // a new run starts in the first occurrence
        {2, QTime(2, 5, 0), 3600},  {3, QTime(2, 5, 0), 7200},
    };
    for (const Step &s : steps)
        EXPECT_EQ(offsets.next(s.run, day, s.time), s.offset)
            << "run " << s.run << ' ' << s.time.toString().toStdString();
}

TEST(LocalOffsets, DayShortcutAgreesWithTheZoneAroundChanges)
{
    // Minute by minute through four days round each change: wherever a
    // local time stands for one instant, the shortcut must give it.
    LocalOffsets offsets(kPrague);
    int checked = 0;
    for (QDate start : {QDate(2024, 3, 29), QDate(2024, 10, 25)}) {
        for (int minute = 0; minute < 4 * 24 * 60; minute += 7) {
            const QDate d = start.addDays(minute / (24 * 60));
            const QTime t = QTime(0, 0).addSecs(60 * (minute % (24 * 60)));
            const QDateTime at(d, t, kPrague);
            const qint64 instant = stampMs(d, t) - qint64(offsets.offsetAt(stampMs(d, t))) * 1000;
            const bool repeated = d == QDate(2024, 10, 27) && t.hour() == 2;
            if (at.isValid() && at.time() == t && !repeated) {
                ASSERT_EQ(instant - qint64(2440588) * 86400000, at.toMSecsSinceEpoch())
                    << d.toString(Qt::ISODate).toStdString() << ' ' << t.toString().toStdString();
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}
