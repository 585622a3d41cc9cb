// The window's check of the file: beside the grid at start-up, waited for
// by an action that writes, and a failure that stops every write.
#include "app/main_window.h"
#include "base/app_error.h"
#include "damaged_file.h"
#include "devsim_process.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;

TEST(MainWindowCheck, DamagedFileIsShownOnceAndNeverWritten)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    const QByteArray damaged = testsupport::writeDamagedFile(path);
    ASSERT_FALSE(damaged.isEmpty());
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    w.show();
    // The grid is there before the check has said anything.
    EXPECT_EQ(w.grid()->model()->rowCount(), 30);

    ASSERT_TRUE(testsupport::waitUntil([&] { return !msg.shown().empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.store().checkState(), TrackStore::CheckState::Failed);
    const QString failure = w.store().checkFailureText();
    EXPECT_TRUE(failure.contains(QStringLiteral("je poškozený"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("behy.cds.bak"))) << failure.toStdString();
    ASSERT_EQ(msg.texts(), QStringList{failure}) << "shown once";
    EXPECT_EQ(msg.shown()[0].kind, MsgKind::Error);

    // An action that would write tells why it cannot, and does nothing.
    msg.clear();
    w.downloadAll();
    EXPECT_EQ(msg.texts(), QStringList{failure});
    EXPECT_FALSE(w.waitForCheck());
    EXPECT_THROW(w.workspace().setComment(3, QStringLiteral("x")), StoreError);
    EXPECT_EQ(readFile(path), damaged);
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));
}

// A download clicked before the check has ended waits for it; the failure
// is told once, not again when the worker's own notice arrives.
TEST(MainWindowCheck, WriteBeforeTheCheckEndedWaitsForIt)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    const QByteArray damaged = testsupport::writeDamagedFile(path);
    ASSERT_FALSE(damaged.isEmpty());
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    EXPECT_EQ(w.store().checkState(), TrackStore::CheckState::Unchecked); // the worker's result not taken yet
    w.downloadNew();
    EXPECT_EQ(w.store().checkState(), TrackStore::CheckState::Failed);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(msg.texts(), QStringList{w.store().checkFailureText()});
    EXPECT_EQ(readFile(path), damaged);
}

TEST(MainWindowCheck, SoundFilePassesSilently)
{
    TempDir dir;
    testsupport::writeLongFile(dir.file("behy.cds"));
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    EXPECT_TRUE(w.waitForCheck());
    EXPECT_EQ(w.store().checkState(), TrackStore::CheckState::Passed);
    ASSERT_TRUE(w.workspace().setComment(3, QStringLiteral("po kontrole")));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(msg.shown().empty()) << msg.texts().join('\n').toStdString();
}

// The day's first write waits for the check and the backup in a worker
// thread, while the window goes on handling its events.
TEST(MainWindowCheck, TheDaysBackupIsMadeWhileTheWindowGoesOn)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    testsupport::writeLongFile(path);
    ASSERT_FALSE(QFileInfo::exists(path + ".bak"));
    ScriptedMessenger msg;
    MainWindow w(windowOptions(dir, msg));
    ASSERT_TRUE(w.workspace().writePreparationDue());
    bool handled = false;
    QTimer::singleShot(0, &w, [&] { handled = true; });
    w.prepareForWriting();
    EXPECT_TRUE(handled) << "the window's events waited for the backup";
    EXPECT_EQ(w.store().checkState(), TrackStore::CheckState::Passed);
    EXPECT_TRUE(QFileInfo::exists(path + ".bak"));
    EXPECT_FALSE(w.workspace().writePreparationDue());
    const QByteArray backup = readFile(path + ".bak");
    ASSERT_TRUE(w.workspace().setComment(3, QStringLiteral("po záloze")));
    EXPECT_EQ(readFile(path + ".bak"), backup) << "one backup a day";
    // A damaged file: the worker's refusal reaches the window's thread.
    TempDir other;
    const QString damagedPath = other.file("behy.cds");
    const QByteArray damaged = testsupport::writeDamagedFile(damagedPath);
    MainWindow d(windowOptions(other, msg));
    EXPECT_THROW(d.prepareForWriting(), StoreError);
    EXPECT_EQ(readFile(damagedPath), damaged);
    EXPECT_FALSE(QFileInfo::exists(damagedPath + ".bak"));
}
