// The files not imported before, found in folders by their content: a
// watch's drive imported twice, a copy under another name, a deleted run
// that must not come back, files still being written, folders without
// access, and the hash cache that spares reading known files again.
#include "formats/file_import.h"
#include "formats/new_files.h"
#include "store/track_store.h"
#include "test_support.h"
#include "watch_drive.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempDir;

namespace
{

struct Imported {
    QStringList stored;  // files that stored runs
    QStringList refused; // files that failed
    qint64 known = 0;    // files left alone as imported before
    std::vector<qint32> runs;
    formats::NewFilesScan scan;
};

// What morvika-cli import --new and the watch import do: the scan, then
// every new file with the known ones skipped (a copy stored a moment ago is
// known by then).
Imported importNew(TrackStore &store, const QStringList &folders,
                   const formats::NewFilesOptions &options = {})
{
    Imported out;
    out.scan = formats::findNewFiles(folders, store.knownFiles(), options);
    out.known = out.scan.known;
    formats::ImportOptions io;
    io.deviceBlocks = false;
    io.skipKnownFiles = true;
    io.zone = QTimeZone::utc();
    for (const QString &path : out.scan.newFiles) {
        const formats::FileImportResult r = formats::importFile(store, QFile::encodeName(path), path, io);
        if (r.alreadyKnown)
            ++out.known;
        else if (r.failed)
            out.refused << path;
        else
            out.stored << path;
        out.runs.insert(out.runs.end(), r.storedRuns.begin(), r.storedRuns.end());
    }
    return out;
}

TEST(NewFiles, WatchDriveTwiceCopyAndDeletedRunBringNothingNew)
{
    TempDir dir;
    const QString drive = dir.file(QStringLiteral("WATCH"));
    ASSERT_TRUE(importtest::writeWatchDrive(drive, 3));
    TrackStore store(dir.file(QStringLiteral("behy.cds")));

    const Imported first = importNew(store, {drive});
    EXPECT_EQ(first.stored, QStringList({drive + QStringLiteral("/GARMIN/ACTIVITY/A0.FIT"),
                                         drive + QStringLiteral("/GARMIN/ACTIVITY/A1.FIT"),
                                         drive + QStringLiteral("/GARMIN/ACTIVITY/2024/B2.FIT")}));
    EXPECT_EQ(first.known, 0);
    EXPECT_EQ(first.runs, std::vector<qint32>({1, 2, 3}));
    EXPECT_EQ(store.knownFiles().size(), 3u);

    // A copy under another name, in another folder, is the same content.
    ASSERT_TRUE(QFile::copy(drive + QStringLiteral("/GARMIN/ACTIVITY/A1.FIT"),
                            drive + QStringLiteral("/GARMIN/ACTIVITY/2024/KOPIE.fit")));
    ASSERT_TRUE(importtest::settle(drive + QStringLiteral("/GARMIN/ACTIVITY/2024/KOPIE.fit")));
    const Imported second = importNew(store, {drive});
    EXPECT_TRUE(second.stored.isEmpty()) << second.stored.join(' ').toStdString();
    EXPECT_TRUE(second.refused.isEmpty());
    EXPECT_EQ(second.known, 4);
    EXPECT_TRUE(second.scan.newFiles.isEmpty());

    // The user deletes a run: its file is still known, the run stays gone.
    store.deleteRuns({2});
    ASSERT_FALSE(store.run(2).has_value());
    const Imported third = importNew(store, {drive});
    EXPECT_TRUE(third.stored.isEmpty());
    EXPECT_EQ(third.known, 4);
    EXPECT_FALSE(store.run(2).has_value());
}

TEST(NewFiles, ImportOfAFileRemembersItOnlyWhenItsRunsAreStoredOrMatched)
{
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const QByteArray good = importtest::smallActivity(7);
    // The same points with one more message the decoder passes over.
    importtest::FitBuilder other;
    importtest::activityStart(other);
    other.define(2, 999, {{0, 1, importtest::kUint8}});
    other.data(2, {42});
    {
        const qint64 t0 = importtest::fitTime(2024, 1, 8, 6, 7, 0);
        for (int i = 0; i < 5; ++i)
            importtest::record(other, t0 + i, 49.2 + i * 1e-4 + 7 * 1e-3, 16.6, 250, 120 + i, 3.0);
    }
    const QByteArray sameRunOtherBytes = other.file();
    struct Case {
        const char *name;
        QByteArray bytes;
        bool remembered;
    } cases[] = {
        {"dobry.fit", good, true},
        // The same run from another file: matched as a duplicate, remembered.
        {"stejny-beh.fit", sameRunOtherBytes, true},
        // Cut short: refused, and so never taken for imported.
        {"useknuty.fit", good.left(good.size() - 9), false},
        {"prazdny.gpx", "<gpx version=\"1.1\"></gpx>", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QString::fromUtf8(c.name));
        ASSERT_TRUE(importtest::writeSettled(path, c.bytes));
        formats::ImportOptions io;
        const formats::FileImportResult r = formats::importFile(store, QFile::encodeName(path), path, io);
        EXPECT_EQ(r.hash, formats::contentHash(c.bytes));
        EXPECT_EQ(store.knowsFile(formats::contentHash(c.bytes)), c.remembered);
    }
    // A plain import of a known file still reads it, and says it is stored.
    const formats::FileImportResult again =
        formats::importFile(store, QFile::encodeName(dir.file("dobry.fit")), QStringLiteral("dobry.fit"));
    EXPECT_FALSE(again.alreadyKnown);
    EXPECT_EQ(again.line(), QStringLiteral("dobry.fit: už je uložen jako běh 1."));
    // The import of new files leaves it alone without decoding it.
    formats::ImportOptions skip;
    skip.skipKnownFiles = true;
    const formats::FileImportResult skipped = formats::importFile(
        store, QFile::encodeName(dir.file("dobry.fit")), QStringLiteral("dobry.fit"), skip);
    EXPECT_TRUE(skipped.alreadyKnown);
    EXPECT_TRUE(skipped.activities.empty());
    EXPECT_EQ(skipped.line(), QStringLiteral("dobry.fit: už byl dříve importován."));
}

TEST(NewFiles, FileChangedJustNowWaitsForTheNextTime)
{
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    ASSERT_TRUE(importtest::writeSettled(dir.file("stary.FIT"), importtest::smallActivity(1)));
    testsupport::writeFile(dir.file("novy.FIT"), importtest::smallActivity(2)); // written now
    const Imported r = importNew(store, {dir.path()});
    EXPECT_EQ(r.stored, QStringList({dir.file("stary.FIT")}));
    EXPECT_EQ(r.scan.growing, QStringList({dir.file("novy.FIT")}));
    EXPECT_EQ(formats::growingFileText(r.scan.growing.first()),
              dir.file("novy.FIT") + QStringLiteral(": soubor se ještě zapisuje, bude importován příště."));

    // Two seconds later it is whole and taken.
    formats::NewFilesOptions later;
    later.nowMs = [] { return QDateTime::currentMSecsSinceEpoch() + 2500; };
    const Imported next = importNew(store, {dir.path()}, later);
    EXPECT_EQ(next.stored, QStringList({dir.file("novy.FIT")}));
    EXPECT_TRUE(next.scan.growing.isEmpty());
    EXPECT_EQ(next.known, 1);
}

TEST(NewFiles, FolderWithoutAccessIsNamedAndSkipped)
{
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    ASSERT_TRUE(importtest::writeSettled(dir.file("a/jedna.fit"), importtest::smallActivity(1)));
    const Imported missing = importNew(store, {dir.file("chybi"), dir.file("a/jedna.fit"), dir.path()});
    EXPECT_EQ(missing.stored, QStringList({dir.file("a/jedna.fit")}));
    ASSERT_EQ(missing.scan.inaccessible.size(), 2);
    EXPECT_TRUE(missing.scan.inaccessible[0].startsWith(dir.file("chybi") + QStringLiteral(" (")));
    EXPECT_TRUE(missing.scan.inaccessible[1].startsWith(dir.file("a/jedna.fit") + QStringLiteral(" (")));
    EXPECT_EQ(formats::inaccessibleFolderText(QStringLiteral("X (důvod)")),
              QStringLiteral("Složku X (důvod) nelze číst, byla přeskočena."));
}

TEST(NewFiles, FolderLockedAgainstTheUserIsNamedAndSkipped)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    ASSERT_TRUE(importtest::writeSettled(dir.file("a/jedna.fit"), importtest::smallActivity(1)));
    ASSERT_TRUE(importtest::writeSettled(dir.file("zamceno/dva.fit"), importtest::smallActivity(2)));
    ASSERT_TRUE(QFile::setPermissions(dir.file("zamceno"), QFileDevice::Permissions()));
    const Imported r = importNew(store, {dir.path(), dir.file("chybi")});
    QFile::setPermissions(dir.file("zamceno"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(r.stored, QStringList({dir.file("a/jedna.fit")}));
    ASSERT_EQ(r.scan.inaccessible.size(), 2);
    EXPECT_TRUE(r.scan.inaccessible[0].startsWith(dir.file("zamceno") + QStringLiteral(" (")))
        << r.scan.inaccessible[0].toStdString();
    EXPECT_TRUE(r.scan.inaccessible[1].startsWith(dir.file("chybi") + QStringLiteral(" (")));
}

TEST(NewFiles, HashCacheSparesReadingKnownFilesButACopyIsFoundByContent)
{
    TempDir dir;
    TrackStore store(dir.file(QStringLiteral("behy.cds")));
    const QString drive = dir.file(QStringLiteral("d"));
    ASSERT_TRUE(importtest::writeWatchDrive(drive, 2));
    formats::NewFilesOptions options;
    options.cachePath = dir.file(QStringLiteral("cache/file-hashes"));
    EXPECT_EQ(importNew(store, {drive}, options).stored.size(), 2);
    ASSERT_TRUE(QFile::exists(options.cachePath));

    // The cache answers for a file it has seen at the same size and time,
    // without reading it: shown by an entry that vouches for new content
    // with a known hash.
    const QString a0 = drive + QStringLiteral("/GARMIN/ACTIVITY/A0.FIT");
    const QString vouched = drive + QStringLiteral("/GARMIN/ACTIVITY/NOVY.FIT");
    ASSERT_TRUE(importtest::writeSettled(vouched, importtest::smallActivity(30)));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(vouched).constData(), &st), 0);
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    {
        formats::FileHashCache cache(options.cachePath);
        cache.put(QFile::encodeName(vouched), qint64(st.st_size), mtimeNs,
                  formats::contentHash(importtest::smallActivity(0)));
        cache.save();
        EXPECT_EQ(cache.find(QFile::encodeName(vouched), qint64(st.st_size), mtimeNs + 1), QByteArray());
    }
    const formats::NewFilesScan trusted = formats::findNewFiles({drive}, store.knownFiles(), options);
    EXPECT_TRUE(trusted.newFiles.isEmpty()) << trusted.newFiles.join(' ').toStdString();
    EXPECT_EQ(trusted.known, 3);
    ASSERT_TRUE(QFile::remove(vouched));

    // A copy and a renamed file are read and found known by their content.
    ASSERT_TRUE(QFile::copy(a0, drive + QStringLiteral("/kopie.fit")));
    ASSERT_TRUE(importtest::settle(drive + QStringLiteral("/kopie.fit")));
    ASSERT_TRUE(QFile::rename(drive + QStringLiteral("/GARMIN/ACTIVITY/2024/B1.FIT"),
                              drive + QStringLiteral("/prejmenovany.FIT")));
    const Imported again = importNew(store, {drive}, options);
    EXPECT_TRUE(again.stored.isEmpty());
    EXPECT_EQ(again.known, 3);

    // A changed file (another size) is read again, not taken from the cache.
    ASSERT_TRUE(importtest::writeSettled(a0, importtest::smallActivity(9)));
    const Imported changed = importNew(store, {drive}, options);
    EXPECT_EQ(changed.stored, QStringList({a0}));

    // A cache file that is not ours is ignored, not trusted.
    testsupport::writeFile(options.cachePath, "nonsense\n" + QByteArray(64, 'a') + " 1 1 eA==\n");
    EXPECT_EQ(formats::FileHashCache(options.cachePath).find("x", 1, 1), QByteArray());
}

TEST(NewFiles, FoldersWithFitFilesDownToThreeLevels)
{
    TempDir dir;
    const QString drive = dir.file(QStringLiteral("WATCH"));
    ASSERT_TRUE(importtest::writeWatchDrive(drive, 2));
    ASSERT_TRUE(importtest::writeSettled(drive + QStringLiteral("/a/b/c/d/HLUBOKO.FIT"), "x"));
    ASSERT_TRUE(importtest::writeSettled(drive + QStringLiteral("/a/b/c/MELCE.fit"), "x"));
    ASSERT_TRUE(importtest::writeSettled(drive + QStringLiteral("/JINE/beh.gpx"), "x"));
    EXPECT_EQ(
        formats::foldersWithFitFiles({drive}, 3),
        QStringList({drive + QStringLiteral("/GARMIN/ACTIVITY"),
                     drive + QStringLiteral("/GARMIN/ACTIVITY/2024"), drive + QStringLiteral("/a/b/c")}));
}

TEST(NewFiles, TrackSuffixesAndKnownCountInCzech)
{
    for (const char *name : {"A.FIT", "b.fit", "c.Gpx", "d.TCX"})
        EXPECT_TRUE(formats::hasTrackSuffix(QString::fromLatin1(name))) << name;
    for (const char *name : {"SETTINGS.TXT", "fit", "a.fit.bak", "x.csv"})
        EXPECT_FALSE(formats::hasTrackSuffix(QString::fromLatin1(name))) << name;
    EXPECT_EQ(formats::knownFilesText(0), QStringLiteral("Již dříve importováno: 0 souborů"));
    EXPECT_EQ(formats::knownFilesText(1), QStringLiteral("Již dříve importováno: 1 soubor"));
    EXPECT_EQ(formats::knownFilesText(3), QStringLiteral("Již dříve importováno: 3 soubory"));
    EXPECT_EQ(formats::knownFilesText(22), QStringLiteral("Již dříve importováno: 22 souborů"));
}

} // namespace
