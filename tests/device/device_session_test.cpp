// The outcome of each command and the typed questions, with the replies fed
// into the receive buffer as the port layer does (the port stays closed, so
// the commands go nowhere) and a real track point file behind the import.
#include "device/device_session.h"
#include "device/device_texts.h"
#include "devsim/record_encoder.h"
#include "store/track_store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace
{

// Each pair of hex digits becomes one byte, so 03024F gives the three bytes 03, 02 and 4F.
// fromHex() skips characters that are not hex digits instead of reporting them, so a slip in a
// literal shows only as a wrong reply.
QByteArray hex(const char *h)
{
    return QByteArray::fromHex(h);
}

// `records` valid records in runs 1..runs, as the device sends them.
QByteArray records(int count, int runs)
{
    // The time counts up one second per record from 8:00:00, so the records of a block differ from
    // each other. This holds for counts up to 3600; beyond that the minute would reach 60.
    QList<DeviceRecordFields> list;
    for (int i = 0; i < count; ++i) {
        DeviceRecordFields f;
        f.hour = 8;
        f.minute = i / 60;
        f.second = i % 60;
        f.day = 3;
        f.month = 4;
        f.year = 2023;
        f.latitude = 49.2;
        f.longitude = 16.6;
        // Integer division spreads the records over the runs in order: 3 records in 2 runs get the
        // offsets 1, 1 and 2, and in 1 run they all get 1. With more runs than records some runs
        // would stay empty. A count of 0 never reaches the division.
        f.runOffset = 1 + i * runs / count;
        list << f;
    }
    return encodeBlock(list);
}

// The call that opens a case. In the cases DownloadNew first sends P, DownloadAll sends E, and
// Erase sends C, the last only after its question is answered with yes.
enum class Start { DownloadNew, DownloadAll, Erase };

// One conversation from the opening call to its outcome: the answers and chunks go in, and the
// fields after them are what must come out. The cases fill it by position, so a field added in the
// middle shifts every value after it, and points, runs and stored are three neighbouring numbers
// that the compiler cannot tell apart.
struct SessionCase {
    // Becomes part of the test name, so it has to be unique and hold only letters, digits and
    // underscores, as GoogleTest demands.
    const char *name;
    Start start;
    // Holds one entry for each expected question, in the order asked. It is empty where the first
    // reply ends the command before anything is asked.
    std::deque<bool> answers;
    // One element for each time the port reports data. The first answers the opening command, a
    // block follows once the download is agreed to, and the result of marking comes last.
    std::vector<QByteArray> chunks;
    // The number is the record count put to the user for a download, and 0 for MarkRead and Erase.
    // BlockWithoutWholeRecord also asks with 0, because its announced span is a single byte.
    std::vector<std::pair<DeviceQuestion, qint64>> questions;
    // A declined question leaves out the command it guards: DownloadDeclined stops after P, and
    // AllStoredNotMarked sends no O.
    QByteArrayList sent;
    DeviceOutcomeKind outcome;
    // Differs from None only when the outcome is DeviceError. ImportFailed keeps None, as that
    // failure lies in storing and not in a result from the device.
    DeviceErrorKind error;
    // The command the outcome belongs to. It is the last one sent, except in EraseDeclined, which
    // reports C although nothing went out.
    char command;
    // Counts what was imported, not what was announced: DownloadDeclined is offered three records
    // and expects 0. A later failure keeps the counts, so MarkFails still expects 3 points in 2
    // runs.
    int points;
    int runs;
    qint64 stored;    // points in the file afterwards
    QStringList told; // what the window and morvika-cli tell of the outcome
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SessionCase. Without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const SessionCase &c, std::ostream *os)
{
    *os << c.name;
}

// Carries only the parameter type. The folder, store and session are built in the test body, so no
// state passes from one case to the next.
class DeviceSessionTest : public ::testing::TestWithParam<SessionCase>
{
};

// Opens the command, feeds the chunks one by one and then compares what the callbacks recorded.
// The test runs no event loop, so the session has to finish its work on a chunk inside
// onPortReceived().
TEST_P(DeviceSessionTest, EndsEachCommandInOneOutcome)
{
    const SessionCase &c = GetParam();
    testsupport::TempDir dir;
    // Locals are destroyed in reverse order, and the session is given the address of the store.
    // Declaring the folder, the store and the session in this order keeps each alive as long as
    // the next one may need it.
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    DeviceSession session;
    session.setStore(&store);
    std::deque<bool> answers = c.answers;
    std::vector<std::pair<DeviceQuestion, qint64>> asked;
    QByteArrayList sent;
    std::vector<DeviceOutcome> outcomes;
    // The question is recorded before an answer is looked up, so one too many shows in the
    // comparison with c.questions. It is then answered with no, because front() on an empty deque
    // is undefined.
    session.onQuestion = [&](DeviceQuestion q, qint64 n) {
        asked.push_back({q, n});
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    };
    session.onCommandSent = [&](const QByteArray &cmd) { sent << cmd; };
    session.onOutcome = [&](const DeviceOutcome &o) { outcomes.push_back(o); };
    // An exception handed to this callback does not reach GoogleTest by itself, so it is turned
    // into a failure here.
    session.onException = [](std::exception_ptr) { ADD_FAILURE() << "unexpected exception"; };

    // Has to come before the chunks, which are replies to a command already given. Erase puts its
    // question inside this call, so EraseDeclined has its outcome before the loop below, which
    // then has nothing to feed.
    switch (c.start) {
    case Start::DownloadNew:
        session.downloadNew();
        break;
    case Start::DownloadAll:
        session.downloadAll();
        break;
    case Start::Erase:
        session.erase();
        break;
    }
    // In NewStoredAndMarked the session awaits the reply to P, then takes in the block after D,
    // then awaits the result of O, so replyAwaited() has to be true, false and true in turn.
    for (const QByteArray &chunk : c.chunks) {
        // A reply is awaited until it has come, never during a block.
        EXPECT_EQ(session.replyAwaited(), !session.protocol().downloadInProgress());
        // The bytes must be in the buffer before onPortReceived() is called. If the buffer refused
        // them, the checks below would fail for a misleading reason, so the case ends here.
        ASSERT_TRUE(session.port().received.append(chunk));
        session.protocol().onPortReceived();
    }

    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(sent, c.sent);
    // None would mean a command that never ends, two a command reported twice. It is an ASSERT
    // because front() below needs an element.
    ASSERT_EQ(outcomes.size(), 1u);
    const DeviceOutcome &o = outcomes.front();
    EXPECT_EQ(o.kind, c.outcome);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.command, c.command);
    EXPECT_EQ(o.points, c.points);
    EXPECT_EQ(o.runs, c.runs);
    // Asked of the store itself, independently of the count in the outcome. MarkFails expects 3
    // here too: the points are stored before marking, and a failed mark does not take them back.
    EXPECT_EQ(store.pointCount(), c.stored);
    EXPECT_FALSE(session.replyAwaited());
    // The order of the messages counts: EraseResultToP expects the text of the erase result first
    // and the remark that it does not fit the command second.
    QStringList told;
    for (const DeviceMessage &m : deviceOutcomeMessages(o))
        told << m.text;
    EXPECT_EQ(told, c.told);
}

// These texts are compared character for character with what deviceOutcomeMessages() returns, so a
// change of wording, accents or spelling there has to be made here as well.
const QString kNoNewData = QStringLiteral("Zařízení neobsahuje žádná nová data.");
const QString kMarkDone = QStringLiteral("Označení nových záznamu jako načtená proběhlo úspěšně.");
const QString kMarkFailed = QStringLiteral("Při označení záznamu jako načtená nasatala chyba.");
const QString kEraseDone = QStringLiteral("Smazání proběhlo úspěšně.");
const QString kEraseFailed = QStringLiteral("Při mazání dat nastala chyba.");
const QString kStoreFailed = QStringLiteral("Pri ukladani dat nastala chyba.");
const QString kDownloadDeclined = QStringLiteral("Stahování bylo zrušeno, nic se neuložilo.");
const QString kEraseDeclined = QStringLiteral("Mazání bylo zrušeno, v zařízení se nic nezměnilo.");
// For a result with no known meaning: UnknownResult answers P with a reply ending in 58, where the
// other results end in 4F or 45.
QString unknown(char command)
{
    return QStringLiteral("Zařízení odpovědělo na příkaz „%1“ výsledkem, kterému program nerozumí.")
        .arg(QLatin1Char(command));
}
// For a known result that belongs to another command, such as the erase result 03014F arriving in
// answer to P.
QString unexpected(char command)
{
    return QStringLiteral("Zařízení odpovědělo na příkaz „%1“ něčím jiným, než je odpověď na něj.")
        .arg(QLatin1Char(command));
}

using Q = DeviceQuestion;
using K = DeviceOutcomeKind;
using E = DeviceErrorKind;
// Three records announced: positions 65536 to 65536 + 69.
const QByteArray kNewThree = hex("01000001450001");
// Carries one position where kNewThree carries two: 45 00 01, lowest byte first, is 65536 + 69.
// Three records in 69 bytes make 23 bytes each.
const QByteArray kAllThree = hex("02450001");

// The first byte of a reply gives its kind: 01 brings the start and end of the new records, 02 an
// end alone, 03 a result. In a result, 02 stands for marking and 01 for erasing, followed by 4F
// for success or 45 for failure. NothingNew has equal start and end, so no question is asked.
// BlockWithoutWholeRecord announces 65536 to 65537 and sends that one byte after the leading byte,
// which is too little for a record, so the import fails.
INSTANTIATE_TEST_SUITE_P(DeviceSession, DeviceSessionTest,
                         ::testing::Values(SessionCase{"NewStoredAndMarked",
                                                       Start::DownloadNew,
                                                       {true, true},
                                                       {kNewThree, records(3, 2), hex("03024F")},
                                                       {{Q::DownloadNew, 3}, {Q::MarkRead, 0}},
                                                       {"P", "D", "O"},
                                                       K::Marked,
                                                       E::None,
                                                       'O',
                                                       3,
                                                       2,
                                                       3,
                                                       QStringList{kMarkDone}},
                                           SessionCase{"AllStoredNotMarked",
                                                       Start::DownloadAll,
                                                       {true, false},
                                                       {kAllThree, records(3, 1)},
                                                       {{Q::DownloadAll, 3}, {Q::MarkRead, 0}},
                                                       {"E", "A"},
                                                       K::Stored,
                                                       E::None,
                                                       'A',
                                                       3,
                                                       1,
                                                       3,
                                                       QStringList{}},
                                           SessionCase{"NothingNew",
                                                       Start::DownloadNew,
                                                       {},
                                                       {hex("01450001450001")},
                                                       {},
                                                       {"P"},
                                                       K::NothingNew,
                                                       E::None,
                                                       'P',
                                                       0,
                                                       0,
                                                       0,
                                                       QStringList{kNoNewData}},
                                           SessionCase{"DownloadDeclined",
                                                       Start::DownloadNew,
                                                       {false},
                                                       {kNewThree},
                                                       {{Q::DownloadNew, 3}},
                                                       {"P"},
                                                       K::Declined,
                                                       E::None,
                                                       'P',
                                                       0,
                                                       0,
                                                       0,
                                                       QStringList{kDownloadDeclined}},
                                           SessionCase{"MarkFails",
                                                       Start::DownloadNew,
                                                       {true, true},
                                                       {kNewThree, records(3, 2), hex("030245")},
                                                       {{Q::DownloadNew, 3}, {Q::MarkRead, 0}},
                                                       {"P", "D", "O"},
                                                       K::DeviceError,
                                                       E::MarkFailed,
                                                       'O',
                                                       3,
                                                       2,
                                                       3,
                                                       QStringList{kMarkFailed}},
                                           SessionCase{"EraseResultToP",
                                                       Start::DownloadNew,
                                                       {},
                                                       {hex("03014F")},
                                                       {},
                                                       {"P"},
                                                       K::DeviceError,
                                                       E::UnexpectedResult,
                                                       'P',
                                                       0,
                                                       0,
                                                       0,
                                                       QStringList{kEraseDone, unexpected('P')}},
                                           SessionCase{"UnknownResult",
                                                       Start::DownloadNew,
                                                       {},
                                                       {hex("030158")},
                                                       {},
                                                       {"P"},
                                                       K::DeviceError,
                                                       E::UnknownResult,
                                                       'P',
                                                       0,
                                                       0,
                                                       0,
                                                       QStringList{unknown('P')}},
                                           SessionCase{"BlockWithoutWholeRecord",
                                                       Start::DownloadNew,
                                                       {true},
                                                       {hex("01000001010001"), hex("0011")},
                                                       {{Q::DownloadNew, 0}},
                                                       {"P", "D"},
                                                       K::ImportFailed,
                                                       E::None,
                                                       'D',
                                                       0,
                                                       0,
                                                       0,
                                                       QStringList{kStoreFailed}},
                                           SessionCase{"Erased",
                                                       Start::Erase,
                                                       {true},
                                                       {hex("03014F")},
                                                       {{Q::Erase, 0}},
                                                       {"C"},
                                                       K::Erased,
                                                       E::None,
                                                       'C',
                                                       0,
                                                       0,
                                                       0,
                                                       QStringList{kEraseDone}},
                                           SessionCase{"EraseFails",
                                                       Start::Erase,
                                                       {true},
                                                       {hex("030145")},
                                                       {{Q::Erase, 0}},
                                                       {"C"},
                                                       K::DeviceError,
                                                       E::EraseFailed,
                                                       'C',
                                                       0,
                                                       0,
                                                       0,
                                                       QStringList{kEraseFailed}},
                                           SessionCase{"EraseDeclined",
                                                       Start::Erase,
                                                       {false},
                                                       {},
                                                       {{Q::Erase, 0}},
                                                       {},
                                                       K::Declined,
                                                       E::None,
                                                       'C',
                                                       0,
                                                       0,
                                                       0,
                                                       QStringList{kEraseDeclined}}),
                         [](const ::testing::TestParamInfo<SessionCase> &info) {
                             return std::string(info.param.name);
                         });

// The questions are asked in the program's own words, as the window and
// morvika-cli ask them; without an answer every question is Cancel.
TEST(DeviceSession, QuestionsAreAskedInTheirOwnWords)
{
    // One Cancel for each question. The first ends the download and leaves the session free for
    // the erase. No store is set, as neither command gets as far as an import.
    ScriptedMessenger messenger({MsgAnswer::Cancel, MsgAnswer::Cancel});
    DeviceSession session;
    session.onQuestion = [&](DeviceQuestion q, qint64 records) { return askThrough(messenger, q, records); };
    session.downloadNew();
    ASSERT_TRUE(session.port().received.append(kNewThree));
    session.protocol().onPortReceived();
    EXPECT_FALSE(session.erase());
    ASSERT_EQ(messenger.shown().size(), 2u);
    // The 3 in the text comes from the 69 bytes that kNewThree announces.
    EXPECT_EQ(messenger.shown()[0].text,
              QStringLiteral("Zařízení osahuje 3 nových záznamů. Stáhnout tyto záznamy do počítače?"));
    EXPECT_EQ(messenger.shown()[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(messenger.shown()[1].text,
              QStringLiteral("Pozor! Veškeré záznamy uložené v zařízení budou smazány. Pokračovat?"));
    EXPECT_EQ(messenger.shown()[1].kind, MsgKind::Warning);

    // With no onQuestion set, erase() has to decline by itself and report the outcome before it
    // returns, so no reply is fed here.
    DeviceSession unanswered;
    std::vector<DeviceOutcome> outcomes;
    unanswered.onOutcome = [&](const DeviceOutcome &o) { outcomes.push_back(o); };
    EXPECT_FALSE(unanswered.erase());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, DeviceOutcomeKind::Declined);
}

} // namespace
