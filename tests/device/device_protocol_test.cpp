// The conversation with the device, driven by feeding bytes into the receive
// buffer the way the port layer does, with scripted answers to the questions.
#include "block_import_warning.h"
#include "device/block_import.h"
#include "device/device_protocol.h"
#include "device/device_texts.h"
#include "device/serial_port.h"
#include "devsim/record_encoder.h"
#include "store/track_store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <deque>
#include <stdexcept>
#include <vector>

namespace
{

using Shown = ScriptedMessenger::Shown;

QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

const QString kNoNewData = QStringLiteral("Zařízení neobsahuje žádná nová data.");
const QString kAskMark =
    QStringLiteral("Nova data byla ulozena do pocitace. Oznacit tato data v zarizeni jako stara?");
const QString kStoreFailed = QStringLiteral("Pri ukladani dat nastala chyba.");
const QString kEraseWarning =
    QStringLiteral("Pozor! Veškeré záznamy uložené v zařízení budou smazány. Pokračovat?");
const QString kEraseDone = QStringLiteral("Smazání proběhlo úspěšně.");
const QString kEraseFailed = QStringLiteral("Při mazání dat nastala chyba.");
const QString kMarkDone = QStringLiteral("Označení nových záznamu jako načtená proběhlo úspěšně.");
const QString kMarkFailed = QStringLiteral("Při označení záznamu jako načtená nasatala chyba.");
const QString kStalled =
    QStringLiteral("Stahování dat bylo přerušeno: zařízení přestalo posílat data. Nic nebylo uloženo.");
const QString kCancelled = QStringLiteral("Stahování dat bylo zrušeno. Nic nebylo uloženo.");

QString askNew(int n)
{
    return QStringLiteral("Zařízení osahuje %1 nových záznamů. Stáhnout tyto záznamy do počítače?").arg(n);
}
QString askAll(int n)
{
    return QStringLiteral("Zařízení osahuje %1 záznamů. Stáhnout tyto záznamy do počítače?").arg(n);
}

// A block of the given length: the leading byte, as many whole valid records
// as fit, then bytes that are easy to tell apart for a record cut short.
QByteArray block(int bytes)
{
    QList<DeviceRecordFields> records;
    for (int i = 0; i < (bytes - 1) / 23; ++i) {
        DeviceRecordFields f;
        f.hour = 7;
        f.minute = i / 60 % 60;
        f.second = i % 60;
        f.day = 21;
        f.month = 5;
        f.year = 2011;
        f.latitude = 49.19;
        f.longitude = 16.6;
        f.runOffset = 1;
        records << f;
    }
    QByteArray b = encodeBlock(records).left(bytes);
    for (int i = int(b.size()); i < bytes; ++i)
        b += char(0x10 + i % 0x60);
    return b;
}

// One record dated 31 February.
QByteArray impossibleDateBlock()
{
    DeviceRecordFields f;
    f.hour = 7;
    f.day = 31;
    f.month = 2;
    f.year = 2011;
    f.runOffset = 1;
    return encodeBlock({f});
}

struct ProgressLog : DownloadProgress {
    std::vector<qint64> started;
    std::vector<std::pair<qint64, qint64>> updates;
    int finished = 0;
    void downloadStarted(qint64 announced) override { started.push_back(announced); }
    void downloadProgress(qint64 received, qint64 announced) override
    {
        updates.push_back({received, announced});
    }
    void downloadFinished() override { ++finished; }
};

// One protocol over a buffer, with everything it does recorded. A block goes
// through the real import into a real track point file, so that what counts
// as stored is the import's own rule; importHook replaces the import where a
// test needs a failure of its own.
struct Harness {
    testsupport::TempDir dir;
    TrackStore store{dir.file(QStringLiteral("behy.cds"))};
    ReceiveBuffer buffer;
    ScriptedMessenger messenger;
    QByteArrayList sent;
    std::vector<QByteArray> imported;
    std::vector<DeviceEvent> events;
    std::vector<bool> timer; // each onStallTimer call
    ProgressLog progress;
    std::function<bool(const QByteArray &)> importHook;
    DeviceProtocol protocol{buffer, [this](const QByteArray &c) { sent << c; },
                            [this](const QByteArray &b) {
                                imported.push_back(b);
                                if (importHook)
                                    return importHook(b);
                                return importDownloadedRecords(store, b, messenger).stored;
                            }};

    explicit Harness(std::deque<MsgAnswer> answers = {})
    {
        for (MsgAnswer a : answers)
            messenger.pushAnswer(a);
        protocol.setProgress(&progress);
        // What the device said is shown as it happens, in its own words.
        protocol.setAsk(
            [this](DeviceQuestion q, qint64 records) { return askThrough(messenger, q, records); });
        protocol.onEvent = [this](DeviceEvent e) {
            events.push_back(e);
            if (std::optional<DeviceMessage> m = deviceEventMessage(e))
                messenger.show(m->kind, m->text, MsgButtons::Ok);
        };
        protocol.onStallTimer = [this](bool run) { timer.push_back(run); };
    }
    void feed(const QByteArray &bytes)
    {
        ASSERT_TRUE(buffer.append(bytes));
        protocol.onPortReceived();
    }
};

// ---------------------------------------------------------------------------
// Whole conversations: the chunks are fed one notification each.

struct Conversation {
    const char *name;
    std::vector<QByteArray> chunks;
    std::deque<MsgAnswer> answers;
    std::vector<std::pair<MsgKind, QString>> messages;
    QByteArrayList sent;
    std::vector<int> importedSizes;
};

void PrintTo(const Conversation &c, std::ostream *os)
{
    *os << c.name;
}

class ConversationTest : public ::testing::TestWithParam<Conversation>
{
};

TEST_P(ConversationTest, ShowsAndSendsWhatTheDeviceAnswersCallFor)
{
    const Conversation &c = GetParam();
    Harness h(c.answers);
    for (const QByteArray &chunk : c.chunks)
        h.feed(chunk);

    ASSERT_EQ(h.messenger.shown().size(), c.messages.size()) << h.messenger.texts().join(" | ").toStdString();
    for (size_t i = 0; i < c.messages.size(); ++i) {
        const Shown &s = h.messenger.shown()[i];
        EXPECT_EQ(s.kind, c.messages[i].first) << i;
        EXPECT_EQ(s.text, c.messages[i].second) << i;
        // Only a confirmation, and the erase warning, offer Cancel.
        EXPECT_EQ(s.buttons, s.kind == MsgKind::Confirmation ? MsgButtons::OkCancel : MsgButtons::Ok) << i;
    }
    EXPECT_EQ(h.sent, c.sent);
    std::vector<int> sizes;
    for (const QByteArray &b : h.imported)
        sizes.push_back(int(b.size()));
    EXPECT_EQ(sizes, c.importedSizes);
    EXPECT_FALSE(h.protocol.downloadInProgress());
    EXPECT_EQ(h.buffer.count(), 0);
}

const auto OK = MsgAnswer::Ok;
const auto CANCEL = MsgAnswer::Cancel;
const auto CONFIRM = MsgKind::Confirmation;
const auto INFO = MsgKind::Information;
const auto ERR = MsgKind::Error;

INSTANTIATE_TEST_SUITE_P(
    DeviceProtocol, ConversationTest,
    ::testing::Values(
        Conversation{"NewRecordsOneRecord",
                     {hex("01100001270001"), block(24)},
                     {OK, OK},
                     {{CONFIRM, askNew(1)}, {CONFIRM, kAskMark}},
                     {"D", "O"},
                     {24}},
        Conversation{"AllRecordsTwoRecords",
                     {hex("022E0001"), block(47)},
                     {OK, OK},
                     {{CONFIRM, askAll(2)}, {CONFIRM, kAskMark}},
                     {"A", "O"},
                     {47}},
        Conversation{"NewRecordsEndEqualsStart", {hex("01100001100001")}, {}, {{INFO, kNoNewData}}, {}, {}},
        Conversation{"NewRecordsEndBelowStart", {hex("01100001050001")}, {}, {{INFO, kNoNewData}}, {}, {}},
        Conversation{"AllRecordsEndAt65536", {hex("02000001")}, {}, {{INFO, kNoNewData}}, {}, {}},
        Conversation{"AllRecordsEndBelow65536", {hex("02FFFF00")}, {}, {{INFO, kNoNewData}}, {}, {}},
        Conversation{"CancelAtDownloadThenNextReplyIsRead",
                     {hex("01100001270001"), hex("03014F")},
                     {CANCEL},
                     {{CONFIRM, askNew(1)}, {INFO, kEraseDone}},
                     {},
                     {}},
        Conversation{"OneByteAnnounced",
                     {hex("01000001010001"), block(2)},
                     {OK},
                     {{CONFIRM, askNew(0)}, {ERR, kStoreFailed}},
                     {"D"},
                     {2}},
        // The import's own rules decide: a record with an impossible date is
        // left out, so this block stores nothing.
        Conversation{
            "OnlyRecordHasAnImpossibleDate",
            {hex("01100001270001"), impossibleDateBlock()},
            {OK},
            {{CONFIRM, askNew(1)}, {MsgKind::Warning, skippedRecordsWarning({1}, 1)}, {ERR, kStoreFailed}},
            {"D"},
            {24}},
        Conversation{"TwentyTwoBytesAnnounced",
                     {hex("02160001"), block(23)}, // the leading byte and 22
                     {OK},
                     {{CONFIRM, askAll(0)}, {ERR, kStoreFailed}},
                     {"A"},
                     {23}},
        Conversation{"EraseSucceeded", {hex("03014F")}, {}, {{INFO, kEraseDone}}, {}, {}},
        Conversation{"EraseFailed", {hex("030145")}, {}, {{ERR, kEraseFailed}}, {}, {}},
        Conversation{"MarkSucceeded", {hex("03024F")}, {}, {{INFO, kMarkDone}}, {}, {}},
        Conversation{"MarkFailed", {hex("030245")}, {}, {{ERR, kMarkFailed}}, {}, {}},
        Conversation{"ResultWithUnknownStatus", {hex("030158")}, {}, {}, {}, {}},
        Conversation{"ResultWithUnknownOperation", {hex("03094F")}, {}, {}, {}, {}},
        Conversation{"UnknownKind", {hex("07")}, {}, {}, {}, {}},
        Conversation{"CancelAfterSuccessfulImportSendsNoMark",
                     {hex("01100001270001"), block(24)},
                     {OK, CANCEL},
                     {{CONFIRM, askNew(1)}, {CONFIRM, kAskMark}},
                     {"D"},
                     {24}},
        Conversation{"MarkedAfterDownloadThenResult",
                     {hex("01100001270001"), block(24), hex("03024F")},
                     {OK, OK},
                     {{CONFIRM, askNew(1)}, {CONFIRM, kAskMark}, {INFO, kMarkDone}},
                     {"D", "O"},
                     {24}},
        // Garbage is dropped a byte at a time, so the reply behind it is read.
        Conversation{"GarbageBeforeReply", {hex("FF0041AA03014F")}, {}, {{INFO, kEraseDone}}, {}, {}},
        // Bytes after the block are the next reply while no command has
        // left since (with "O" sent they are dropped, see below).
        Conversation{"ReplyInTheSameChunkAsTheBlock",
                     {hex("01100001270001"), block(24) + hex("03024F")},
                     {OK, CANCEL},
                     {{CONFIRM, askNew(1)}, {CONFIRM, kAskMark}, {INFO, kMarkDone}},
                     {"D"},
                     {24}},
        Conversation{"BytesBehindTheBlockAreNoAnswerToO",
                     {hex("01100001270001"), block(24) + hex("03024F")},
                     {OK, OK},
                     {{CONFIRM, askNew(1)}, {CONFIRM, kAskMark}},
                     {"D", "O"},
                     {24}},
        Conversation{"ReplyAfterTheBlockSplitInTwo",
                     {hex("01100001270001"), block(24) + hex("0302"), hex("4F")},
                     {OK, CANCEL},
                     {{CONFIRM, askNew(1)}, {CONFIRM, kAskMark}, {INFO, kMarkDone}},
                     {"D"},
                     {24}},
        Conversation{"TwoRepliesInOneChunk",
                     {hex("03014F030245")},
                     {},
                     {{INFO, kEraseDone}, {ERR, kMarkFailed}},
                     {},
                     {}}),
    [](const ::testing::TestParamInfo<Conversation> &info) { return std::string(info.param.name); });

TEST(DeviceProtocol, IncompleteReplyWaitsForItsRest)
{
    Harness h;
    h.feed(hex("03014F0302"));
    EXPECT_EQ(h.messenger.texts(), QStringList{kEraseDone});
    EXPECT_EQ(h.buffer.count(), 2);
    h.feed(hex("45"));
    EXPECT_EQ(h.messenger.texts(), (QStringList{kEraseDone, kMarkFailed}));
    EXPECT_EQ(h.buffer.count(), 0);
}

// ---------------------------------------------------------------------------
// The block

TEST(DeviceProtocol, BlockIsTakenAtTheFirstNotificationHoldingIt)
{
    Harness h({OK, CANCEL});
    h.feed(hex("022E0001"));
    ASSERT_EQ(h.sent, QByteArrayList{"A"});
    EXPECT_TRUE(h.protocol.downloadInProgress());
    EXPECT_EQ(h.protocol.pendingByteCount(), 46);

    const QByteArray b = block(47);
    h.feed(b.left(30));
    EXPECT_TRUE(h.imported.empty());
    EXPECT_TRUE(h.protocol.downloadInProgress());
    EXPECT_EQ(h.buffer.count(), 30);

    h.feed(b.mid(30));
    ASSERT_EQ(h.imported.size(), 1u);
    EXPECT_EQ(h.imported[0], b);
    EXPECT_FALSE(h.protocol.downloadInProgress());
}

TEST(DeviceProtocol, BlockArrivingByteByByteIsTakenAtItsLastByte)
{
    Harness h({OK, CANCEL});
    h.feed(hex("01100001270001"));
    const QByteArray b = block(24);
    for (int i = 0; i < 23; ++i) {
        h.feed(b.mid(i, 1));
        ASSERT_TRUE(h.imported.empty()) << i;
    }
    // Bytes that look like replies are part of the block while it is awaited.
    EXPECT_EQ(h.messenger.shown().size(), 1u);
    h.feed(b.mid(23));
    ASSERT_EQ(h.imported.size(), 1u);
    EXPECT_EQ(h.imported[0], b);
}

TEST(DeviceProtocol, ReplyLikeBytesInsideTheBlockAreNotReplies)
{
    Harness h({OK, CANCEL});
    // The framing is under test, not the record, which these bytes spoil.
    h.importHook = [](const QByteArray &) { return true; };
    h.feed(hex("01100001270001"));
    QByteArray b = block(24);
    b.replace(0, 3, hex("03014F"));
    h.feed(b);
    ASSERT_EQ(h.imported.size(), 1u);
    EXPECT_EQ(h.messenger.texts(), (QStringList{askNew(1), kAskMark}));
}

TEST(DeviceProtocol, TwoThousandRecordBlockInChunks)
{
    Harness h({OK, OK});
    const int records = 2000;
    const int bytes = records * 23;
    const QByteArray reply = hex("01") + QByteArray(3, '\0') + QByteArray(1, char(bytes & 0xFF)) +
                             QByteArray(1, char(bytes >> 8 & 0xFF)) + QByteArray(1, char(bytes >> 16));
    h.feed(reply);
    ASSERT_EQ(h.messenger.texts(), QStringList{askNew(records)});
    const QByteArray b = block(bytes + 1);
    for (qsizetype at = 0; at < b.size(); at += 4095)
        h.feed(b.mid(at, 4095));
    ASSERT_EQ(h.imported.size(), 1u);
    EXPECT_EQ(h.imported[0], b);
    EXPECT_EQ(h.sent, (QByteArrayList{"D", "O"}));

    ASSERT_EQ(h.progress.started, std::vector<qint64>{records});
    ASSERT_FALSE(h.progress.updates.empty());
    for (size_t i = 1; i < h.progress.updates.size(); ++i)
        EXPECT_LT(h.progress.updates[i - 1].first, h.progress.updates[i].first);
    EXPECT_EQ(h.progress.updates.back(), std::make_pair(qint64(records), qint64(records)));
    EXPECT_EQ(h.progress.finished, 1);
}

TEST(DeviceProtocol, NotificationWithNothingHeldDoesNothing)
{
    Harness h({OK});
    h.feed(hex("01100001270001"));
    ASSERT_EQ(h.sent, QByteArrayList{"D"});
    h.protocol.onPortReceived();
    h.protocol.onPortReceived();
    EXPECT_EQ(h.sent, QByteArrayList{"D"});
    EXPECT_EQ(h.messenger.shown().size(), 1u);
    // The earlier reply is not acted on again once idle either.
    Harness idle({OK});
    idle.feed(hex("03014F"));
    idle.protocol.onPortReceived();
    EXPECT_EQ(idle.messenger.texts(), QStringList{kEraseDone});
}

TEST(DeviceProtocol, ReplyFrameKeepsTheBytesAShortReplyDoesNotCover)
{
    Harness h({CANCEL});
    h.feed(hex("01100001270001"));
    h.feed(hex("03014F"));
    const std::array<quint8, 7> expected{0x03, 0x01, 0x4F, 0x01, 0x27, 0x00, 0x01};
    EXPECT_EQ(h.protocol.replyFrame(), expected);
}

// Every way of splitting each kind of reply over two or three notifications
// gives the same single reaction as the whole reply.
TEST(DeviceProtocol, SplitRepliesAreJoinedByTheirKnownLength)
{
    struct Reply {
        QByteArray bytes;
        QString text;
    };
    const std::vector<Reply> replies{
        {hex("01100001270001"), askNew(1)}, {hex("022E0001"), askAll(2)}, {hex("03024F"), kMarkDone}};
    for (const Reply &r : replies) {
        for (int first = 1; first < r.bytes.size(); ++first) {
            for (int second = first; second < r.bytes.size(); ++second) {
                Harness h({CANCEL});
                h.feed(r.bytes.left(first));
                EXPECT_TRUE(h.messenger.shown().empty());
                if (second > first) {
                    h.feed(r.bytes.mid(first, second - first));
                    EXPECT_TRUE(h.messenger.shown().empty());
                }
                h.feed(r.bytes.mid(second));
                EXPECT_EQ(h.messenger.texts(), QStringList{r.text})
                    << r.bytes.toHex().toStdString() << " split at " << first << "," << second;
                EXPECT_TRUE(h.sent.isEmpty());
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A block that does not complete

struct AbortCase {
    const char *name;
    bool stall; // else the user cancels
    QString text;
    DeviceEvent event;
};

void PrintTo(const AbortCase &c, std::ostream *os)
{
    *os << c.name;
}

class AbortTest : public ::testing::TestWithParam<AbortCase>
{
};

TEST_P(AbortTest, EndsTheWaitStoresNothingAndTheNextReplyIsRead)
{
    const AbortCase &c = GetParam();
    Harness h({OK});
    h.feed(hex("022E0001"));
    ASSERT_TRUE(h.protocol.downloadInProgress());
    EXPECT_TRUE(h.protocol.stallTimerWanted());
    const QByteArray b = block(47);
    h.feed(b.left(30));

    if (c.stall)
        h.protocol.stalled();
    else
        h.protocol.cancelDownload();

    EXPECT_FALSE(h.protocol.downloadInProgress());
    EXPECT_TRUE(h.imported.empty());
    EXPECT_EQ(h.buffer.count(), 0);
    ASSERT_EQ(h.messenger.shown().size(), 2u);
    // A stall is a failure; the user's own cancel is reported as information.
    EXPECT_EQ(h.messenger.shown()[1].kind, c.stall ? MsgKind::Error : MsgKind::Information);
    EXPECT_EQ(h.messenger.shown()[1].text, c.text);
    EXPECT_EQ(h.events.back(), c.event);
    EXPECT_EQ(h.progress.finished, 1);

    if (c.stall) {
        // The line was quiet for the whole stall time: nothing more is awaited.
        EXPECT_FALSE(h.protocol.stallTimerWanted());
        EXPECT_EQ(h.protocol.staleBytesToDrop(), 0);
        h.feed(hex("03014F"));
    } else {
        // The device goes on sending the block; its rest must not be read as
        // replies (record bytes can look like one), the answer after it must.
        EXPECT_EQ(h.protocol.staleBytesToDrop(), 17);
        EXPECT_TRUE(h.protocol.stallTimerWanted());
        QByteArray rest = b.mid(30);
        rest.replace(0, 3, hex("03024F"));
        h.feed(rest.left(5));
        EXPECT_EQ(h.messenger.shown().size(), 2u);
        h.feed(rest.mid(5) + hex("03014F"));
        EXPECT_EQ(h.protocol.staleBytesToDrop(), 0);
    }
    EXPECT_EQ(h.messenger.texts().mid(2), QStringList{kEraseDone});
    EXPECT_EQ(h.buffer.count(), 0);

    // A download after it works.
    h.protocol.downloadNew();
    EXPECT_EQ(h.sent, (QByteArrayList{"A", "P"}));
    h.messenger.pushAnswer(MsgAnswer::Ok);
    h.messenger.pushAnswer(MsgAnswer::Cancel);
    h.feed(hex("01100001270001"));
    EXPECT_EQ(h.messenger.shown().back().text, askNew(1));
    h.feed(block(24));
    ASSERT_EQ(h.imported.size(), 1u);
    EXPECT_EQ(h.imported[0].size(), 24);
}

INSTANTIATE_TEST_SUITE_P(
    DeviceProtocol, AbortTest,
    ::testing::Values(AbortCase{"Stalled", true, kStalled, DeviceEvent::DownloadStalled},
                      AbortCase{"Cancelled", false, kCancelled, DeviceEvent::DownloadCancelled}),
    [](const ::testing::TestParamInfo<AbortCase> &info) { return std::string(info.param.name); });

// Closing the port (disconnect, or the hook after a port error) ends a wait
// at once: a later pairing must read replies, not collect them as the block.
TEST(DeviceProtocol, ClosedLinkEndsTheWaitQuietly)
{
    Harness h({OK});
    h.feed(hex("022E0001"));
    h.feed(block(47).left(30));
    ASSERT_TRUE(h.protocol.downloadInProgress());
    h.protocol.linkClosed();
    EXPECT_FALSE(h.protocol.downloadInProgress());
    EXPECT_FALSE(h.protocol.stallTimerWanted());
    EXPECT_EQ(h.buffer.count(), 0);
    EXPECT_EQ(h.progress.finished, 1);
    EXPECT_EQ(h.messenger.shown().size(), 1u); // only the download question
    EXPECT_EQ(h.events.back(), DeviceEvent::LinkClosed);
    EXPECT_TRUE(h.imported.empty());

    h.feed(hex("03014F"));
    EXPECT_EQ(h.messenger.texts().mid(1), QStringList{kEraseDone});
    // Closing with nothing awaited changes nothing that matters.
    h.protocol.linkClosed();
    EXPECT_EQ(h.progress.finished, 1);
}

// The rest of a cancelled block may never come in full (bytes lost on the
// line): once the line is quiet for the stall time, bytes are replies again.
TEST(DeviceProtocol, DroppingACancelledBlockEndsWhenTheLineIsQuiet)
{
    Harness h({OK});
    h.feed(hex("022E0001"));
    h.feed(block(30));
    h.protocol.cancelDownload();
    h.feed(block(10)); // 7 of the 17 missing bytes were lost
    EXPECT_EQ(h.protocol.staleBytesToDrop(), 7);
    EXPECT_EQ(h.timer.back(), true);
    h.protocol.stalled();
    EXPECT_EQ(h.protocol.staleBytesToDrop(), 0);
    EXPECT_FALSE(h.protocol.stallTimerWanted());
    h.feed(hex("03014F"));
    EXPECT_EQ(h.messenger.texts().back(), kEraseDone);
}

TEST(DeviceProtocol, StallTimerRestartsOnEveryArrivalAndStopsWithTheBlock)
{
    Harness h({OK, CANCEL});
    h.feed(hex("022E0001"));
    EXPECT_EQ(h.timer, std::vector<bool>{true}); // armed when "A" was sent
    const QByteArray b = block(47);
    h.feed(b.left(10));
    h.feed(QByteArray()); // a notification without new bytes: no restart
    h.feed(b.mid(10, 10));
    EXPECT_EQ(h.timer, (std::vector<bool>{true, true, true}));
    h.feed(b.mid(20));
    EXPECT_EQ(h.timer.back(), false);
    EXPECT_FALSE(h.protocol.stallTimerWanted());
    // Idle with nothing held: no timer, and a stall does nothing.
    const size_t calls = h.timer.size();
    h.protocol.stalled();
    EXPECT_EQ(h.messenger.shown().size(), 2u);
    EXPECT_EQ(h.timer.size(), calls);
}

TEST(DeviceProtocol, StalledPartialReplyLosesItsFirstByteSoTheNextReplyIsRead)
{
    Harness h;
    // A stray 01 makes the reader wait for a 7-byte reply that never comes.
    h.feed(hex("0103014F"));
    EXPECT_TRUE(h.messenger.shown().empty());
    EXPECT_TRUE(h.protocol.stallTimerWanted());
    EXPECT_EQ(h.timer, std::vector<bool>{true});
    h.protocol.stalled();
    EXPECT_EQ(h.messenger.texts(), QStringList{kEraseDone});
    EXPECT_EQ(h.buffer.count(), 0);
    EXPECT_FALSE(h.protocol.stallTimerWanted());
    EXPECT_EQ(h.timer.size(), 1u); // it fired; nothing to restart
}

TEST(DeviceProtocol, CancelWhenNothingIsAwaitedDoesNothing)
{
    Harness h;
    h.protocol.cancelDownload();
    h.feed(hex("03014F"));
    EXPECT_EQ(h.messenger.texts(), QStringList{kEraseDone});
}

// ---------------------------------------------------------------------------
// Menu commands and failures

TEST(DeviceProtocol, MenuCommands)
{
    Harness h({CANCEL, OK});
    h.protocol.downloadNew();
    h.protocol.downloadAll();
    EXPECT_FALSE(h.protocol.eraseAll());
    EXPECT_EQ(h.sent, (QByteArrayList{"P", "E"}));
    EXPECT_TRUE(h.protocol.eraseAll());
    EXPECT_EQ(h.sent, (QByteArrayList{"P", "E", "C"}));
    ASSERT_EQ(h.messenger.shown().size(), 2u);
    for (const Shown &s : h.messenger.shown()) {
        EXPECT_EQ(s.kind, MsgKind::Warning);
        EXPECT_EQ(s.text, kEraseWarning);
        EXPECT_EQ(s.buttons, MsgButtons::OkCancel);
    }
}

TEST(DeviceProtocol, EventsTellTheCallerHowTheConversationWent)
{
    Harness h({OK, OK});
    h.feed(hex("01100001270001"));
    h.feed(block(24));
    h.feed(hex("03024F"));
    EXPECT_EQ(h.events, (std::vector<DeviceEvent>{DeviceEvent::BlockRequested, DeviceEvent::BlockStored,
                                                  DeviceEvent::MarkRequested, DeviceEvent::MarkSucceeded}));
}

// Bytes behind a block (noise, an echo) arrived before "O" left, so they
// cannot be its answer: they are dropped at the send, and the real answer is
// read as such. Without that, 01020304 + 03024F read as a count reply of
// 213693 records and a second download.
TEST(DeviceProtocol, BytesHeldWhenACommandLeavesAreDroppedNotReadAsItsReply)
{
    Harness h({OK, OK});
    h.feed(hex("01100001270001"));
    h.feed(block(24) + hex("01020304"));
    ASSERT_EQ(h.imported.size(), 1u);
    EXPECT_EQ(h.sent, (QByteArrayList{"D", "O"}));
    EXPECT_EQ(h.buffer.count(), 0);
    h.feed(hex("03024F"));
    EXPECT_EQ(h.messenger.texts(), (QStringList{askNew(1), kAskMark, kMarkDone}));
    EXPECT_EQ(h.sent, (QByteArrayList{"D", "O"}));
    EXPECT_EQ(h.events.back(), DeviceEvent::MarkSucceeded);
}

// Held bytes are dropped at every command, also one sent from the menu.
TEST(DeviceProtocol, PartialReplyHeldWhenAMenuCommandLeavesIsDropped)
{
    Harness h({OK});
    h.feed(hex("0102"));
    EXPECT_EQ(h.buffer.count(), 2);
    h.protocol.downloadAll();
    EXPECT_EQ(h.buffer.count(), 0);
    h.feed(hex("022E0001"));
    EXPECT_EQ(h.messenger.texts(), QStringList{askAll(2)});
    EXPECT_EQ(h.sent, (QByteArrayList{"E", "A"}));
}

// Bytes that come after "O" left and look like a count reply are not read as
// one until "O" is answered: a stored block is never followed by a second
// download that the device did not offer.
TEST(DeviceProtocol, CountReplyWhileMarkIsAwaitedIsNotActedOn)
{
    Harness h({OK, OK});
    h.feed(hex("01100001270001"));
    h.feed(block(24));
    ASSERT_EQ(h.sent, (QByteArrayList{"D", "O"}));
    h.feed(hex("0110000127000103024F"));
    EXPECT_EQ(h.sent, (QByteArrayList{"D", "O"}));
    EXPECT_EQ(h.imported.size(), 1u);
    EXPECT_EQ(h.messenger.texts(), (QStringList{askNew(1), kAskMark, kMarkDone}));
    // Once "O" is answered, a count reply is read again.
    h.feed(hex("01100001100001"));
    EXPECT_EQ(h.messenger.texts().back(), kNoNewData);
}

TEST(DeviceProtocol, CommandThatCannotBeSentLeavesNothingAwaited)
{
    ReceiveBuffer buffer;
    DeviceProtocol p(
        buffer, [](const QByteArray &) { throw SerialPortError(QStringLiteral("port")); },
        [](const QByteArray &) { return true; });
    p.setAsk([](DeviceQuestion, qint64) { return true; });
    buffer.append(hex("01100001270001"));
    EXPECT_THROW(p.onPortReceived(), SerialPortError);
    EXPECT_FALSE(p.downloadInProgress());
    EXPECT_FALSE(p.stallTimerWanted());
}

TEST(DeviceProtocol, ImportFailureEndsTheWaitWithoutFollowUpAndTheNextReplyIsRead)
{
    Harness h({OK});
    h.importHook = [](const QByteArray &) -> bool { throw StoreError(QStringLiteral("rejected")); };
    h.feed(hex("01100001270001"));
    ASSERT_TRUE(h.buffer.append(block(24) + hex("03014F")));
    EXPECT_THROW(h.protocol.onPortReceived(), StoreError);
    EXPECT_FALSE(h.protocol.downloadInProgress());
    EXPECT_EQ(h.messenger.texts(), QStringList{askNew(1)});
    EXPECT_EQ(h.progress.finished, 1);
    // The reply behind the block waits for the next notification.
    h.protocol.onPortReceived();
    EXPECT_EQ(h.messenger.texts(), (QStringList{askNew(1), kEraseDone}));
}

// A message box runs a nested event loop: the port may deliver more bytes and
// the stall timer may fire while the handler waits for the answer. Neither
// may run the handler a second time; the bytes are read after the answer.
TEST(DeviceProtocol, NotificationsDuringAMessageBoxWaitForIt)
{
    struct NestedMessenger : Messenger {
        std::function<void()> duringBox;
        QStringList texts;
        MsgAnswer show(MsgKind, const QString &text, MsgButtons) override
        {
            texts << text;
            if (duringBox) {
                auto f = std::move(duringBox);
                duringBox = nullptr;
                f();
            }
            return MsgAnswer::Cancel;
        }
    } messenger;
    ReceiveBuffer buffer;
    QByteArrayList sent;
    DeviceProtocol p(
        buffer, [&](const QByteArray &c) { sent << c; }, [](const QByteArray &) { return true; });
    p.setAsk([&](DeviceQuestion q, qint64 records) { return askThrough(messenger, q, records); });
    p.onEvent = [&](DeviceEvent e) {
        if (std::optional<DeviceMessage> m = deviceEventMessage(e))
            messenger.show(m->kind, m->text, MsgButtons::Ok);
    };
    messenger.duringBox = [&] {
        buffer.append(hex("03014F"));
        p.onPortReceived();
        p.stalled();
        EXPECT_EQ(messenger.texts.size(), 1);
    };
    buffer.append(hex("01100001270001"));
    p.onPortReceived();
    EXPECT_EQ(messenger.texts, (QStringList{askNew(1), kEraseDone}));
    EXPECT_TRUE(sent.isEmpty());
}

// The progress dialog of the window processes events while it updates, so the
// user's "Storno" can arrive inside the receive handling.
TEST(DeviceProtocol, CancelFromInsideAProgressUpdate)
{
    struct CancellingProgress : DownloadProgress {
        DeviceProtocol *p = nullptr;
        int finished = 0;
        void downloadStarted(qint64) override {}
        void downloadProgress(qint64 received, qint64) override
        {
            if (received > 0)
                p->cancelDownload();
        }
        void downloadFinished() override { ++finished; }
    } progress;
    Harness h({OK});
    progress.p = &h.protocol;
    h.protocol.setProgress(&progress);
    h.feed(hex("022E0001"));
    h.feed(block(30));
    EXPECT_FALSE(h.protocol.downloadInProgress());
    EXPECT_EQ(progress.finished, 1);
    EXPECT_EQ(h.messenger.shown().back().text, kCancelled);
    EXPECT_TRUE(h.imported.empty());
}

} // namespace
