// The device link end to end: the simulator on a real pseudo-terminal, talked
// to by morvika-cli and by the DeviceSession the window uses (with a real
// track point file) with scripted answers.
#include "device/device_session.h"
#include "device/device_texts.h"
#include "devsim/record_encoder.h"
#include "devsim_process.h"
#include "store/track_store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <memory>

#ifndef MORVIKA_DEVSIM_PATH
#error "the device link tests need morvika-devsim"
#endif

namespace
{

using Simulator = testsupport::DevsimProcess;
using testsupport::TempDir;
using testsupport::waitUntil;

// Short waits keep the tests fast; the program's own are 10 s for a block,
// 5 s for a reply and 30 s for the reply to "C".
constexpr int kStallMs = 1000;
// The reply time is twice the stall time. Link uses the same two values in this process, so waits
// in both halves of the tests have the same length.
constexpr int kReplyMs = 2000;
// Each entry is NAME=value, the form in which runCli() hands them to the program. The test with
// the full disk splits them again at the first equals sign.
const QStringList kFastEnv{QStringLiteral("MORVIKA_STALL_MS=%1").arg(kStallMs),
                           QStringLiteral("MORVIKA_REPLY_MS=%1").arg(kReplyMs),
                           QStringLiteral("MORVIKA_ERASE_MS=%1").arg(kReplyMs)};

// These texts are compared letter by letter with what the program says, diacritics and spelling
// included, so a wording changed in the program has to be changed here too.
const QString kNoNewData = QStringLiteral("Zařízení neobsahuje žádná nová data.");
const QString kAskMark =
    QStringLiteral("Nova data byla ulozena do pocitace. Oznacit tato data v zarizeni jako stara?");
const QString kNoAnswer = QStringLiteral("Zařízení neodpovídá.");
const QString kPairingFailed = QStringLiteral("Napodařilo se navázat spojeni!");
const QString kEraseDone = QStringLiteral("Smazání proběhlo úspěšně.");
const QString kEraseFailed = QStringLiteral("Při mazání dat nastala chyba.");
const QString kMarkDone = QStringLiteral("Označení nových záznamu jako načtená proběhlo úspěšně.");
const QString kMarkFailed = QStringLiteral("Při označení záznamu jako načtená nasatala chyba.");
const QString kCancelled = QStringLiteral("Stahování dat bylo zrušeno. Nic nebylo uloženo.");
const QString kStalled =
    QStringLiteral("Stahování dat bylo přerušeno: zařízení přestalo posílat data. Nic nebylo uloženo.");

// Differs from askAll() only by the word "nových", so a check for one of the two questions cannot
// be met by the other.
QString askNew(int n)
{
    return QStringLiteral("Zařízení osahuje %1 nových záznamů. Stáhnout tyto záznamy do počítače?").arg(n);
}
QString askAll(int n)
{
    return QStringLiteral("Zařízení osahuje %1 záznamů. Stáhnout tyto záznamy do počítače?").arg(n);
}

// A block of `records` records, one second apart, spread over `runs` runs
// (run offsets 1..runs).
QByteArray makeBlock(int records, int runs = 1)
{
    QList<DeviceRecordFields> list;
    for (int i = 0; i < records; ++i) {
        DeviceRecordFields f;
        // Times start at 07:00:00 and go up by a second, so no two records of a block share a
        // time: record 1999 is at 07:33:19. The date stays fixed, so a block must end before
        // midnight to keep its times in order.
        const int t = 7 * 3600 + i;
        f.hour = t / 3600 % 24;
        f.minute = t / 60 % 60;
        f.second = t % 60;
        f.day = 21;
        f.month = 5;
        f.year = 2011;
        f.latitude = 49.19 + i * 1e-5;
        f.longitude = 16.60 + i * 1e-5;
        f.altitudeM = 250.5;
        f.speedKmh = 10.0;
        f.heartRate = 140;
        // Spreads the records evenly and in order. Five records over two runs give the offsets 1,
        // 1, 1, 2, 2; one record over two runs gives only run 1. The product is taken in 64 bits
        // so that large counts do not overflow.
        f.runOffset = 1 + int(qint64(i) * runs / records);
        list << f;
    }
    return encodeBlock(list);
}

// Returns the path for the simulator's --block option. The file lies in the temporary directory of
// the test, and a second call with the default name uses the same path.
QString writeBlock(const TempDir &dir, const QByteArray &block,
                   const QString &name = QStringLiteral("block.bin"))
{
    const QString path = dir.file(name);
    testsupport::writeFile(path, block);
    return path;
}

qint64 pointsIn(const QString &db)
{
    // A database that was never created counts as holding no points. Tests in which nothing is
    // stored can therefore ask for the count without knowing whether the program made the file.
    if (!QFile::exists(db))
        return 0;
    TrackStore store(db);
    return store.pointCount();
}

struct CliRun {
    int exitCode;
    QString out;
    QString err;
};

CliRun runCli(const TempDir &dir, const QStringList &args, const QByteArray &stdinData = {})
{
    // The database has a fixed name inside dir, so several calls with the same directory work on
    // one store and their points add up. Without stdinData the program has no answer to read,
    // which it takes as cancelling.
    const auto r = testsupport::runProgram(
        QStringLiteral(MORVIKA_CLI_PATH),
        QStringList{QStringLiteral("--db"), dir.file(QStringLiteral("behy.cds"))} + args, dir.path(),
        stdinData, 30000, kFastEnv);
    return {r.exitCode, QString::fromUtf8(r.out), QString::fromUtf8(r.err)};
}

// ---------------------------------------------------------------------------
// morvika-cli against the simulator

struct CliCase {
    // Also becomes the last part of the test's name, so it must be unique in the list and hold
    // only letters and digits.
    const char *name;
    // With 0 no --block is passed at all, and the simulator runs as an empty device.
    int records;         // in the simulator's memory
    QStringList simArgs; // faults and read mark
    // The command itself comes first, so the list must not be empty; the test puts "--port PATH"
    // right behind it.
    QStringList cliArgs; // after "--port PATH"
    QByteArray stdinData;
    int exitCode;
    // Counted in a database that is new for each case. It can be above 0 although the exit code is
    // 1, as when storing works and marking then fails.
    qint64 pointsStored;
    QStringList errContains;
    QStringList errLacks;
};

// GoogleTest finds this by the argument's type and prints the name of a failed case. Without it
// the raw bytes of the struct would be printed.
void PrintTo(const CliCase &c, std::ostream *os)
{
    *os << c.name;
}

class CliDeviceTest : public ::testing::TestWithParam<CliCase>
{
};

TEST_P(CliDeviceTest, Conversation)
{
    const CliCase &c = GetParam();
    TempDir dir;
    QStringList simArgs = c.simArgs;
    // The block is always spread over two runs; a single record leaves just the first of them.
    if (c.records > 0)
        simArgs << QStringLiteral("--block") << writeBlock(dir, makeBlock(c.records, 2));
    Simulator sim(simArgs);
    // The simulator has to be running by now, since its path goes into the arguments. {download,
    // --yes} becomes download --port PATH --yes.
    const CliRun r =
        runCli(dir, QStringList{c.cliArgs.first(), QStringLiteral("--port"), sim.path()} + c.cliArgs.mid(1),
               c.stdinData);
    // Questions and results are looked for on standard error, and its text is added to each
    // failure, so that a broken conversation can be read from the test log.
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    for (const QString &s : c.errContains)
        EXPECT_TRUE(r.err.contains(s)) << "missing: " << s.toStdString() << "\nin: " << r.err.toStdString();
    for (const QString &s : c.errLacks)
        EXPECT_FALSE(r.err.contains(s))
            << "unexpected: " << s.toStdString() << "\nin: " << r.err.toStdString();
    EXPECT_EQ(pointsIn(dir.file(QStringLiteral("behy.cds"))), c.pointsStored);
}

// --yes answers the questions before a download and before erasing, but not the one about marking.
// That one takes --mark-read, --no-mark-read or a line from standard input. A question answered by
// an option is still printed, which is why cases with --yes can look for it.
const QString kYes = QStringLiteral("--yes");
const QString kMark = QStringLiteral("--mark-read");
const QString kNoMark = QStringLiteral("--no-mark-read");
const QString kAll = QStringLiteral("--all");
const QString kDownload = QStringLiteral("download");
const QString kErase = QStringLiteral("erase");

// Exit code 0 includes a device with nothing new; 1 covers a cancelled question, a failed command
// and a broken block. In the replies of kind 03 the second byte is 01 for erasing or 02 for
// marking, and the third is 4F for success or 45 for failure; 58 is neither. The reply behind
// noise spans 46 bytes, which is two records of 23. A block of 30 records is longer than 690
// bytes, so stopping after 100 leaves it unfinished, and one lost byte has the same effect because
// the announced length is never reached.
INSTANTIATE_TEST_SUITE_P(
    DeviceLink, CliDeviceTest,
    ::testing::Values(
        CliCase{"NewOneRecordMarked", 1, {}, {kDownload, kYes, kMark}, {}, 0, 1, {askNew(1), kMarkDone}, {}},
        CliCase{"NewTwoRecordsMarked", 2, {}, {kDownload, kYes, kMark}, {}, 0, 2, {askNew(2), kMarkDone}, {}},
        CliCase{"AllOneRecord", 1, {}, {kDownload, kAll, kYes, kMark}, {}, 0, 1, {askAll(1), kMarkDone}, {}},
        CliCase{"AllTwoRecords", 2, {}, {kDownload, kAll, kYes, kNoMark}, {}, 0, 2, {askAll(2)}, {kMarkDone}},
        CliCase{"AnswersFromTheTerminal",
                2,
                {},
                {kDownload},
                "a\na\n",
                0,
                2,
                {askNew(2), kAskMark, kMarkDone},
                {}},
        CliCase{"NoNewData", 3, {"--new", "0"}, {kDownload, kYes, kMark}, {}, 0, 0, {kNoNewData}, {}},
        CliCase{"EmptyDeviceAll", 0, {}, {kDownload, kAll, kYes}, {}, 0, 0, {kNoNewData}, {}},
        CliCase{"OnlyTheNewAreAnnounced",
                5,
                {"--new", "2"},
                {kDownload, kYes, kNoMark},
                {},
                0,
                2,
                {askNew(2)},
                {}},
        CliCase{
            "CancelAtDownload", 2, {}, {kDownload, kMark}, "n\n", 1, 0, {askNew(2), "zrušeno"}, {kAskMark}},
        CliCase{"EndOfInputAnswersCancel", 2, {}, {kDownload}, {}, 1, 0, {askNew(2), "zrušeno"}, {}},
        CliCase{"BlockInManyChunks",
                40,
                {"--chunk", "7", "--pause", "2"},
                {kDownload, kYes, kMark},
                {},
                0,
                40,
                {kMarkDone},
                {}},
        CliCase{"SplitReplies",
                3,
                {"--split-replies", "--split-pause", "100"},
                {kDownload, kYes, kMark},
                {},
                0,
                3,
                {askNew(3), kMarkDone},
                {}},
        CliCase{
            "MarkFails", 2, {"--fail-mark"}, {kDownload, kYes, kMark}, {}, 1, 2, {kMarkFailed}, {kMarkDone}},
        CliCase{"EraseSucceeds", 2, {}, {kErase, kYes}, {}, 0, 0, {kEraseDone}, {}},
        CliCase{"EraseFails", 2, {"--fail-erase"}, {kErase, kYes}, {}, 1, 0, {kEraseFailed}, {}},
        CliCase{"EraseCancelled", 2, {}, {kErase}, "n\n", 1, 0, {"zrušeno"}, {kEraseDone}},
        CliCase{
            "ReplyEraseDoneToP", 2, {"--reply-hex", "03014F"}, {kDownload, kYes}, {}, 1, 0, {kEraseDone}, {}},
        CliCase{"ReplyMarkFailedToP",
                2,
                {"--reply-hex", "030245"},
                {kDownload, kYes},
                {},
                1,
                0,
                {kMarkFailed},
                {}},
        CliCase{"ReplyUnknownStatusToP",
                2,
                {"--reply-hex", "030158"},
                {kDownload, kYes},
                {},
                1,
                0,
                {"nerozumí"},
                {kEraseDone, kEraseFailed, kMarkDone, kMarkFailed}},
        // The answer to "P" for two records (65536 to 65536 + 46) behind noise.
        CliCase{"GarbageBeforeTheReply",
                2,
                {"--reply-hex", "FF00AA010000012E0001"},
                {kDownload, kYes, kNoMark},
                {},
                0,
                2,
                {askNew(2)},
                {}},
        CliCase{"BytesAfterTheBlockAreTheNextReply",
                2,
                {"--extra-bytes", "03014F"},
                {kDownload, kYes, kNoMark},
                {},
                0,
                2,
                {askNew(2), kEraseDone},
                {}},
        // Bytes behind the block are held when "O" leaves and cannot answer
        // it; read as its reply they once asked to download 213693 records.
        CliCase{"BytesAfterTheBlockAreNotTheAnswerToO",
                300,
                {"--extra-bytes", "01020304"},
                {kDownload, kYes, kMark},
                {},
                0,
                300,
                {askNew(300), kMarkDone},
                {askNew(213693), "Nic nebylo uloženo."}},
        CliCase{"StalledBlock",
                30,
                {"--stall-after", "100"},
                {kDownload, kYes, kMark},
                {},
                1,
                0,
                {kStalled},
                {kAskMark}},
        CliCase{"LostByte",
                30,
                {"--drop-byte", "50"},
                {kDownload, kYes, kMark},
                {},
                1,
                0,
                {kStalled},
                {kAskMark}},
        CliCase{"TwoThousandRecords",
                2000,
                {"--chunk", "4000"},
                {kDownload, kYes, kMark},
                {},
                0,
                2000,
                {askNew(2000), kMarkDone},
                {}}),
    [](const ::testing::TestParamInfo<CliCase> &info) { return std::string(info.param.name); });

// "Storno" to marking: no "O" goes out, so the device still calls the records
// new and a second download announces them again.
TEST(DeviceLink, CliCancelAfterImportLeavesTheRecordsNew)
{
    TempDir dir;
    Simulator sim({QStringLiteral("--block"), writeBlock(dir, makeBlock(2))});
    // --yes takes care of the download question, so the "n" on standard input reaches the question
    // about marking. Declining that is no failure: the points are stored and the exit code stays
    // 0, while declining the download itself gives 1.
    const CliRun first = runCli(dir, {kDownload, QStringLiteral("--port"), sim.path(), kYes}, "n\n");
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.err.contains(kAskMark));
    EXPECT_FALSE(first.err.contains(kMarkDone));
    EXPECT_EQ(pointsIn(dir.file(QStringLiteral("behy.cds"))), 2);

    // The same two records are announced again, and this time --mark-read lets "O" go out.
    const CliRun second = runCli(dir, {kDownload, QStringLiteral("--port"), sim.path(), kYes, kMark});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(askNew(2))) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(kMarkDone));

    const CliRun third = runCli(dir, {kDownload, QStringLiteral("--port"), sim.path(), kYes, kMark});
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_TRUE(third.err.contains(kNoNewData)) << third.err.toStdString();
    // The block was stored by the first and by the second run, 2 + 2 points. Downloading the same
    // records again adds them again; the third run had nothing to add.
    EXPECT_EQ(pointsIn(dir.file(QStringLiteral("behy.cds"))), 4);
}

// A damaged record from the device is left out and named, the rest stored
// and marked; a block of mostly impossible records stores nothing, says why,
// and leaves the records new in the device.
TEST(DeviceLink, CliDownloadTellsOfImpossibleRecords)
{
    // Record i of a block starts at 1 + 23 * i; its latitude degrees are byte 3.
    const auto damaged = [](QByteArray block, std::initializer_list<int> records) {
        // For record 2 this is byte 1 + 46 + 3 = 50. The byte is read as two decimal digits, so
        // 0x95 means 95 degrees, beyond the pole. The block was passed by value, so the caller's
        // copy stays as it was.
        for (int i : records)
            block[1 + 23 * i + 3] = char(0x95); // 95° north
        return block;
    };
    // The two cases lie on either side of one half: with 1 of 5 damaged the other four are stored,
    // with 3 of 5 none are. The warnings number records from 1, so index 2 is named as 3, and
    // indexes 0, 2 and 4 as 1, 3 and 5.
    const struct {
        const char *what;
        QByteArray block;
        int exitCode;
        qint64 stored;
        QString warning;
        bool marked;
    } cases[] = {
        {"one of five", damaged(makeBlock(5), {2}), 0, 4,
         QStringLiteral(
             "Varování: Jeden záznam ze zařízení nebyl uložen, protože má neplatné datum, čas nebo "
             "polohu. Neuloženo: 1 z 5 (záznam č. 3)."),
         true},
        {"three of five", damaged(makeBlock(5), {0, 2, 4}), 1, 0,
         QStringLiteral("Varování: Data nebyla uložena: většina záznamů má neplatné datum, čas nebo polohu, "
                        "nejde tedy o záznamy ze zařízení. Neplatné: 3 z 5 (záznamy č. 1, 3, 5)."),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Simulator sim({QStringLiteral("--block"), writeBlock(dir, c.block)});
        const CliRun r = runCli(dir, {kDownload, QStringLiteral("--port"), sim.path(), kYes, kMark});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        // The line break belongs to the comparison, so nothing may follow the warning on its line.
        EXPECT_TRUE(r.err.contains(c.warning + QLatin1Char('\n'))) << r.err.toStdString();
        EXPECT_EQ(r.err.contains(kMarkDone), c.marked) << r.err.toStdString();
        // The general storing error goes with the refused block only. When just some records are
        // left out, the warning stands alone and the exit code remains 0.
        EXPECT_EQ(r.err.contains(QStringLiteral("Pri ukladani dat nastala chyba.")), !c.marked);
        EXPECT_EQ(pointsIn(dir.file(QStringLiteral("behy.cds"))), c.stored);
        // Unmarked, the records are still new in the device.
        const CliRun again = runCli(dir, {kDownload, QStringLiteral("--port"), sim.path(), kYes, kNoMark});
        // All five records are announced again, the damaged ones included, because the device
        // counts what it holds and not what the program could store. --no-mark-read keeps this
        // second download from changing the device.
        EXPECT_EQ(again.err.contains(askNew(5)), !c.marked) << again.err.toStdString();
    }
}

// The line of points stored goes to standard output; on a full disk the
// download is still stored and marked, and the status and the last line say
// that the output was not written.
TEST(DeviceLink, CliDownloadWithStandardOutputOnAFullDisk)
{
    TempDir dir;
    Simulator sim({QStringLiteral("--block"), writeBlock(dir, makeBlock(3))});
    // QProcess is used directly because runCli() collects standard output, and here it has to go
    // to a file.
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // setProcessEnvironment() replaces the whole environment, so the short waits are added to a
    // copy of the present one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The name is the part before the first equals sign and the value is everything behind it,
    // further equals signs included.
    for (const QString &kv : kFastEnv)
        env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    // On Linux every write to this device fails with ENOSPC, just as on a full disk.
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    p.start(QStringLiteral(MORVIKA_CLI_PATH), {QStringLiteral("--db"), dir.file(QStringLiteral("behy.cds")),
                                               kDownload, QStringLiteral("--port"), sim.path(), kYes, kMark});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The status is 1 although storing and marking succeeded, so a script that reads the output
    // learns that it is incomplete.
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(kMarkDone)) << err.toStdString();
    // Must be the very last line, after the messages of the download. The reason comes from the
    // system's own error text, so it is built here and not written out.
    EXPECT_TRUE(err.endsWith(QStringLiteral("Na standardní výstup se nepodařilo zapsat všechno: %1.\n")
                                 .arg(qt_error_string(ENOSPC))))
        << err.toStdString();
    EXPECT_EQ(pointsIn(dir.file(QStringLiteral("behy.cds"))), 3);
}

// No simulator runs here: the path lies in the fresh temporary directory, where nothing creates
// it. A port that cannot be opened is a failure with exit code 1, not wrong usage, and it is told
// in the same words for both commands.
TEST(DeviceLink, CliPortThatDoesNotExist)
{
    TempDir dir;
    for (const QString &cmd : {kDownload, kErase}) {
        const CliRun r =
            runCli(dir, {cmd, QStringLiteral("--port"), dir.file(QStringLiteral("no-such-tty")), kYes});
        EXPECT_EQ(r.exitCode, 1) << cmd.toStdString();
        EXPECT_TRUE(r.err.contains(kPairingFailed)) << r.err.toStdString();
    }
    EXPECT_EQ(pointsIn(dir.file(QStringLiteral("behy.cds"))), 0);
}

TEST(DeviceLink, CliDeviceThatDoesNotAnswer)
{
    struct Case {
        QStringList simArgs;
        QStringList cliArgs; // after the command, "--port PATH" and "--yes"
        QString command;
        // Only erasing asks before the first command goes out. A download can ask only after the
        // device has told the number of records, so with a silent device nothing was asked.
        QString asked; // what --yes answered before the silence
    };
    // A byte that starts no reply is no answer either.
    for (const Case &c : {Case{{QStringLiteral("--reply-hex"), QStringLiteral("FF")}, {}, kDownload, {}},
                          Case{{QStringLiteral("--silent")}, {}, kDownload, {}},
                          Case{{QStringLiteral("--silent")}, {kAll}, kDownload, {}},
                          Case{{QStringLiteral("--silent")},
                               {},
                               kErase,
                               QStringLiteral("Pozor! Veškeré záznamy uložené v zařízení budou smazány. "
                                              "Pokračovat? [OK]\n")}}) {
        SCOPED_TRACE((c.command + ' ' + c.simArgs.join(' ') + ' ' + c.cliArgs.join(' ')).toStdString());
        TempDir dir;
        // Each case starts its own simulator, and the program then waits the full reply time of 2
        // s before it gives up.
        Simulator sim(c.simArgs);
        const CliRun r =
            runCli(dir, QStringList{c.command, QStringLiteral("--port"), sim.path(), kYes} + c.cliArgs);
        EXPECT_EQ(r.exitCode, 1);
        // The whole of standard error is compared, not a part of it. A second message, or a
        // download question for a device that told no count, would fail the test.
        EXPECT_EQ(r.err, c.asked + QStringLiteral("Chyba: ") + kNoAnswer + QLatin1Char('\n'));
        EXPECT_EQ(pointsIn(dir.file(QStringLiteral("behy.cds"))), 0);
    }
}

TEST(DeviceLink, CliUsage)
{
    TempDir dir;
    // Four ways to get the arguments wrong: an unknown option, two options that exclude each
    // other, an option that belongs to another command, and an option without its value. Each must
    // give 2 with no device present, which tells wrong usage apart from the failures that give 1.
    for (const QStringList &args :
         {QStringList{kDownload, QStringLiteral("--bogus")}, QStringList{kDownload, kMark, kNoMark},
          QStringList{kErase, kAll}, QStringList{kDownload, QStringLiteral("--port")}}) {
        const CliRun r = runCli(dir, args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << r.err.toStdString();
    }
}

// ---------------------------------------------------------------------------
// The DeviceSession in this process, as the window uses it: questions in
// boxes, every outcome told in its words but the user's own Storno.

struct Link {
    // The order of the members matters. The directory comes first because the store's file lies in
    // it, and the session comes after the messenger and the store it uses, so it is destroyed
    // before them.
    TempDir dir;
    ScriptedMessenger messenger;
    std::unique_ptr<TrackStore> store{new TrackStore(dir.file(QStringLiteral("behy.cds")))};
    DeviceSession session;
    QByteArrayList sent;
    std::vector<DeviceOutcome> outcomes;
    std::vector<QString> portErrors;
    std::vector<BlockImportResult> imports;

    // Connects the session as the window does, but writes down everything that passes through the
    // hooks. They capture this, so a Link must stay where it was built.
    Link()
    {
        // The session gets a plain pointer; the Link keeps owning the store.
        session.setStore(store.get());
        // Only the stall and reply times are shortened. The time for erasing keeps the session's
        // own default unless a test sets it.
        session.setStallTimeoutMs(kStallMs);
        session.setReplyTimeoutMs(kReplyMs);
        session.onCommandSent = [this](const QByteArray &c) { sent << c; };
        // The answer comes from those queued by answer(), so no window is needed and the session
        // gets it before the hook returns.
        session.onQuestion = [this](DeviceQuestion q, qint64 records) {
            return askThrough(messenger, q, records);
        };
        session.onImported = [this](const BlockImportResult &r) {
            imports.push_back(r);
            if (!r.skipped.empty())
                messenger.warning(skippedRecordsWarning(r.skipped, r.recordCount));
        };
        session.onOutcome = [this](const DeviceOutcome &o) {
            outcomes.push_back(o);
            if (o.kind == DeviceOutcomeKind::PortFailed)
                portErrors.push_back(o.portText);
            // Declined is the user's own choice and shows nothing. Any other outcome may bring
            // several messages, each shown in a box of its own, and their order is part of what
            // the tests compare.
            if (o.kind != DeviceOutcomeKind::Declined) {
                for (const DeviceMessage &m : deviceOutcomeMessages(o))
                    messenger.show(m.kind, m.text, MsgButtons::Ok);
            }
        };
        // Marks the test as failed but does not stop it, so the checks that follow still show how
        // far the conversation came.
        session.onException = [](std::exception_ptr) { ADD_FAILURE() << "unexpected exception"; };
    }
    // The path has to be set before open(). The result of opening is not returned: tests see it
    // from isOpen() or from the outcomes.
    void pair(const QString &path)
    {
        session.port().setDevicePath(path);
        session.open();
    }
    // Looks through all outcomes recorded so far, not just the latest, and both values must match
    // in the same outcome.
    bool has(DeviceOutcomeKind kind, DeviceErrorKind error) const
    {
        return std::any_of(outcomes.begin(), outcomes.end(),
                           [&](const DeviceOutcome &o) { return o.kind == kind && o.error == error; });
    }
    // An outcome recorded earlier satisfies this at once, so a test that waits for the same kind
    // twice must clear outcomes in between. The default of 5 s leaves room for the stall time of 1
    // s and the reply time of 2 s to run out.
    bool waitFor(DeviceOutcomeKind kind, DeviceErrorKind error = DeviceErrorKind::None, int ms = 5000)
    {
        return waitUntil([&] { return has(kind, error); }, ms);
    }
    // Answers are used in the order of the questions, so they have to be queued before the command
    // that leads to them: first the one for the download, then the one for marking.
    void answer(std::initializer_list<MsgAnswer> answers)
    {
        for (MsgAnswer a : answers)
            messenger.pushAnswer(a);
    }
};

struct InProcessCase {
    const char *name;
    // Chooses between the two pairs of commands: "E" and "A" for all records, "P" and "D" for the
    // new ones.
    bool all;
    int records;
    int runs;
};

void PrintTo(const InProcessCase &c, std::ostream *os)
{
    *os << c.name;
}

class InProcessDownloadTest : public ::testing::TestWithParam<InProcessCase>
{
};

TEST_P(InProcessDownloadTest, StoresTheBlockAndMarksItRead)
{
    const InProcessCase &c = GetParam();
    Link link;
    const QByteArray block = makeBlock(c.records, c.runs);
    Simulator sim({QStringLiteral("--block"), writeBlock(link.dir, block)});
    link.pair(sim.path());
    link.answer({MsgAnswer::Ok, MsgAnswer::Ok});
    c.all ? link.session.downloadAll() : link.session.downloadNew();
    ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::Marked)) << link.messenger.texts().join('|').toStdString();
    // The complete list in order, so a message too many fails as well as a missing one.
    EXPECT_EQ(link.messenger.texts(),
              (QStringList{c.all ? askAll(c.records) : askNew(c.records), kAskMark, kMarkDone}));
    // A download that is marked ends in one outcome, Marked, which also carries the counts of
    // points and runs. Stored is the outcome when marking is declined.
    EXPECT_EQ(link.outcomes.size(), 1u);
    EXPECT_EQ(link.outcomes.back().points, c.records);
    EXPECT_EQ(link.outcomes.back().runs, c.runs);
    // The first command asks what the device holds, the second fetches it after the user's
    // consent, and "O" marks it after the store has taken it.
    EXPECT_EQ(link.sent, (QByteArrayList{c.all ? "E" : "P", c.all ? "A" : "D", "O"}));
    ASSERT_EQ(link.imports.size(), 1u);
    EXPECT_EQ(link.imports.front().recordCount, c.records);
    EXPECT_EQ(link.store->pointCount(), c.records);
    EXPECT_EQ(link.store->runCount(), c.runs);
    const auto runs = link.store->runs();
    // The store was empty, so its runs take the numbers 1 to c.runs, the same as the offsets in
    // the block.
    EXPECT_EQ(runs.front().run, 1);
    EXPECT_EQ(runs.back().run, c.runs);
    EXPECT_TRUE(link.portErrors.empty());

    // Marked read: nothing new any more.
    link.session.downloadNew();
    // This holds after downloadAll() too: marking covers the records whichever way they were
    // fetched. No answer is queued because nothing is asked.
    ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::NothingNew));
    EXPECT_EQ(link.messenger.texts().back(), kNoNewData);
}

// AllTwo keeps two records in one run while NewTwo gives each its own, so counts of points and
// runs cannot be mixed up unnoticed. The 2000 records over 5 runs make 400 a run.
INSTANTIATE_TEST_SUITE_P(
    DeviceLink, InProcessDownloadTest,
    ::testing::Values(InProcessCase{"NewOne", false, 1, 1}, InProcessCase{"NewTwo", false, 2, 2},
                      InProcessCase{"AllOne", true, 1, 1}, InProcessCase{"AllTwo", true, 2, 1},
                      InProcessCase{"NewTwoThousand", false, 2000, 5}),
    [](const ::testing::TestParamInfo<InProcessCase> &info) { return std::string(info.param.name); });

// The results of kind 3, given to "P" by the simulator.
TEST(DeviceLink, ResultRepliesInProcess)
{
    struct Case {
        const char *hex;
        DeviceErrorKind error;
        QStringList texts;
    };
    // Neither result answers "P"; the window says so as morvika-cli does.
    const QString unexpected =
        QStringLiteral("Zařízení odpovědělo na příkaz „P“ něčím jiným, než je odpověď na něj.");
    const QString unknown =
        QStringLiteral("Zařízení odpovědělo na příkaz „P“ výsledkem, kterému program nerozumí.");
    // A result that is understood but belongs to another command gives two messages, its own text
    // and then the note that it does not answer "P". A status that is not understood gives only
    // one, since there is no result to tell.
    for (const Case &c : {Case{"03014F", DeviceErrorKind::UnexpectedResult, {kEraseDone, unexpected}},
                          Case{"030245", DeviceErrorKind::UnexpectedResult, {kMarkFailed, unexpected}},
                          Case{"030158", DeviceErrorKind::UnknownResult, {unknown}}}) {
        Link link;
        Simulator sim({QStringLiteral("--reply-hex"), QString::fromLatin1(c.hex)});
        link.pair(sim.path());
        link.session.downloadNew();
        ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::DeviceError, c.error)) << c.hex;
        EXPECT_EQ(link.outcomes.back().command, 'P');
        EXPECT_EQ(link.messenger.texts(), c.texts) << c.hex;
        // Nothing follows "P": without a count of records there is neither a question nor a "D".
        EXPECT_EQ(link.sent, QByteArrayList{"P"});
    }
}

// Saying no to the download must leave the line ready for use. Only "P" has gone out, no block is
// on its way, and the reply to the next command is read as the reply to that command.
TEST(DeviceLink, CancelAtDownloadThenTheNextReplyIsRead)
{
    Link link;
    Simulator sim({QStringLiteral("--block"), writeBlock(link.dir, makeBlock(2))});
    link.pair(sim.path());
    link.answer({MsgAnswer::Cancel});
    link.session.downloadNew();
    ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::Declined));
    EXPECT_EQ(link.sent, QByteArrayList{"P"});
    // erase() asks before it sends "C", so its answer is queued before the call.
    link.answer({MsgAnswer::Ok});
    ASSERT_TRUE(link.session.erase());
    ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::Erased));
    EXPECT_EQ(link.sent, (QByteArrayList{"P", "C"}));
    EXPECT_EQ(link.messenger.texts().back(), kEraseDone);
    EXPECT_EQ(link.store->pointCount(), 0);
}

// A block that stops arriving, one that loses a byte, and one the user gives
// up: each ends with an error, stores nothing, and the next conversation on
// the same line works.
TEST(DeviceLink, BrokenBlocksEndAndTheNextDownloadWorks)
{
    struct Case {
        const char *name;
        QStringList simArgs;
        bool cancel;
    };
    // The first two cases end in the stall time-out: one stops after 200 bytes, the other comes up
    // one byte short. In the third the block of over 690 bytes comes in pieces of 23 with pauses
    // of 20 ms, which takes about 600 ms, so it is still arriving when it is cancelled.
    for (const Case &c : {Case{"stall", {QStringLiteral("--stall-after"), QStringLiteral("200")}, false},
                          Case{"lost byte", {QStringLiteral("--drop-byte"), QStringLiteral("5")}, false},
                          Case{"cancel",
                               {QStringLiteral("--chunk"), QStringLiteral("23"), QStringLiteral("--pause"),
                                QStringLiteral("20")},
                               true}}) {
        SCOPED_TRACE(c.name);
        Link link;
        // Cancels from inside the progress call, as a button in a progress window would, so the
        // session must cope with being stopped while it handles received bytes.
        struct CancelAfterSome : DownloadProgress {
            DeviceSession *p = nullptr;
            bool cancel = false;
            void downloadStarted(qint64) override {}
            void downloadProgress(qint64 received, qint64) override
            {
                if (cancel && received >= 3)
                    p->cancelDownload();
            }
            void downloadFinished() override {}
        } progress;
        progress.p = &link.session;
        progress.cancel = c.cancel;
        // The session reports through a pointer to this local object, so changing its cancel field
        // later takes effect in the next download.
        link.session.setProgress(&progress);

        Simulator sim(QStringList{QStringLiteral("--block"), writeBlock(link.dir, makeBlock(30))} +
                      c.simArgs);
        link.pair(sim.path());
        link.answer({MsgAnswer::Ok});
        link.session.downloadNew();
        // A lost byte cannot be told from silence: the session waits for a length that is never
        // reached, so it ends as a stall.
        const DeviceOutcomeKind end = c.cancel ? DeviceOutcomeKind::Cancelled : DeviceOutcomeKind::Stalled;
        ASSERT_TRUE(link.waitFor(end));
        EXPECT_EQ(link.store->pointCount(), 0);
        EXPECT_FALSE(link.session.protocol().downloadInProgress());

        // At once, while the rest of a cancelled block is still on its way.
        progress.cancel = false;
        // Drops the first outcome, so that what is recorded from here on belongs to the second
        // download alone.
        link.outcomes.clear();
        link.answer({MsgAnswer::Ok, MsgAnswer::Ok});
        link.session.downloadNew();
        ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::Marked))
            << link.messenger.texts().join('|').toStdString();
        // Covers both downloads. The second question must again name 30 records: leftover bytes of
        // the first block taken for the reply to "P" would give another number or an error.
        EXPECT_EQ(link.messenger.texts(), (QStringList{askNew(30), c.cancel ? kCancelled : kStalled,
                                                       askNew(30), kAskMark, kMarkDone}));
        EXPECT_EQ(link.store->pointCount(), 30);
        EXPECT_TRUE(link.portErrors.empty());
    }
}

TEST(DeviceLink, BytesAfterTheBlockAndSplitRepliesInProcess)
{
    Link link;
    // The extra bytes form a complete result, "erasing failed", and follow the block directly.
    // Replies are also sent in two halves 50 ms apart, well within the stall time of 1 s, so the
    // halves have to be joined.
    Simulator sim({QStringLiteral("--block"), writeBlock(link.dir, makeBlock(3)),
                   QStringLiteral("--extra-bytes"), QStringLiteral("030145"),
                   QStringLiteral("--split-replies"), QStringLiteral("--split-pause"), QStringLiteral("50")});
    link.pair(sim.path());
    // Marking is declined so that no "O" goes out; the extra bytes are then met while "D" is still
    // the last command.
    link.answer({MsgAnswer::Ok, MsgAnswer::Cancel});
    link.session.downloadNew();
    // Waits for the later of two outcomes. Stored has been recorded before it, which is why the
    // checks below look at the front of the list.
    ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::DeviceError, DeviceErrorKind::UnexpectedResult))
        << link.messenger.texts().join('|').toStdString();
    // Marking was declined: the download ended with the block stored.
    ASSERT_FALSE(link.outcomes.empty());
    EXPECT_EQ(link.outcomes.front().kind, DeviceOutcomeKind::Stored);
    EXPECT_EQ(link.outcomes.front().points, 3);
    EXPECT_EQ(link.messenger.texts(),
              (QStringList{
                  askNew(3), kAskMark, kEraseFailed,
                  QStringLiteral("Zařízení odpovědělo na příkaz „D“ něčím jiným, než je odpověď na něj.")}));
    EXPECT_EQ(link.store->pointCount(), 3);
    EXPECT_EQ(link.sent, (QByteArrayList{"P", "D"}));
}

// A reply later than the reply time-out: the user is told that the device
// does not answer, the link stays open, and the reply is handled as usual
// when it comes. Every reply comes in two halves 1.5 s apart here, so "P"
// and "O" each time out once.
TEST(DeviceLink, LateRepliesAreHandledAfterTheTimeOut)
{
    Link link;
    // Shorter than the 1.5 s between the halves, so the time-out comes while half a reply is
    // already there. The stall time on the next line has to be longer than that gap, or the first
    // half would be thrown away and the rest could not complete it.
    link.session.setReplyTimeoutMs(300);
    link.session.setStallTimeoutMs(5000); // a half reply is not noise here
    Simulator sim({QStringLiteral("--block"), writeBlock(link.dir, makeBlock(2)),
                   QStringLiteral("--split-replies"), QStringLiteral("--split-pause"),
                   QStringLiteral("1500")});
    link.pair(sim.path());
    link.answer({MsgAnswer::Ok, MsgAnswer::Ok});
    link.session.downloadNew();
    ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::TimedOut));
    EXPECT_EQ(link.outcomes.front().command, 'P');
    EXPECT_EQ(link.messenger.texts(), QStringList{kNoAnswer});
    EXPECT_EQ(link.messenger.shown().front().kind, MsgKind::Error);
    EXPECT_TRUE(link.session.isOpen());

    // Two replies need 1.5 s each on top of the block, so more than the usual 5 s is allowed.
    ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::Marked, DeviceErrorKind::None, 10000))
        << link.messenger.texts().join('|').toStdString();
    // The first "no answer" comes before the download question and the second after the marking
    // question, each followed by the normal course of things. The list of commands below shows
    // that a time-out sends nothing again.
    EXPECT_EQ(link.messenger.texts(), (QStringList{kNoAnswer, askNew(2), kAskMark, kNoAnswer, kMarkDone}));
    EXPECT_EQ(link.sent, (QByteArrayList{"P", "D", "O"}));
    EXPECT_EQ(link.store->pointCount(), 2);
    EXPECT_TRUE(link.portErrors.empty());
}

// "C" has its own, longer time-out: erasing the memory takes the device time.
TEST(DeviceLink, EraseWaitsLongerThanOtherCommands)
{
    Link link;
    // The two times lie far apart, 100 ms against 2 s, so that the wait of 500 ms below falls
    // clearly between them.
    link.session.setReplyTimeoutMs(100);
    link.session.setEraseTimeoutMs(2000);
    Simulator sim({QStringLiteral("--silent")});
    link.pair(sim.path());
    link.session.downloadNew();
    ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::TimedOut));
    EXPECT_EQ(link.outcomes.back().command, 'P');

    link.answer({MsgAnswer::Ok});
    ASSERT_TRUE(link.session.erase());
    // Expected to run out without a new outcome, so its result is not used. The check after it
    // would fail if "C" had been given up after 100 ms like "P".
    waitUntil([&] { return link.outcomes.size() > 1; }, 500);
    EXPECT_EQ(link.outcomes.size(), 1u) << "the reply to C was given up as early as another";
    EXPECT_TRUE(link.session.replyAwaited());
    // Now the longer time does run out, and silence after "C" is told in the same way as after any
    // other command.
    ASSERT_TRUE(waitUntil([&] { return link.outcomes.size() > 1; }, 5000));
    EXPECT_EQ(link.outcomes.back().kind, DeviceOutcomeKind::TimedOut);
    EXPECT_EQ(link.outcomes.back().command, 'C');
    EXPECT_EQ(link.messenger.texts(),
              (QStringList{kNoAnswer,
                           QStringLiteral("Pozor! Veškeré záznamy uložené v zařízení budou smazány. "
                                          "Pokračovat?"),
                           kNoAnswer}));
    // Two time-outs in a row do not close the port; only a failure of the port itself does that.
    EXPECT_TRUE(link.session.isOpen());
}

// The device goes away in the middle: the port failure reaches the hook,
// which closes the port; pairing with a device again then works.
TEST(DeviceLink, PortFailureThenPairingAgain)
{
    Link link;
    // Both simulators get the same file, so the second one offers the same four records, again as
    // new.
    const QString blockFile = writeBlock(link.dir, makeBlock(4));
    auto sim = std::make_unique<Simulator>(QStringList{QStringLiteral("--block"), blockFile});
    link.pair(sim->path());
    ASSERT_TRUE(link.session.isOpen());
    sim->stop();
    // No command is under way when the simulator stops, so the failure has to be noticed on an
    // idle line, without waiting for a reply to be missed.
    ASSERT_TRUE(waitUntil([&] { return !link.portErrors.empty(); }, 5000));
    EXPECT_FALSE(link.session.isOpen());

    Simulator again({QStringLiteral("--block"), blockFile});
    // The new simulator has a terminal of its own, so the path is set again before opening.
    // Session, hooks and store are the ones from before the failure, and they must still work.
    link.pair(again.path());
    link.answer({MsgAnswer::Ok, MsgAnswer::Ok});
    link.session.downloadNew();
    ASSERT_TRUE(link.waitFor(DeviceOutcomeKind::Marked)) << link.messenger.texts().join('|').toStdString();
    EXPECT_EQ(link.store->pointCount(), 4);
}

} // namespace
