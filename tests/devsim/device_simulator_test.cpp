// The device's answers and the line faults, without a pseudo-terminal.
#include "devsim/device_simulator.h"

#include "base/app_error.h"
#include "devsim/record_encoder.h"

#include <gtest/gtest.h>

namespace
{

// Each test sends one-letter commands to a simulator held in memory and compares the answer with
// exact bytes. Records are built by the real encoder and loaded into a DeviceMemory, and the
// simulator reads and changes that same memory, so a test can alter it between commands or inspect
// it afterwards. Answers come back as pieces with pauses: most tests join them and look at the
// bytes alone, while those about chunks and splits compare the pieces themselves. Line faults are
// fixed when the simulator is built, so each combination needs a new Device.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Records that can be told apart: record i carries heart rate 100 + i.
QByteArray records(int count)
{
    QList<DeviceRecordFields> list;
    for (int i = 0; i < count; ++i) {
        DeviceRecordFields f;
        // The modulo keeps the minute valid beyond 60 records. The heart rate has no such wrap and
        // must fit one byte, so count can be at most 156.
        f.hour = 10, f.minute = i % 60, f.day = 3, f.month = 4, f.year = 2023;
        f.latitude = 49.19, f.longitude = 16.6, f.altitudeM = 250, f.speedKmh = 11;
        f.heartRate = 100 + i;
        f.runOffset = 1;
        list.append(f);
    }
    // Drops the block's leading byte, leaving exactly count * 23 bytes.
    return encodeBlock(list).mid(1);
}

// All bytes of the pieces, joined, as the program would read them at last.
QByteArray joined(const QList<SentPiece> &pieces)
{
    QByteArray all;
    for (const SentPiece &p : pieces)
        all += p.bytes;
    return all;
}

// The simulator works on the memory member itself, so memory is declared first and destroyed last.
// Moving a Device would leave its simulator tied to the old object's memory.
struct Device {
    explicit Device(int recordCount, LineFaults faults = {})
    {
        memory.loadRecords(records(recordCount));
        simulator = std::make_unique<DeviceSimulator>(memory, std::move(faults));
    }
    // Loses the pauses and piece boundaries; tests that need them call receive() directly. The
    // text ends at its first zero byte, so a zero cannot be sent this way.
    QByteArray send(const char *commands) { return joined(simulator->receive(QByteArray(commands))); }

    DeviceMemory memory;
    std::unique_ptr<DeviceSimulator> simulator;
};

} // namespace

TEST(DeviceMemory, PositionsCountFromTheFirstRecordAddress)
{
    DeviceMemory m;
    EXPECT_EQ(m.readMark(), 65536u);
    EXPECT_EQ(m.endPosition(), 65536u);
    m.loadRecords(records(3));
    EXPECT_EQ(m.recordCount(), 3);
    // Freshly loaded records all count as new, so the read mark stays at the first address.
    EXPECT_EQ(m.newCount(), 3);
    EXPECT_EQ(m.readMark(), 65536u);
    EXPECT_EQ(m.endPosition(), 65536u + 69);
    m.setNewCount(1);
    // The new records are the last ones: with 1 of 3 new, the mark skips two old records, 2 * 23 =
    // 46 bytes.
    EXPECT_EQ(m.readMark(), 65536u + 46);
    EXPECT_EQ(m.newRecords(), records(3).mid(46));
    m.setNewCount(0);
    EXPECT_EQ(m.readMark(), m.endPosition());
    // The new count may be anything from 0 to the record count, both included.
    EXPECT_THROW(m.setNewCount(4), AppError);
    EXPECT_THROW(m.setNewCount(-1), AppError);
}

TEST(DeviceMemory, LoadsABlockAsTheDeviceSendsIt)
{
    DeviceMemory m;
    const QByteArray block = QByteArray(1, char(0x55)) + records(2) + QByteArray(10, char(0xAA));
    m.loadBlock(block); // 57 bytes: the leading byte is not a record, the last 10 bytes no whole one
    EXPECT_EQ(m.recordCount(), 2);
    EXPECT_EQ(m.allRecords(), records(2));
    // The leading byte is not stored: 0x55 went in, and a zero comes out.
    EXPECT_EQ(m.allBlock(), QByteArray(1, '\0') + records(2));

    // A lone leading byte is a valid empty block, but a block without even that byte is refused.
    m.loadBlock(QByteArray(1, '\0'));
    EXPECT_EQ(m.recordCount(), 0);
    EXPECT_THROW(m.loadBlock(QByteArray()), AppError);
}

TEST(DeviceMemory, HoldsWhatTwentyFourBitPositionsCanAddress)
{
    EXPECT_EQ(DeviceMemory::kMaxRecords, 726594); // (16777215 - 65536) / 23
    // The end position, one past the last record, has to fit as well. Here it is 65536 + 726594 *
    // 23 = 0xFFFFEE, and one more record would pass 0xFFFFFF.
    EXPECT_LE(DeviceMemory::position(DeviceMemory::kMaxRecords), 0xFFFFFFu);
    EXPECT_GT(DeviceMemory::position(DeviceMemory::kMaxRecords + 1), 0xFFFFFFu);

    DeviceMemory m;
    m.loadRecords(QByteArray(DeviceMemory::kMaxRecords * 23, '\x11'));
    EXPECT_EQ(m.endPosition(), 65536u + 726594u * 23);
    EXPECT_EQ(DeviceSimulator::positionBytes(m.endPosition()), hex("EE FF FF"));
    EXPECT_THROW(m.loadRecords(QByteArray((DeviceMemory::kMaxRecords + 1) * 23, '\x11')), AppError);
}

TEST(DeviceSimulator, CountRepliesCarryLittleEndianPositions)
{
    Device d(3);
    // After the code byte come the read mark and then the end, three bytes each with the lowest
    // first: 65536 + 69 = 0x010045 is sent as 45 00 01.
    EXPECT_EQ(d.send("P").toHex(' '), hex("01 00 00 01 45 00 01").toHex(' '));
    EXPECT_EQ(d.send("E").toHex(' '), hex("02 45 00 01").toHex(' '));
    d.memory.setNewCount(1);
    EXPECT_EQ(d.send("P").toHex(' '), hex("01 2E 00 01 45 00 01").toHex(' '));

    Device empty(0);
    EXPECT_EQ(empty.send("P").toHex(' '), hex("01 00 00 01 00 00 01").toHex(' '));
    EXPECT_EQ(empty.send("E").toHex(' '), hex("02 00 00 01").toHex(' '));
}

TEST(DeviceSimulator, BlocksHoldNewOrAllRecordsAfterALeadingByte)
{
    Device d(3);
    d.memory.setNewCount(2);
    // With 2 of 3 records new, "D" skips the 23 bytes of the oldest.
    EXPECT_EQ(d.send("D"), QByteArray(1, '\0') + records(3).mid(23));
    EXPECT_EQ(d.send("A"), QByteArray(1, '\0') + records(3));
    // Downloading marks nothing: the same records are new until "O".
    EXPECT_EQ(d.send("D").size(), 1 + 2 * 23);
}

TEST(DeviceSimulator, MarkReadMovesTheReadMarkToTheEnd)
{
    Device d(3);
    EXPECT_EQ(d.send("O").toHex(' '), hex("03 02 4F").toHex(' '));
    EXPECT_EQ(d.memory.newCount(), 0);
    EXPECT_EQ(d.send("P").toHex(' '), hex("01 45 00 01 45 00 01").toHex(' '));
    // With nothing new, the block is still its leading byte, not an empty answer.
    EXPECT_EQ(d.send("D"), QByteArray(1, '\0'));
    EXPECT_EQ(d.send("A").size(), 1 + 3 * 23);
}

TEST(DeviceSimulator, DeleteEmptiesTheMemory)
{
    Device d(3);
    // Leaves two old records and one new, to show that "C" removes both kinds.
    d.memory.setNewCount(1);
    EXPECT_EQ(d.send("C").toHex(' '), hex("03 01 4F").toHex(' '));
    EXPECT_EQ(d.memory.recordCount(), 0);
    EXPECT_EQ(d.send("E").toHex(' '), hex("02 00 00 01").toHex(' '));
    EXPECT_EQ(d.send("P").toHex(' '), hex("01 00 00 01 00 00 01").toHex(' '));
    EXPECT_EQ(d.send("A"), QByteArray(1, '\0'));
}

TEST(DeviceSimulator, IgnoresBytesThatAreNoCommandAndAnswersInOrder)
{
    Device d(2);
    // Command letters are upper case only, so "p" is ignored like the line ends.
    EXPECT_EQ(d.send("p\r\nxQ").size(), 0);
    const QList<SentPiece> pieces = d.simulator->receive("zEPe");
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[0].bytes, hex("02 2E 00 01"));
    EXPECT_EQ(pieces[1].bytes, hex("01 00 00 01 2E 00 01"));
}

TEST(DeviceSimulator, LogsEachCommandWhenAsked)
{
    Device d(2);
    QStringList lines;
    // The callback keeps a reference to lines, so lines must exist for as long as commands are
    // sent.
    d.simulator->log = [&](const QString &line) { lines << line; };
    d.send("EqC");
    // The ignored "q" (0x71) gets a line too, so there is one line per byte received, not per
    // answer.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QLatin1String("02 2E 00 01"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QLatin1String("71"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QLatin1String("03 01 4F"))) << lines[2].toStdString();
}

TEST(DeviceSimulator, ChunksBlocksWithPauses)
{
    LineFaults f;
    f.chunkSize = 10;
    f.chunkPauseMs = 7;
    Device d(2, f); // a 47-byte block
    const QList<SentPiece> block = d.simulator->receive("A");
    // 47 bytes in tens give four full pieces and a rest of 7. The first piece carries no pause,
    // the later ones do.
    const QList<SentPiece> expected = {{d.memory.allBlock().mid(0, 10), 0},
                                       {d.memory.allBlock().mid(10, 10), 7},
                                       {d.memory.allBlock().mid(20, 10), 7},
                                       {d.memory.allBlock().mid(30, 10), 7},
                                       {d.memory.allBlock().mid(40), 7}};
    EXPECT_EQ(block, expected);
    // Replies stay whole unless asked for.
    EXPECT_EQ(d.simulator->receive("P"), QList<SentPiece>({{hex("01 00 00 01 2E 00 01"), 0}}));

    // The first device took its own copy of the faults, so changing f affects only the next one.
    f.chunkSize = 3;
    f.chunkReplies = true;
    Device replies(2, f);
    EXPECT_EQ(replies.simulator->receive("P"),
              QList<SentPiece>({{hex("01 00 00"), 0}, {hex("01 2E 00"), 7}, {hex("01"), 7}}));
}

TEST(DeviceSimulator, SplitsEveryReplyInTwo)
{
    LineFaults f;
    f.splitReplies = true;
    f.splitPauseMs = 40;
    Device d(2, f);
    // The first part is half the length rounded down: 7 bytes split into 3 and 4, 3 bytes into 1
    // and 2.
    EXPECT_EQ(d.simulator->receive("P"), QList<SentPiece>({{hex("01 00 00"), 0}, {hex("01 2E 00 01"), 40}}));
    EXPECT_EQ(d.simulator->receive("E"), QList<SentPiece>({{hex("02 2E"), 0}, {hex("00 01"), 40}}));
    EXPECT_EQ(d.simulator->receive("O"), QList<SentPiece>({{hex("03"), 0}, {hex("02 4F"), 40}}));
    // A block is no reply.
    EXPECT_EQ(d.simulator->receive("A").size(), 1);
}

TEST(DeviceSimulator, LosesOneByteOfTheNextBlockOnly)
{
    LineFaults f;
    f.dropByte = 5;
    Device d(2, f);
    QByteArray expected = d.memory.allBlock();
    // The index starts at 0 and includes the leading byte, so 5 is the fifth byte of the first
    // record.
    expected.remove(5, 1);
    EXPECT_EQ(d.send("A"), expected);
    EXPECT_EQ(d.send("A"), d.memory.allBlock());
}

TEST(DeviceSimulator, StallsTheNextBlockOnly)
{
    LineFaults f;
    f.stallAfter = 20;
    f.chunkSize = 8;
    Device d(2, f);
    const QList<SentPiece> stalled = d.simulator->receive("D");
    // All records are new here, so "D" would send the same block as "A". The limit of 20 counts
    // the leading byte too.
    EXPECT_EQ(joined(stalled), d.memory.allBlock().left(20));
    EXPECT_EQ(stalled.size(), 3); // 8 + 8 + 4 bytes, then nothing
    // The device goes on answering, and the next block is whole.
    EXPECT_EQ(d.send("E"), hex("02 2E 00 01"));
    EXPECT_EQ(d.send("A"), d.memory.allBlock());
}

TEST(DeviceSimulator, AppendsExtraBytesAfterEveryBlock)
{
    LineFaults f;
    f.extraBytes = hex("02 2E");
    Device d(2, f);
    EXPECT_EQ(d.send("A"), d.memory.allBlock() + hex("02 2E"));
    EXPECT_EQ(d.send("D"), d.memory.allBlock() + hex("02 2E"));
    EXPECT_EQ(d.send("P"), hex("01 00 00 01 2E 00 01"));
}

TEST(DeviceSimulator, FailureStatusesLeaveTheMemoryAsItWas)
{
    LineFaults f;
    f.failMark = true;
    f.failErase = true;
    Device d(3, f);
    // The last byte is 45 in place of the 4F of a success; the first two still name the command
    // answered.
    EXPECT_EQ(d.send("O").toHex(' '), hex("03 02 45").toHex(' '));
    EXPECT_EQ(d.memory.newCount(), 3);
    EXPECT_EQ(d.send("C").toHex(' '), hex("03 01 45").toHex(' '));
    EXPECT_EQ(d.memory.recordCount(), 3);
    EXPECT_EQ(d.send("E"), hex("02 45 00 01"));
}

TEST(DeviceSimulator, SilentDeviceAnswersNothingAndChangesNothing)
{
    LineFaults f;
    f.silent = true;
    Device d(3, f);
    for (const char *c : {"P", "E", "D", "A", "O", "C"})
        EXPECT_TRUE(d.send(c).isEmpty()) << c;
    // Checked after "O" and "C" were sent: silence means that commands are not carried out, not
    // merely that answers are held back.
    EXPECT_EQ(d.memory.newCount(), 3);
    EXPECT_EQ(d.memory.recordCount(), 3);
}

TEST(DeviceSimulator, AnswersPWithGivenBytes)
{
    LineFaults f;
    f.replyToP = hex("03 01 58");
    Device d(3, f);
    EXPECT_EQ(d.send("P"), hex("03 01 58"));
    // Only "P" is overridden; "E" still reports the real end position.
    EXPECT_EQ(d.send("E"), hex("02 45 00 01"));
}
