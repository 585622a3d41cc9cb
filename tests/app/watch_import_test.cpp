// "Přenos" → "Importovat z hodinek…" on a folder laid out as mounted
// drives, a drive pulled out during the import, and "Nastavení" →
// "Sledovaná složka…" receiving a file while the window is open.
#include "app/main_window.h"
#include "app/watch_dialogs.h"
#include "base/ini_file.h"
#include "test_support.h"
#include "watch_drive.h"
#include "window_fixtures.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

using testsupport::TempDir;

namespace
{

// The window on the test's folder, with the drives mounted under
// dir/media and the hash cache there too.
void prepare(MainWindow &w, const TempDir &dir)
{
    // Drives are looked for under this folder alone. It need not exist: the watched folder test
    // calls this too and mounts no drive.
    w.watchDriveRoots = {dir.file("media")};
    // Kept in the temporary folder, so that hashes left by another test cannot change which files
    // count as known.
    w.watchImportOptions.hashCachePath = dir.file("cache/file-hashes");
    w.importProgressAfterMs = 0;
}

// The texts in the order of the list, so comparing the result checks the order too. Whether a
// folder is ticked is not reported.
QStringList listed(const WatchImportDialog &d)
{
    QStringList out;
    for (int i = 0; i < d.folderList->count(); ++i)
        out << d.folderList->item(i)->text();
    return out;
}

// Runs the watch import, ticking what the dialog found (after `inspect`).
void importFromWatch(MainWindow &w, const std::function<void(WatchImportDialog *)> &inspect = {})
{
    // The first function opens the dialog, the second works on it. A failed ASSERT in the second
    // leaves only that function; the test itself goes on.
    withDialog<WatchImportDialog>([&] { w.watchImportAction->trigger(); },
                                  [&](WatchImportDialog *d) {
                                      ASSERT_NE(d, nullptr);
                                      // Runs before the import button is pressed, so folders it
                                      // adds or unticks count for this import. An empty function
                                      // must be skipped, as calling it would throw.
                                      if (inspect)
                                          inspect(d);
                                      d->importButton->click();
                                  });
}

// Three imports in one window, each building on the last: four new files, then the same four and a
// copy, then the same five after a run was deleted.
TEST(WatchImport, FoundFoldersImportedOnceCopyAndDeletedRunBringNothingNew)
{
    TempDir dir;
    const QString drive = dir.file("media/WATCH");
    ASSERT_TRUE(importtest::writeWatchDrive(drive, 3));
    // A fourth activity outside the drive, which the search cannot find by itself. The 20 is no
    // number of points: each of these small files brings 5.
    ASSERT_TRUE(importtest::writeSettled(dir.file("jinde/beh.fit"), importtest::smallActivity(20)));
    ScriptedMessenger m;
    MainWindow w(windowOptions(dir, m));
    prepare(w, dir);
    w.show();
    ASSERT_TRUE(w.transferMenu->actions().contains(w.watchImportAction));
    EXPECT_EQ(w.watchImportAction->text(), QStringLiteral("Importovat z &hodinek…"));
    // Answers the folder choice without a real system dialog; it has to be set before addFolder
    // asks for a folder.
    w.folderDialog = [&](QWidget *, const QString &, const QString &) { return dir.file("jinde"); };

    importFromWatch(w, [&](WatchImportDialog *d) {
        EXPECT_EQ(listed(*d), QStringList({drive + QStringLiteral("/GARMIN/ACTIVITY"),
                                           drive + QStringLiteral("/GARMIN/ACTIVITY/2024")}));
        EXPECT_EQ(d->addButton->accessibleName(), QStringLiteral("Přidat složku…"));
        d->addFolder();
        EXPECT_EQ(listed(*d).size(), 3);
        saveGrab(*d, QStringLiteral("watch-import-dialog.png"));
    });
    ASSERT_EQ(m.shown().size(), 1u);
    EXPECT_EQ(m.shown()[0].kind, MsgKind::Information);
    // Three files from the drive and one from the added folder: 4 runs of 5 points make 20.
    EXPECT_EQ(m.shown()[0].text,
              QStringLiteral("Uloženo: 4 běhy, 20 bodů.\n\nJiž dříve importováno: 0 souborů."));
    EXPECT_EQ(w.gridModel().runs().size(), 4u);
    // The added folder is offered again next time.
    EXPECT_EQ(
        IniFile(dir.file("setting.ini")).readString(QStringLiteral("IMPORT"), QStringLiteral("Folder1")),
        dir.file("jinde"));
    saveGrab(w, QStringLiteral("watch-import-window.png"));

    // A copy under another name: nothing new.
    ASSERT_TRUE(QFile::copy(drive + QStringLiteral("/GARMIN/ACTIVITY/A0.FIT"),
                            drive + QStringLiteral("/GARMIN/ACTIVITY/KOPIE.FIT")));
    ASSERT_TRUE(importtest::settle(drive + QStringLiteral("/GARMIN/ACTIVITY/KOPIE.FIT")));
    // Three folders although nothing is added this time: the one from the first import was
    // remembered.
    importFromWatch(w, [&](WatchImportDialog *d) { EXPECT_EQ(listed(*d).size(), 3); });
    ASSERT_EQ(m.shown().size(), 2u);
    // The four files of the first import and the copy: 5 files, told by their content and not by
    // their names.
    EXPECT_EQ(m.shown()[1].text,
              QStringLiteral("Nebyl uložen žádný nový běh.\n\nJiž dříve importováno: 5 souborů."));

    // A run deleted by the user does not come back.
    w.workspace().deleteRuns({1});
    importFromWatch(w);
    ASSERT_EQ(m.shown().size(), 3u);
    // Still 5, though run 1 is gone: a file counts as imported even when its run no longer exists,
    // so 4 - 1 = 3 runs remain.
    EXPECT_EQ(m.shown()[2].text,
              QStringLiteral("Nebyl uložen žádný nový běh.\n\nJiž dříve importováno: 5 souborů."));
    EXPECT_EQ(w.gridModel().runs().size(), 3u);
}

TEST(WatchImport, DrivePulledOutKeepsWhatWasStoredAndSaysSo)
{
    TempDir dir;
    const QString drive = dir.file("media/WATCH");
    ASSERT_TRUE(importtest::writeWatchDrive(drive, 4));
    ScriptedMessenger m;
    MainWindow w(windowOptions(dir, m));
    prepare(w, dir);
    // The drive goes away before the second file is read.
    int files = 0;
    // Called before each file is read. At the second call A0.FIT is already stored and A1.FIT is
    // about to be opened; the equality makes the removal happen once.
    w.watchImportOptions.beforeFile = [&](const QString &) {
        if (++files == 2)
            QDir(drive).removeRecursively();
    };
    // Item 1 is the subfolder 2024. Unticking it leaves three files, so the counts below come out
    // as one stored, one failed and one not tried.
    importFromWatch(w, [&](WatchImportDialog *d) {
        // Only the top folder: its three files.
        d->folderList->item(1)->setCheckState(Qt::Unchecked);
    });
    ASSERT_EQ(m.shown().size(), 1u);
    // A partly failed import is a warning, while the complete one in the test above is plain
    // information.
    EXPECT_EQ(m.shown()[0].kind, MsgKind::Warning);
    const QString a = drive + QStringLiteral("/GARMIN/ACTIVITY");
    EXPECT_EQ(m.shown()[0].text,
              QStringLiteral("Uloženo: 1 běh, 5 bodů.\n\nNepodařilo se importovat:\n") + a +
                  QStringLiteral("/A1.FIT: nelze importovat, soubor neexistuje. Nic z něj nebylo uloženo.\n\n"
                                 "Složka ") +
                  a + QStringLiteral(" přestala být dostupná (nejspíš byl odpojen disk): soubor ") + a +
                  QStringLiteral("/A1.FIT nebyl uložen a další soubory (1) nebyly zkoušeny. Co bylo uloženo "
                                 "před ním, zůstává uloženo.\n\nJiž dříve importováno: 0 souborů."));
    EXPECT_EQ(w.gridModel().runs().size(), 1u);
}

TEST(WatchImport, WatchedFolderTakesAFileThatAppearsWhileTheWindowIsOpen)
{
    TempDir dir;
    const QString watched = dir.file("sledovana");
    // A file there before is not new.
    ASSERT_TRUE(
        importtest::writeSettled(watched + QStringLiteral("/stary.fit"), importtest::smallActivity(1)));
    ScriptedMessenger m;
    MainWindow w(windowOptions(dir, m));
    prepare(w, dir);
    w.show();
    ASSERT_TRUE(w.settingsMenu->actions().contains(w.watchedFolderAction));
    EXPECT_EQ(w.watchedFolderAction->text(), QStringLiteral("&Sledovaná složka…"));
    // Stands in for the system dialog behind the choose button pressed below.
    w.folderDialog = [&](QWidget *, const QString &, const QString &) { return watched; };
    withDialog<WatchedFolderDialog>([&] { w.watchedFolderAction->trigger(); },
                                    [&](WatchedFolderDialog *d) {
                                        ASSERT_NE(d, nullptr);
                                        EXPECT_TRUE(d->folderEdit->text().isEmpty());
                                        d->chooseButton->click();
                                        EXPECT_EQ(d->folderEdit->text(), watched);
                                        saveGrab(*d, QStringLiteral("watched-folder-dialog.png"));
                                        d->okButton->click();
                                    });
    EXPECT_EQ(w.folderWatch().folder(), watched);
    EXPECT_EQ(IniFile(dir.file("setting.ini"))
                  .readString(QStringLiteral("IMPORT"), QStringLiteral("WatchedFolder")),
              watched);
    // Must stay longer than the 200 ms for which the half-written file is watched below, or the
    // file could count as settled too early.
    w.folderWatch().setSettleMs(300);

    // A file arrives, written in two parts.
    const QByteArray fit = importtest::smallActivity(2);
    {
        QFile f(watched + QStringLiteral("/novy.FIT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fit.left(40));
        // Without this the 40 bytes could stay in QFile's buffer and the folder would show an
        // empty file.
        f.flush();
        QElapsedTimer t;
        t.start();
        // Events have to be processed while waiting: file notices and timers arrive through the
        // event loop, and a plain sleep would hold them back.
        while (t.elapsed() < 200)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Zero also shows that stary.fit, there before the folder was chosen, was not taken.
        EXPECT_EQ(w.gridModel().runs().size(), 0u) << w.statusNote().toStdString(); // not whole yet
        EXPECT_EQ(w.folderWatch().waiting(), QStringList({watched + QStringLiteral("/novy.FIT")}));
        // The rest reaches the disk at the latest when f is closed at the end of this block, so
        // the wait for the import starts after it.
        f.write(fit.mid(40));
    }
    QElapsedTimer t;
    t.start();
    // Ends as soon as the run appears; after 10 s it gives up, and the check below fails instead
    // of the test hanging.
    while (w.gridModel().runs().empty() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(w.gridModel().runs().size(), 1u);
    // The result is told in the status note alone; no message box interrupts the user.
    EXPECT_EQ(w.statusNote(), QStringLiteral("Sledovaná složka: novy.FIT: uloženo 5 bodů do běhu 1."));
    EXPECT_TRUE(m.shown().empty());
    saveGrab(w, QStringLiteral("watched-folder-window.png"));

    // The same content under another name stores nothing more.
    ASSERT_TRUE(QFile::copy(watched + QStringLiteral("/novy.FIT"), watched + QStringLiteral("/kopie.fit")));
    t.restart();
    // The list of waiting files may still be empty just after the copy, before it is noticed. So
    // the loop runs for at least 1.5 s, five times the settling time, and then on until nothing
    // waits.
    while (!w.folderWatch().waiting().isEmpty() || t.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(w.gridModel().runs().size(), 1u);
}

} // namespace
