/*
 * Checks how a downloaded block of device records becomes numbered points in a track store. The
 * tests build a block from the example records, some with bytes replaced, import it, and compare
 * the returned result with what the store then holds and with the warnings shown. The highest
 * point and run numbers already stored decide the new ones, so many tests first store a point with
 * chosen numbers. Impossible records are left out while they are at most half of the block; beyond
 * that, or when numbering or writing fails, nothing of the block may be stored.
 */
#include "base/app_error.h"
#include "base/messenger.h"
#include "block_import_warning.h"
#include "device/block_import.h"
#include "device_record_bytes.h"
#include "store/track_store.h"
#include "test_support.h"

#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <sys/resource.h>

using recordbytes::block;
using recordbytes::expectExamplePoint;
using recordbytes::kExample1;
using recordbytes::kExample2;
using recordbytes::patched;

namespace
{

// A stored point; only its numbers matter to the numbering of a download.
TrackPoint storedPoint(qint32 id, qint32 run)
{
    TrackPoint p = toTrackPoint(recordbytes::decode(kExample1), id, run);
    return p;
}

// The example record with a heart rate that tells the records of a block
// apart, and a run offset.
QByteArray numbered(int heartRate, int runOffset = 1)
{
    // A record has 23 bytes, so the run offset at index 22 is its last. The default offset of 1
    // puts the records in a new run, one after the highest stored.
    return patched(kExample1, {{21, heartRate}, {22, runOffset}});
}

// Returns a vector, so a point number that was given twice still counts twice when the caller
// compares it with a set.
std::vector<TrackPoint> allPoints(const TrackStore &store)
{
    std::vector<TrackPoint> out;
    for (const RunSummary &r : store.runs())
        for (const TrackPoint &p : store.points(r.run))
            out.push_back(p);
    return out;
}

// gtest builds a new fixture for each test, so files and messages don't carry over between tests.
// Within one test the messenger keeps its messages, which is why loops over cases clear it.
class BlockImport : public ::testing::Test
{
  protected:
    testsupport::TempDir dir;
    ScriptedMessenger messenger;
};

} // namespace

TEST_F(BlockImport, WorkedExampleContinuesAfterPoint730OfRun12)
{
    TrackStore store(dir.file("behy.cds"));
    store.appendPoints({storedPoint(700, 11), storedPoint(730, 12)});

    const QByteArray data = block({kExample1, kExample2});
    // One leading byte and two records of 23 bytes: 1 + 2 * 23 = 47.
    ASSERT_EQ(data.size(), 47);
    const BlockImportResult r = importDownloadedRecords(store, data, messenger);

    EXPECT_TRUE(r.stored);
    EXPECT_EQ(r.recordCount, 2);
    EXPECT_EQ(r.storedCount, 2);
    EXPECT_TRUE(r.skipped.empty());
    // Both records carry the run offset 1, so both go to run 12 + 1 = 13, which is listed once,
    // not once per record.
    EXPECT_EQ(r.changedRuns, std::vector<qint32>{13});
    EXPECT_TRUE(messenger.shown().empty());

    const std::vector<TrackPoint> pts = store.points(13);
    ASSERT_EQ(pts.size(), 2u);
    for (const TrackPoint &p : pts) {
        EXPECT_EQ(p.run, 13);
        expectExamplePoint(p);
    }
    EXPECT_EQ(pts[0].id, 731);
    // Exact equality, without a tolerance: the speed must come through decoding and storing
    // unchanged.
    EXPECT_EQ(pts[0].speed, 10.060064);
    EXPECT_EQ(pts[1].id, 732);
    EXPECT_EQ(pts[1].speed, 22.85368);

    // The run summary knows the new run at once.
    const std::optional<RunSummary> run = store.run(13);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->pointCount, 2);
    EXPECT_EQ(run->firstId, 731);
    EXPECT_EQ(store.numberingBase().lastId, 732);
}

TEST_F(BlockImport, OnlyWholeRecordsCount)
{
    const QByteArray full = block({kExample1, kExample2});
    // The count is the whole number of 23-byte records after the leading byte. With 23 bytes only
    // 22 are left, so there is none; 24 make the first record complete, and 46 leave the second
    // one a byte short.
    const struct {
        QByteArray data;
        int records;
    } cases[] = {
        {QByteArray(), 0},
        {full.left(1), 0},
        {full.left(23), 0},
        {full.left(24), 1},
        {full.left(46), 1},
        {full, 2},
        // Ten bytes after the last record, which would not decode to a
        // possible date, are ignored.
        {full + QByteArray(10, char(0xFF)), 2},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data.size());
        // Each case gets its own file, because points left by an earlier case would shift the
        // numbers expected here.
        TrackStore store(dir.file(QStringLiteral("size%1.cds").arg(n++)));
        messenger.clear();
        const BlockImportResult r = importDownloadedRecords(store, c.data, messenger);
        EXPECT_EQ(r.recordCount, c.records);
        EXPECT_EQ(r.storedCount, c.records);
        EXPECT_EQ(r.stored, c.records > 0);
        EXPECT_TRUE(r.skipped.empty());
        // Input too short for a record is no error: nothing is stored and no warning is shown.
        EXPECT_TRUE(messenger.shown().empty());
        EXPECT_EQ(store.pointCount(), c.records);
        EXPECT_EQ(store.numberingBase().lastId, c.records);
        // In an empty store run numbering starts from 0, so the offset of 1 gives run 1.
        EXPECT_EQ(r.changedRuns, c.records ? std::vector<qint32>{1} : std::vector<qint32>{});
    }
}

TEST_F(BlockImport, RunOffsetsAddToTheHighestRun)
{
    TrackStore store(dir.file("behy.cds"));
    store.appendPoints({storedPoint(730, 12)});
    // Offsets count from the highest run before the import, 12, not from the run of the previous
    // record: the third record goes to 12 + 2 = 14, not 13 + 2. The byte is unsigned, so 0xFF adds
    // 255 and gives run 267.
    const BlockImportResult r = importDownloadedRecords(
        store, block({numbered(1, 0), numbered(2, 1), numbered(3, 2), numbered(0xFF, 0xFF)}), messenger);

    ASSERT_EQ(r.storedCount, 4);
    EXPECT_EQ(r.changedRuns, (std::vector<qint32>{12, 13, 14, 267}));
    const struct {
        qint32 run, id, hr;
    } expected[] = {{12, 731, 1}, {13, 732, 2}, {14, 733, 3}, {267, 734, 255}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.run);
        const std::vector<TrackPoint> pts = store.points(e.run);
        // Offset 0 continues the stored run, so run 12 holds its old point and the new one, with
        // the new one last.
        ASSERT_EQ(pts.size(), e.run == 12 ? 2u : 1u);
        EXPECT_EQ(pts.back().id, e.id);
        EXPECT_EQ(pts.back().hr, e.hr);
    }
}

TEST_F(BlockImport, ImpossibleDatesAreSkippedAndNamed)
{
    TrackStore store(dir.file("behy.cds"));
    store.appendPoints({storedPoint(730, 12)});
    std::vector<QByteArray> records;
    // The heart rate equals the position in the block, so the points read back show which records
    // were kept.
    for (int i = 1; i <= 10; ++i)
        records.push_back(numbered(i));
    // Dates and times hold two decimal digits per byte, so 0x13 reads as 13 and not as 19. Index 2
    // is record 3, since the messages and the skipped list count from 1.
    records[2] = patched(records[2], {{16, 0x13}}); // record 3: month 13
    records[6] = patched(records[6], {{0, 0x24}});  // record 7: hour 24
    // The block is joined by hand because the records come from a loop: one leading byte, then the
    // records back to back.
    QByteArray data(1, '\0');
    for (const QByteArray &rec : records)
        data += rec;

    const BlockImportResult r = importDownloadedRecords(store, data, messenger);
    EXPECT_TRUE(r.stored);
    EXPECT_EQ(r.recordCount, 10);
    EXPECT_EQ(r.storedCount, 8);
    EXPECT_EQ(r.skipped, (std::vector<int>{3, 7}));

    // The stored records are numbered on without gaps, in block order.
    const std::vector<TrackPoint> pts = store.points(13);
    const int expectedTep[] = {1, 2, 4, 5, 6, 8, 9, 10};
    ASSERT_EQ(pts.size(), 8u);
    for (size_t i = 0; i < pts.size(); ++i) {
        // A skipped record uses up no number: record 4 gets 733, the number record 3 would have
        // had.
        EXPECT_EQ(pts[i].id, 731 + qint32(i));
        EXPECT_EQ(pts[i].hr, expectedTep[i]);
    }

    // One warning covers the whole block, however many records were skipped.
    ASSERT_EQ(messenger.shown().size(), 1u);
    EXPECT_EQ(messenger.shown()[0].kind, MsgKind::Warning);
    EXPECT_EQ(
        messenger.shown()[0].text,
        QStringLiteral("Některé záznamy ze zařízení nebyly uloženy, protože mají neplatné datum, čas nebo "
                       "polohu. Neuloženo: 2 z 10 (záznamy č. 3, 7)."));
}

TEST_F(BlockImport, EveryImpossibleDateTimeOrPositionIsSkipped)
{
    // Each row replaces bytes, given as index and value, in the middle one of three records. 30
    // February has a possible day and a possible month and fails only as a pair. Longitude digits
    // cross byte borders: 334 is 0x33 and the high digit of 0x41, and minute 60 is the low digit
    // of 0x66 with the high digit of 0x05.
    const struct {
        const char *what;
        std::vector<std::pair<int, int>> bytes;
    } cases[] = {
        {"month 0", {{16, 0x00}}},
        {"month 13", {{16, 0x13}}},
        {"day 0", {{15, 0x00}}},
        {"day 32", {{15, 0x32}}},
        {"30 February", {{15, 0x30}, {16, 0x02}}},
        {"hour 24", {{0, 0x24}}},
        {"hour 25", {{0, 0x25}}},
        {"minute 60", {{1, 0x60}}},
        {"second 60", {{2, 0x60}}},
        {"hour nibble 0xF0", {{0, 0xF0}}},
        {"latitude 91°", {{3, 0x91}}},
        {"latitude minute 60", {{4, 0x60}}},
        {"longitude 334°", {{8, 0x33}, {9, 0x41}}},
        {"longitude minute 60", {{9, 0x66}, {10, 0x05}}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TrackStore store(dir.file(QStringLiteral("case%1.cds").arg(n++)));
        messenger.clear();
        const BlockImportResult r = importDownloadedRecords(
            store, block({numbered(1), patched(numbered(2), c.bytes), numbered(3)}), messenger);
        // One bad record of three is less than half, so its neighbours are still stored.
        EXPECT_EQ(r.skipped, std::vector<int>{2});
        EXPECT_EQ(r.storedCount, 2);
        const std::vector<TrackPoint> pts = store.points(1);
        ASSERT_EQ(pts.size(), 2u);
        EXPECT_EQ(pts[0].id, 1);
        EXPECT_EQ(pts[0].hr, 1);
        // The third record takes number 2, and its heart rate of 3 shows that it wasn't the
        // damaged one that got in.
        EXPECT_EQ(pts[1].id, 2);
        EXPECT_EQ(pts[1].hr, 3);
        ASSERT_EQ(messenger.texts().size(), 1);
        // A single skipped record has its own singular wording, in the sentence and in the list.
        EXPECT_EQ(messenger.texts()[0],
                  QStringLiteral("Jeden záznam ze zařízení nebyl uložen, protože má neplatné datum, čas nebo "
                                 "polohu. Neuloženo: 1 z 3 (záznam č. 2)."));
    }
}

TEST_F(BlockImport, BlockWithOnlyImpossibleRecordsStoresNothing)
{
    TrackStore store(dir.file("behy.cds"));
    store.appendPoints({storedPoint(5, 2)});
    const QByteArray bad = patched(kExample1, {{16, 0x00}});
    const BlockImportResult r = importDownloadedRecords(store, block({bad, bad, bad}), messenger);
    EXPECT_FALSE(r.stored);
    // Tells a refused block apart from an empty one, which also stores nothing but has no records
    // to skip.
    EXPECT_TRUE(r.notRecords);
    EXPECT_EQ(r.recordCount, 3);
    EXPECT_EQ(r.storedCount, 0);
    EXPECT_EQ(r.skipped, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(r.changedRuns.empty());
    EXPECT_EQ(store.pointCount(), 1);
    // The text differs from the one for a few skipped records, since here the user must learn that
    // nothing was stored.
    EXPECT_EQ(messenger.texts(),
              QStringList{QStringLiteral(
                  "Data nebyla uložena: většina záznamů má neplatné datum, čas nebo polohu, nejde tedy o "
                  "záznamy ze zařízení. Neplatné: 3 z 3 (záznamy č. 1, 2, 3).")});
}

// A damaged record or two are stored around; when most records are
// impossible the bytes are something else, and the good-looking rest is
// stored neither.
TEST_F(BlockImport, MostlyImpossibleRecordsAreNoBlockAndNothingIsStored)
{
    const QByteArray good = numbered(1);
    const QByteArray badDate = patched(good, {{16, 0x13}});
    const QByteArray badPlace = patched(good, {{8, 0x33}, {9, 0x41}});
    // The limit is more than half: two of three and three of five refuse the block, while exactly
    // half, two of four, still stores the good records.
    const struct {
        const char *what;
        std::initializer_list<QByteArray> records;
        bool notRecords;
        int stored;
    } cases[] = {
        {"one of one", {badPlace}, true, 0},
        {"two of three", {badDate, good, badPlace}, true, 0},
        {"three of five", {good, badDate, badPlace, good, badDate}, true, 0},
        {"half: two of four", {badDate, good, badPlace, good}, false, 2},
        {"one of three", {good, badPlace, good}, false, 2},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TrackStore store(dir.file(QStringLiteral("most%1.cds").arg(n++)));
        store.appendPoints({storedPoint(5, 2)});
        // Called without a messenger, so the warning is built separately below from the returned
        // result.
        const BlockImportResult r = importDownloadedRecords(store, block(c.records));
        EXPECT_EQ(r.notRecords, c.notRecords);
        EXPECT_EQ(r.stored, c.stored > 0);
        EXPECT_EQ(r.storedCount, c.stored);
        EXPECT_EQ(store.pointCount(), 1 + c.stored);
        // The stored point is in run 2 and the good records go to run 3, so a stored block makes
        // two runs and a refused one leaves one.
        EXPECT_EQ(store.runCount(), c.stored > 0 ? 2 : 1);
        // The warning gets only the skipped list and the total and works out for itself whether
        // the block was refused. This check keeps its limit in step with the one in the import.
        const QString warning = skippedRecordsWarning(r.skipped, r.recordCount);
        EXPECT_EQ(warning.startsWith(QStringLiteral("Data nebyla uložena")), c.notRecords)
            << warning.toStdString();
    }
}

TEST(BlockImportWarning, LongListsAreCut)
{
    std::vector<int> skipped;
    for (int i = 1; i <= 25; ++i)
        skipped.push_back(i * 2);
    // The list stops after 20 numbers, here at 40, and ends with an ellipsis, while the count
    // still says 25. As 25 is less than half of 60, the text is the one for a block stored in
    // part.
    EXPECT_EQ(skippedRecordsWarning(skipped, 60),
              QStringLiteral(
                  "Některé záznamy ze zařízení nebyly uloženy, protože mají neplatné datum, čas nebo polohu. "
                  "Neuloženo: 25 z 60 (záznamy č. 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, "
                  "32, 34, 36, 38, 40, …)."));
    // The same list against a total of 40 is more than half, so the wording changes to that of a
    // refused block. The list is cut in the same way.
    EXPECT_EQ(
        skippedRecordsWarning(skipped, 40),
        QStringLiteral(
            "Data nebyla uložena: většina záznamů má neplatné datum, čas nebo polohu, nejde tedy o "
            "záznamy ze zařízení. Neplatné: 25 z 40 (záznamy č. 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, "
            "24, 26, 28, 30, 32, 34, 36, 38, 40, …)."));
    EXPECT_EQ(skippedRecordsWarning({1}, 1),
              QStringLiteral("Data nebyla uložena: většina záznamů má neplatné datum, čas nebo polohu, nejde "
                             "tedy o záznamy ze zařízení. Neplatné: 1 z 1 (záznam č. 1)."));
}

// A block whose run offsets go down (2, then 1) leaves the highest point
// number in a lower run than the last one; the next download must still
// number after the highest point, never repeat one.
TEST_F(BlockImport, NumberingContinuesAfterTheHighestIdNotTheLastRowInRunOrder)
{
    TrackStore store(dir.file("behy.cds"));
    // The first record gets number 1 in run 2 and the second number 2 in run 1, so the last point
    // in run order has the lower number.
    importDownloadedRecords(store, block({numbered(1, 2), numbered(2, 1)}), messenger);
    ASSERT_EQ(store.points(2).at(0).id, 1);
    ASSERT_EQ(store.points(1).at(0).id, 2);

    // Numbering must go on from point 2 and run 2, giving 3 in run 2 and 4 in run 3. Going on from
    // the last point of the highest run, number 1, would give 2 a second time.
    const BlockImportResult r =
        importDownloadedRecords(store, block({numbered(3, 0), numbered(4, 1)}), messenger);
    ASSERT_EQ(r.storedCount, 2);
    const std::vector<TrackPoint> run2 = store.points(2);
    ASSERT_EQ(run2.size(), 2u);
    EXPECT_EQ(run2[1].id, 3);
    EXPECT_EQ(run2[1].hr, 3);
    EXPECT_EQ(store.points(3).at(0).id, 4);

    std::set<qint32> ids;
    const std::vector<TrackPoint> all = allPoints(store);
    for (const TrackPoint &p : all)
        ids.insert(p.id);
    // Four points and four different numbers together prove that none was repeated; the set alone
    // would hide a duplicate.
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(ids, (std::set<qint32>{1, 2, 3, 4}));
}

TEST_F(BlockImport, NumberingPastTheLargestNumberStoresNothing)
{
    const qint32 max = std::numeric_limits<qint32>::max();
    // In both rows the first record still fits and only the second goes past the limit: point max
    // - 1 + 2, and run max - 10 + 11. An import that stored records before checking them all would
    // leave the first one behind.
    const struct {
        const char *what;
        TrackPoint existing;
        QByteArray data;
    } cases[] = {
        {"point numbers", storedPoint(max - 1, 1), block({numbered(1, 0), numbered(2, 0)})},
        {"run numbers", storedPoint(1, max - 10), block({numbered(1, 0), numbered(2, 11)})},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TrackStore store(dir.file(QStringLiteral("max%1.cds").arg(n++)));
        store.appendPoints({c.existing});
        messenger.clear();
        EXPECT_THROW(importDownloadedRecords(store, c.data, messenger), AppError);
        EXPECT_EQ(store.pointCount(), 1);
        // The failure is reported by the exception alone, with no message shown as well.
        EXPECT_TRUE(messenger.shown().empty());
    }
    // The last number that fits is still used.
    TrackStore store(dir.file("fits.cds"));
    store.appendPoints({storedPoint(max - 1, 1)});
    const BlockImportResult r = importDownloadedRecords(store, block({numbered(1, 0)}), messenger);
    // The single record takes max - 1 + 1, exactly the largest number, so the check must not
    // refuse one too early.
    EXPECT_EQ(store.numberingBase().lastId, max);
    EXPECT_EQ(r.storedCount, 1);
}

// A write that fails part-way through a block (here: the file may not grow
// past its size) must leave the file exactly as before, never a part of the
// block.
TEST_F(BlockImport, FailedWriteLeavesNothingOfTheBlock)
{
    const QString path = dir.file("behy.cds");
    {
        // The scope closes the store, so that the size is measured on a file nobody holds open.
        TrackStore store(path);
        importDownloadedRecords(store, block({numbered(1), numbered(2)}), messenger);
    }
    const qint64 sizeBefore = QFileInfo(path).size();
    QByteArray big(1, '\0');
    // 5000 records of 23 bytes are far more than the 8192 bytes of growth allowed below. The
    // offsets i / 1000 run from 0 to 4, so the block spreads over five runs.
    for (int i = 0; i < 5000; ++i)
        big += numbered(i % 200, i / 1000);

    struct rlimit old {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails with
    // an error that the store can turn into an exception.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    {
        TrackStore store(path);
        struct rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        small.rlim_cur = rlim_t(sizeBefore + 8192);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_THROW(importDownloadedRecords(store, big, messenger), StoreError);
        // Put back at once, because the limit holds for every file this process writes, not just
        // the store. EXPECT_THROW doesn't leave the test when it fails, so this line is reached
        // either way.
        setrlimit(RLIMIT_FSIZE, &old);
        // The store that saw the failure must still answer, and with the old contents.
        EXPECT_EQ(store.pointCount(), 2);
        EXPECT_EQ(store.numberingBase().lastId, 2);
    }
    std::signal(SIGXFSZ, oldHandler);

    // Opening the file again checks what is on disk, not what the first store may have kept in
    // memory.
    TrackStore reopened(path);
    EXPECT_EQ(reopened.pointCount(), 2);
    EXPECT_EQ(reopened.runCount(), 1);
    EXPECT_EQ(reopened.numberingBase().lastId, 2);
    // And the file takes the block once it may grow.
    const BlockImportResult r = importDownloadedRecords(reopened, big, messenger);
    EXPECT_EQ(r.storedCount, 5000);
    EXPECT_EQ(reopened.pointCount(), 5002);
}
