// "Přenos" → "Importovat ze souborů…" and files dropped on the window: the
// runs appear in the grid at once and one summary tells what happened.
#include "../formats/import_fixtures.h"
#include "app/import_action.h"
#include "app/main_window.h"
#include "store/track_store.h"
#include "test_support.h"
#include "window_fixtures.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using testsupport::TempDir;

namespace
{

// Leaves four files in the directory: the same two runs as GPX and as TCX, so whichever is
// imported second is a duplicate, and two that cannot be imported. The inner assertions only leave
// this helper, so each caller wraps the call in ASSERT_NO_FATAL_FAILURE to stop as well.
void writeFixtures(const TempDir &dir)
{
    ASSERT_NO_FATAL_FAILURE(importtest::writeWithGpsbabel(dir.path(), "beh.gpx",
                                                          QStringLiteral("gpx,gpxver=1.1,garminextensions")));
    ASSERT_NO_FATAL_FAILURE(importtest::writeWithGpsbabel(dir.path(), "beh.tcx",
                                                          QStringLiteral("gtrnctr,course=0,sport=Running")));
    // The gpx element is closed while trk is still open, so the name promises GPX but the XML does
    // not parse.
    testsupport::writeFile(dir.file("zly.gpx"), "<gpx><trk></gpx>");
    testsupport::writeFile(dir.file("blok.bin"), QByteArray(47, '\1'));
}

TEST(ImportAction, MenuItemImportsTheChosenFilesAndSumsThemUp)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(writeFixtures(dir));
    ScriptedMessenger m;
    // Declared after dir and m, so the window is destroyed before the messenger and the directory
    // it was built with.
    MainWindow w(windowOptions(dir, m));
    ASSERT_TRUE(w.transferMenu->actions().contains(w.importAction));
    EXPECT_EQ(w.importAction->text().remove(QLatin1Char('&')), QStringLiteral("Importovat ze souborů…"));
    EXPECT_TRUE(w.importAction->isEnabled()); // no device needed
    QStringList offered;
    // Stands in for the file chooser, keeping the test from blocking on it, and records the
    // filters the window asked for.
    w.importDialog = [&](QWidget *, const QStringList &filters) {
        offered = filters;
        // The order matters: beh.gpx stores runs 1 and 2, so beh.tcx is reported as their
        // duplicate. The broken file between them shows that one failure does not end the import.
        return QStringList{dir.file("beh.gpx"), dir.file("zly.gpx"), dir.file("beh.tcx"),
                           dir.file("blok.bin")};
    };
    w.importAction->trigger();
    EXPECT_EQ(offered, QStringList({QStringLiteral("Záznamy běhů (*.gpx *.tcx *.fit)"),
                                    QStringLiteral("Všechny soubory (*)")}));
    // An empty file also gives one grid row, so two rows mean exactly the two runs of beh.gpx,
    // with nothing added by the other three files.
    EXPECT_EQ(w.gridModel().rowCount(), 2);
    ASSERT_EQ(m.shown().size(), 1u);
    EXPECT_EQ(m.shown()[0].kind, MsgKind::Warning);
    const QString text = m.shown()[0].text;
    // The summary goes by outcome, not by the order chosen: stored, skipped, then failed. This
    // check ends at "chybné XML" and the next one starts at blok.bin, so whatever further detail
    // of the XML error stands between them is left open.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Uloženo: 2 běhy, 7 bodů.\n\nPřeskočeno jako již uložené:\n") +
                                dir.file("beh.tcx") +
                                QStringLiteral(": běh 1 v souboru: už je uložen jako běh 1; běh 2 v souboru: "
                                               "už je uložen jako běh 2.\n\nNepodařilo se importovat:\n") +
                                dir.file("zly.gpx") + QStringLiteral(": nelze importovat, chybné XML")))
        << text.toStdString();
    // A device block is not taken from a file in the window.
    EXPECT_TRUE(
        text.endsWith(dir.file("blok.bin") +
                      QStringLiteral(": nelze importovat, neznámý formát souboru (čtou se soubory GPX, TCX a "
                                     "FIT). Nic z něj nebylo uloženo.")))
        << text.toStdString();
    w.show();
    saveGrab(w, QStringLiteral("import-window.png"));
    // Built from the recorded text to picture the summary as a real box; show() returns at once
    // where exec() would wait for a click.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Morvika"), text, QMessageBox::Ok, &w);
    box.show();
    saveGrab(box, QStringLiteral("import-summary.png"));
}

TEST(ImportAction, DroppedFilesAreImportedAndShownAtOnce)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(writeFixtures(dir));
    ScriptedMessenger m;
    MainWindow w(windowOptions(dir, m));
    w.show();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir.file("beh.gpx"))});
    // A drop is preceded by a drag enter, and the window must accept that first. sendEvent
    // delivers the event before it returns, so its accepted flag can be read straight away.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The import may still be going on when the drop event returns. The loop ends with the first
    // message or after 50 rounds of at most 20 ms, about a second; if none came, the size check
    // below fails.
    for (int i = 0; i < 50 && m.shown().empty(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(w.gridModel().rowCount(), 2);
    ASSERT_EQ(m.shown().size(), 1u);
    // With nothing skipped or failed the kind is Information and the text is the first sentence
    // alone.
    EXPECT_EQ(m.shown()[0].kind, MsgKind::Information);
    EXPECT_EQ(m.shown()[0].text, QStringLiteral("Uloženo: 2 běhy, 7 bodů."));

    // Dropping text is not a file: nothing is taken.
    QMimeData text;
    // The text is the name of a file that exists in the directory, so the refusal must come from
    // the kind of data, not from a missing file.
    text.setText(QStringLiteral("beh.gpx"));
    QDragEnterEvent enterText(QPoint(100, 100), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enterText);
    EXPECT_FALSE(enterText.isAccepted());
}

// One track of `points` points a second apart from `start` (UTC), as GPX.
QByteArray trackGpx(const QDateTime &start, int points)
{
    // Only the latitude and the time change from point to point. With 6000 points from 7:00:00 the
    // last one is at 8:39:59 and latitude 49.2599900. The start has to be in UTC for the ISO text
    // to end in "Z".
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                     "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
    for (int i = 0; i < points; ++i)
        gpx += "<trkpt lat=\"" + QByteArray::number(49.2 + i * 1e-5, 'f', 7) +
               "\" lon=\"16.6\"><ele>250</ele><time>" + start.addSecs(i).toString(Qt::ISODate).toLatin1() +
               "</time></trkpt>\n";
    return gpx + "</trkseg></trk></gpx>\n";
}

// The import's progress dialog while it is there (the window has the
// download's too).
QProgressDialog *importProgress(const QWidget &w)
{
    // Told apart by the window title, as both dialogs are of the same class. A dialog that is
    // merely hidden is still found, so a null result means that it no longer exists.
    for (QProgressDialog *d : w.findChildren<QProgressDialog *>())
        if (d->windowTitle() == QStringLiteral("Importovat ze souborů"))
            return d;
    return nullptr;
}

TEST(ImportAction, StornoStopsTheFileUnderWayAndKeepsTheFilesStoredBeforeItWhole)
{
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(importtest::writeWithGpsbabel(dir.path(), "a.gpx",
                                                          QStringLiteral("gpx,gpxver=1.1,garminextensions")));
    // Long enough that the reading reports its progress several times.
    testsupport::writeFile(dir.file("b.gpx"),
                           trackGpx(QDateTime(QDate(2024, 6, 1), QTime(7, 0), Qt::UTC), 6000));
    // A sound file of a different day: had the import gone on after the cancel, it would appear as
    // a third run.
    testsupport::writeFile(dir.file("c.gpx"),
                           trackGpx(QDateTime(QDate(2024, 6, 2), QTime(7, 0), Qt::UTC), 3));
    ScriptedMessenger m;
    MainWindow w(windowOptions(dir, m));
    w.show();
    // No delay before the dialog appears, because the timer below ignores a dialog that is not
    // visible.
    w.importProgressAfterMs = 0;
    w.importDialog = [&](QWidget *, const QStringList &) {
        return QStringList{dir.file("a.gpx"), dir.file("b.gpx"), dir.file("c.gpx")};
    };

    // The dialog's events run while a file is read: once it shows that the
    // second file is partly read, "Storno" is pressed as a user would.
    QString pressedDuring;
    QTimer presser;
    // Fires whenever the import lets events be handled, so the dialog is looked at again and again
    // during the reading.
    presser.setInterval(0);
    QObject::connect(&presser, &QTimer::timeout, [&] {
        QProgressDialog *dialog = importProgress(w);
        // The text saved by the first press also serves as the flag against a second one. The
        // value must be past a third of the maximum: of 300, say, 100 or less would mean that the
        // second of three files has not advanced yet.
        if (!pressedDuring.isEmpty() || !dialog || !dialog->isVisible() ||
            !dialog->labelText().contains(QStringLiteral("(2 z 3)")) ||
            dialog->value() <= dialog->maximum() / 3)
            return;
        QPushButton *storno = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Storno"))
                storno = b;
        if (!storno)
            return;
        // The picture and the label are taken before the click, since cancelling may change or
        // close the dialog.
        saveGrab(*dialog, QStringLiteral("import-progress.png"));
        pressedDuring = dialog->labelText();
        storno->click();
    });
    // Started before the trigger, which returns only when the import is over.
    presser.start();
    w.importAction->trigger();
    presser.stop();

    // Also fails if the button was never pressed, so an import that ran to its end cannot pass for
    // a cancelled one.
    EXPECT_EQ(pressedDuring, QStringLiteral("Import souboru b.gpx (2 z 3)…"));
    // The first file whole, nothing of the second, the third never tried.
    EXPECT_EQ(w.gridModel().rowCount(), 2);
    {
        // Read back from the file itself, apart from the window's own state. The last id of 7
        // shows that the points read from b.gpx used up no numbers.
        TrackStore store(dir.file("behy.cds"), TrackStore::Mode::ReadOnly);
        EXPECT_EQ(store.runCount(), 2);
        EXPECT_EQ(store.numberingBase().lastId, 7);
        EXPECT_EQ(store.points(1).size() + store.points(2).size(), 7u);
    }
    ASSERT_EQ(m.shown().size(), 1u);
    EXPECT_EQ(m.shown()[0].kind, MsgKind::Information);
    EXPECT_EQ(m.shown()[0].text, QStringLiteral("Uloženo: 2 běhy, 7 bodů.\n\nImport byl zrušen; soubor ") +
                                     dir.file("b.gpx") + QStringLiteral(" a soubory po něm nebyly uloženy."));
    // The dialog must be gone, not just hidden.
    EXPECT_EQ(importProgress(w), nullptr);
}

} // namespace
