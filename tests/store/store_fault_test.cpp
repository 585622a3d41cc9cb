/*
 * Provokes the store's refusals and checks both the structured fault and the Czech sentence made
 * from it. The first three tests work with real files: ones that cannot be opened, one already
 * held by a writer, and one opened only for reading. Each catches the StoreError and looks at its
 * fault. The last test needs no file: it fills in faults by hand and compares the text word for
 * word, which covers failures that are hard to bring about, such as a full disk. A change of
 * wording in the store's texts therefore has to be made here too.
 */
#include "base/app_error.h"
#include "store/store_texts.h"
#include "store/track_store.h"
#include "store_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// A refusal says which failure it is and with what, and its words are the
// ones the store's texts give that fault.
TEST(StoreFault, RefusalsCarryTheirKindCauseAndDetails)
{
    using K = StoreFault::Kind;
    using C = StoreFault::Cause;
    // `make` prepares the file at `path` before it is opened and may copy from `good`, a sound
    // database written anew for each case. The missing file is the case where it does nothing. The
    // mode matters: a missing or empty file is a fault in the cases that open for reading, while a
    // writer may start from nothing, as the second-writer test does.
    const struct {
        const char *name;
        std::function<void(const QString &path, const QString &good)> make;
        TrackStore::Mode mode;
        K kind;
        C cause;
        // Only the newer format fills in these two: the version found in the file and the highest
        // one the store knows. In the other cases both stay 0, and for the unknown format 0 is
        // also the version that was set.
        qint64 number;
        qint64 limit;
    } cases[] = {
        {"missing, for a reader", [](const QString &, const QString &) {}, TrackStore::Mode::ReadOnly,
         K::Missing, C::None, 0, 0},
        {"empty, for a reader", [](const QString &p, const QString &) { writeFile(p, ""); },
         TrackStore::Mode::ReadOnly, K::Unusable, C::Empty, 0, 0},
        {"a folder", [](const QString &p, const QString &) { QDir().mkpath(p); }, TrackStore::Mode::ReadWrite,
         K::Unusable, C::NotAFile, 0, 0},
        {"text", [](const QString &p, const QString &) { writeFile(p, "ID;ID_beh;datum\n"); },
         TrackStore::Mode::ReadWrite, K::Unusable, C::NotOurDatabase, 0, 0},
        {"another program's database",
         [](const QString &p, const QString &) { sqliteExec(p, "CREATE TABLE contacts(name TEXT);"); },
         TrackStore::Mode::ReadWrite, K::Unusable, C::OtherProgram, 0, 0},
        {"a newer format",
         [](const QString &p, const QString &good) {
             // A copy of the sound database with nothing but its version changed, so the version
             // alone can be the reason for the refusal.
             writeFile(p, readFile(good));
             // Must stay above TrackStore::kFormatVersion for this case to mean a newer format.
             sqliteExec(p, "PRAGMA user_version = 99");
         },
         TrackStore::Mode::ReadOnly, K::Unusable, C::NewerFormat, 99, TrackStore::kFormatVersion},
        {"an unknown older format",
         [](const QString &p, const QString &good) {
             writeFile(p, readFile(good));
             // SQLite gives each new database version 0, so the contacts database above has it as
             // well. The two must still be told apart: that one is another program's, this one an
             // unknown format of ours.
             sqliteExec(p, "PRAGMA user_version = 0");
         },
         TrackStore::Mode::ReadOnly, K::Unusable, C::UnknownFormat, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString good = dir.file("good.cds");
        testsupport::writeLongFile(good);
        const QString path = dir.file("behy.cds");
        c.make(path, good);
        try {
            // The constructor itself must refuse. Should it succeed, ADD_FAILURE records that
            // without leaving the test, so the remaining cases still run.
            TrackStore s(path, c.mode);
            ADD_FAILURE() << "opened";
        } catch (const StoreError &e) {
            // Two kinds are checked: the general one, which says that the error comes from the
            // store, and below it the store's own, which says what went wrong with the file.
            EXPECT_EQ(e.kind(), FaultKind::Store);
            EXPECT_EQ(e.fault().kind, c.kind);
            EXPECT_EQ(e.fault().cause, c.cause);
            EXPECT_EQ(e.fault().number, c.number);
            EXPECT_EQ(e.fault().limit, c.limit);
            EXPECT_EQ(e.fault().path, QDir::toNativeSeparators(path));
            // The sentence shown to the user must be the one built from the fault, so the words
            // tested in WordsFollowTheDetails are also those that a real refusal carries.
            EXPECT_EQ(e.userText(), storetext::faultText(e.fault()));
        }
    }
}

// `first` stays alive to the end of the test and holds the file all that time. The second open
// must be refused even though both stores live in the same process.
TEST(StoreFault, SecondWriterIsToldTheFileIsInUse)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    TrackStore first(path);
    try {
        TrackStore second(path);
        FAIL() << "opened twice";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.fault().kind, StoreFault::Kind::InUse);
        EXPECT_EQ(e.userText(),
                  QStringLiteral("Soubor s daty %1 právě používá jiný spuštěný program Morvika. "
                                 "Ukončete ho a zkuste to znovu.")
                      .arg(path));
    }
}

// The file has to exist first, since a reader does not create one. Opening it succeeds; the
// refusal comes only with the attempt to write, and its cause tells it apart from a file that
// cannot be opened at all.
TEST(StoreFault, WriteToAFileOpenedForReadingIsRefusedAsSuch)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    TrackStore reader(path, TrackStore::Mode::ReadOnly);
    try {
        reader.setComment(1, QStringLiteral("x"));
        FAIL() << "written";
    } catch (const StoreError &e) {
        EXPECT_EQ(e.fault().cause, StoreFault::Cause::OpenedReadOnly);
        EXPECT_EQ(
            e.userText(),
            QStringLiteral("Soubor s daty %1 nelze použít: soubor je otevřen jen pro čtení.").arg(path));
    }
}

// The sentences whose parts depend on the details, word for word.
TEST(StoreFault, WordsFollowTheDetails)
{
    using K = StoreFault::Kind;
    using C = StoreFault::Cause;
    // `limit` keeps its default. What `number` means depends on the fault: an SQLite result code,
    // a run, a count of hard links or of backups. `flag` is as varied: with a lock that could not
    // be created it adds the hint about the right to write, and with a damaged file it says that
    // there is a backup to return to.
    auto fault = [](K kind, C cause, QString other, QString system, qint64 number, bool flag) {
        StoreFault f;
        f.kind = kind;
        f.cause = cause;
        f.path = QStringLiteral("/d/behy.cds");
        f.other = other;
        f.system = system;
        f.number = number;
        f.flag = flag;
        return f;
    };
    // Shared by the Unusable faults only; a damaged file and a missing run have whole sentences of
    // their own.
    const QString prefix = QStringLiteral("Soubor s daty /d/behy.cds nelze použít: ");
    // Neighbouring rows differ in one detail to show what it changes. An empty system text drops
    // the colon and what follows it. SQLITE_FULL is put into Czech, while SQLITE_MISMATCH has no
    // wording of its own and passes SQLite's text on. For a damaged file, one backup, two backups
    // and none each give a different ending.
    const struct {
        StoreFault fault;
        QString text;
    } cases[] = {
        {fault(K::Unusable, C::LockNotCreated, "behy.cds.lock", "Permission denied", 0, true),
         prefix + "ve složce nelze vytvořit zámek behy.cds.lock: Permission denied (chybí právo zápisu?)."},
        {fault(K::Unusable, C::LockNotCreated, "behy.cds.lock", "", 0, false),
         prefix + "ve složce nelze vytvořit zámek behy.cds.lock."},
        {fault(K::Unusable, C::LockFailed, "", "No locks available", 0, false),
         prefix + "soubor nelze zamknout: No locks available."},
        {fault(K::Unusable, C::Sqlite, "", "database or disk is full", SQLITE_FULL, false),
         prefix + "na disku není dost místa."},
        {fault(K::Unusable, C::Sqlite, "", "some rare failure", SQLITE_MISMATCH, false),
         prefix + "some rare failure."},
        {fault(K::Unusable, C::BackupIsLink, "/d/behy.cds.bak", "", 0, false),
         prefix + "zálohu /d/behy.cds.bak nelze vytvořit: pod jejím názvem je symbolický odkaz."},
        {fault(K::Unusable, C::BackupFailed, "/d/behy.cds.bak", "No space left on device", 0, false),
         prefix + "zálohu /d/behy.cds.bak nelze vytvořit: No space left on device."},
        {fault(K::Unusable, C::MigrationCopy, "/d/behy.cds.v1.bak", "Permission denied", 0, false),
         prefix + "před převodem na nový formát nelze uložit kopii /d/behy.cds.v1.bak: Permission denied."},
        {fault(K::Unusable, C::DamagedSummary, "", "", 12, false), prefix + "souhrn běhu 12 je poškozený."},
        {fault(K::Damaged, C::None, "/d/behy.cds.bak", "row 3 missing from index", 1, true),
         "Soubor s daty /d/behy.cds je poškozený (row 3 missing from index). Program do něj nic nezapíše. "
         "Poslední záloha je v souboru /d/behy.cds.bak: ukončete program a zkopírujte zálohu na místo "
         "poškozeného souboru (postup popisuje README, oddíl \u201eData safety\u201c)."},
        {fault(K::Damaged, C::None, "/d/behy.cds.bak, /d/behy.cds.bak.1", "row 3 missing from index", 2,
               true),
         "Soubor s daty /d/behy.cds je poškozený (row 3 missing from index). Program do něj nic nezapíše. "
         "Zálohy jsou v souborech /d/behy.cds.bak, /d/behy.cds.bak.1 (nejnovější první): ukončete program "
         "a zkopírujte na místo poškozeného souboru nejnovější zálohu, kterou příkaz check shledá "
         "v pořádku (postup popisuje README, oddíl \u201eData safety\u201c)."},
        {fault(K::Unusable, C::HardLinked, "", "", 2, false),
         prefix + "soubor má víc názvů (pevných odkazů je 2) a zápis pod jedním z nich by pod ostatními "
                  "mohl zanechat poškozený soubor. Číst ho lze; pro zápis si ho zkopírujte (cp) a pracujte "
                  "s kopií, která má jen jeden název."},
        {fault(K::Unusable, C::JournalLeft, "/d/behy.cds-journal", "", 0, false),
         prefix + "zápis do něj byl přerušen (pád programu nebo výpadek proudu) a jeho nedokončenou část "
                  "v deníku /d/behy.cds-journal musí nejdřív vrátit program, který do souboru smí "
                  "zapisovat. Spusťte jednou příkaz, který do souboru zapisuje (například morvika-cli "
                  "comment), nebo otevřete soubor v okně programu Morvika; ve složce, do které nelze "
                  "zapisovat, to musí udělat uživatel, který do ní zapisovat smí."},
        {fault(K::Damaged, C::None, "/d/behy.cds.bak", "row 3 missing from index", 0, false),
         "Soubor s daty /d/behy.cds je poškozený (row 3 missing from index). Program do něj nic nezapíše. "
         "Záloha /d/behy.cds.bak neexistuje."},
        {fault(K::NoSuchRun, C::None, "", "", 7, false), "Běh číslo 7 v souboru /d/behy.cds není."},
    };
    for (const auto &c : cases) {
        // The rows have no names, so the expected sentence serves as the label of a failure.
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(storetext::faultText(c.fault), c.text);
    }
}
