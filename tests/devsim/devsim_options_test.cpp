// The simulator's command line and the hex byte strings it takes.
#include "devsim/devsim_options.h"

#include <gtest/gtest.h>

namespace
{
// Argument lists go through parseDevsimOptions(), and the tests compare the fields of the result
// or expect a DevsimUsageError. Line faults are gathered in a faults member, while the settings
// for generated tracks are optional and exist only when runs are asked for. The byte strings that
// some switches take are tested on their own through parseHexBytes(), which reports bad text as an
// empty optional, and hexBytes(), which writes bytes back as text.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
} // namespace

TEST(DevsimHex, ReadsCommonSpellings)
{
    // Spaces, colons, commas or nothing may separate the bytes, and letter case does not matter.
    // An odd number of digits is refused rather than padded, as in "03 1", and so are a 0x prefix
    // and other letters.
    const std::pair<const char *, std::optional<QByteArray>> cases[] = {
        {"03 01 58", hex("030158")}, {"030158", hex("030158")}, {"03:01:58", hex("030158")},
        {"ff,0a", hex("FF0A")},      {"4f", hex("4F")},         {"", std::nullopt},
        {"0", std::nullopt},         {"0x03", std::nullopt},    {"zz", std::nullopt},
        {"03 1", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(parseHexBytes(QString::fromLatin1(text)), expected) << text;
    EXPECT_EQ(hexBytes(hex("03014F")), QStringLiteral("03 01 4F"));
}

TEST(DevsimOptions, ReadsEverySwitch)
{
    // A value may follow its switch as the next argument or after an equals sign, as in
    // "--points=50". The 20 new records stay below the 4 * 50 = 200 generated ones.
    const DevsimOptions o = parseDevsimOptions({"--runs",
                                                "4",
                                                "--points=50",
                                                "--seed",
                                                "9",
                                                "--start-date",
                                                "2024-02-28",
                                                "--new",
                                                "20",
                                                "--save-block",
                                                "b.bin",
                                                "--link",
                                                "/tmp/x",
                                                "--exit-after-idle",
                                                "3",
                                                "--chunk",
                                                "64",
                                                "--pause",
                                                "5",
                                                "--chunk-replies",
                                                "--split-replies",
                                                "--split-pause",
                                                "30",
                                                "--drop-byte",
                                                "7",
                                                "--stall-after",
                                                "100",
                                                "--extra-bytes",
                                                "02 2E",
                                                "--fail-mark",
                                                "--fail-erase",
                                                "--reply-hex",
                                                "030158",
                                                "--silent",
                                                "--verbose"});
    // Must stop the test on failure, because the next lines dereference the optional.
    ASSERT_TRUE(o.tracks);
    EXPECT_EQ(o.tracks->runs, 4);
    EXPECT_EQ(o.tracks->pointsPerRun, 50);
    EXPECT_EQ(o.tracks->seed, 9u);
    EXPECT_EQ(o.tracks->startDate, QDate(2024, 2, 28));
    EXPECT_EQ(o.newCount, 20);
    EXPECT_EQ(o.saveBlockFile, QStringLiteral("b.bin"));
    EXPECT_EQ(o.linkPath, QStringLiteral("/tmp/x"));
    EXPECT_EQ(o.exitAfterIdleS, 3);
    EXPECT_EQ(o.faults.chunkSize, 64);
    EXPECT_EQ(o.faults.chunkPauseMs, 5);
    EXPECT_TRUE(o.faults.chunkReplies);
    EXPECT_TRUE(o.faults.splitReplies);
    EXPECT_EQ(o.faults.splitPauseMs, 30);
    EXPECT_EQ(o.faults.dropByte, 7);
    EXPECT_EQ(o.faults.stallAfter, 100);
    EXPECT_EQ(o.faults.extraBytes, hex("022E"));
    EXPECT_TRUE(o.faults.failMark);
    EXPECT_TRUE(o.faults.failErase);
    EXPECT_EQ(o.faults.replyToP, hex("030158"));
    EXPECT_TRUE(o.faults.silent);
    EXPECT_TRUE(o.verbose);

    const DevsimOptions plain = parseDevsimOptions({});
    EXPECT_FALSE(plain.tracks);
    EXPECT_TRUE(plain.blockFile.isEmpty());
    EXPECT_EQ(plain.faults.chunkSize, 0);
    // Off is -1 for both positions, since 0 would itself be a byte position or length. A chunk
    // size of 0, in contrast, means no chunks.
    EXPECT_EQ(plain.faults.dropByte, -1);
    EXPECT_EQ(plain.faults.stallAfter, -1);
    EXPECT_FALSE(plain.faults.silent);
    // An unset optional, so "P" gets its normal answer unless a replacement was given.
    EXPECT_FALSE(plain.faults.replyToP);
}

TEST(DevsimOptions, RefusesWrongUsage)
{
    // Runs go from 1 to 255. The product is limited too: 255 * 3000 = 765000 records exceed the
    // 726594 that fit. Some switches need a partner, such as "--pause" with "--chunk" and
    // "--split-pause" with "--split-replies", while "--runs" and "--block" exclude each other.
    // Dates must exist and not lie before 2000, as the record's year has two digits.
    const QStringList cases[] = {
        {"--bogus"},
        {"--runs"},
        {"--runs", "0"},
        {"--runs", "256"},
        {"--runs", "abc"},
        {"--runs", "255", "--points", "3000"}, // more than the memory holds
        {"--points", "10"},                    // without --runs
        {"--runs", "2", "--start-date", "2023-02-30"},
        {"--runs", "2", "--start-date", "1999-12-31"},
        {"--runs", "2", "--block", "b.bin"},
        {"--save-only"},
        {"--pause", "10"},
        {"--chunk", "0"},
        {"--chunk", "8", "--chunk-replies=yes"},
        {"--split-pause", "10"},
        {"--reply-hex", "3"},
        {"--extra-bytes", ""},
        {"--drop-byte", "-1"},
        {"--exit-after-idle", "0"},
    };
    // Another exception type would fail the test as well. The joined arguments show which row it
    // was.
    for (const QStringList &args : cases)
        EXPECT_THROW(parseDevsimOptions(args), DevsimUsageError) << args.join(' ').toStdString();
}
