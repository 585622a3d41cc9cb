// "Zpracování" → "Exportovat…": the format follows the chosen filter, the
// extension is added when missing, and nothing ticked or a failed write is an
// error box.
#include "app/export_action.h"
#include "app/main_window.h"
#include "app/qt_czech.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTranslator>
#include <gtest/gtest.h>

using testsupport::TempDir;

namespace
{

// Writes three runs: run 1 with two points, runs 2 and 3 with a single point each. The store is
// destroyed on return, so callers open the file after the writing is over.
void fill(const QString &path)
{
    using testsupport::trackPoint;
    TrackStore s(path);
    s.appendPoints({trackPoint(1, 1, QDate(2024, 5, 1), QTime(7, 0), 50.0, 14.0),
                    trackPoint(2, 1, QDate(2024, 5, 1), QTime(7, 1), 50.001, 14.0),
                    trackPoint(3, 2, QDate(2024, 5, 2), QTime(7, 0), 49.2, 16.6),
                    trackPoint(4, 3, QDate(2024, 5, 3), QTime(7, 0), 49.3, 16.7)});
}

// A dialog that answers with a fixed path and filter and remembers what it
// was offered.
struct FakeDialog {
    FakeDialog(const QString &path, const QString &filter) : answer{path, filter} {}
    ExportTarget answer;
    int calls = 0;
    QStringList offered;
    // The returned function keeps a pointer to this object, so the FakeDialog must stay in place
    // for as long as the function may be called.
    ExportFileDialog fn()
    {
        return [this](QWidget *, const QStringList &filters) {
            ++calls;
            offered = filters;
            return answer;
        };
    }
};

// Collects the contents of the name elements in document order. The pattern is greedy but does not
// cross line ends, so it relies on each element standing on a line of its own; two on one line
// would come back as one match.
QStringList names(const QByteArray &xml)
{
    QStringList out;
    auto it = QRegularExpression(QStringLiteral("<name>(.*)</name>")).globalMatch(QString::fromUtf8(xml));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

} // namespace

TEST(ExportAction, NothingTickedIsAnErrorWithoutAskingForAFile)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const Workspace workspace(dir.file("behy.cds"), Workspace::Access::Read);
    ScriptedMessenger m;
    FakeDialog dialog(dir.file("out.gpx"), QStringLiteral("GPX 1.1 (*.gpx)"));
    // The empty list stands for nothing ticked. The dialog is ready with a valid path, so the zero
    // calls below show that the check comes before any question about a file.
    exportSelectedRuns(nullptr, workspace, {}, m, dialog.fn());
    ASSERT_EQ(m.shown().size(), 1u);
    EXPECT_EQ(m.shown()[0].kind, MsgKind::Error);
    EXPECT_EQ(m.shown()[0].text, QStringLiteral("Nabyl zvolen žádný záznam!"));
    EXPECT_EQ(dialog.calls, 0);
    EXPECT_FALSE(QFileInfo::exists(dir.file("out.gpx")));
}

TEST(ExportAction, FilterDecidesTheFormatAndTheExtension)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const Workspace workspace(dir.file("behy.cds"), Workspace::Access::Read);
    const QString gpx = QStringLiteral("GPX 1.1 (*.gpx)"), tcx = QStringLiteral("TCX (*.tcx)");
    // Each case gives the typed name, the chosen filter, the file expected on disk and the start
    // of its root element. An extension that fits the filter is kept whatever its case, as in
    // D.TCX. One that does not fit is kept as part of the name and the right one is added, so
    // e.gpx under the TCX filter becomes e.gpx.tcx.
    struct Case {
        const char *typed;
        QString filter;
        const char *written;
        const char *root;
    } cases[] = {
        {"a", gpx, "a.gpx", "<gpx "},
        {"b", tcx, "b.tcx", "<TrainingCenterDatabase "},
        {"c.gpx", gpx, "c.gpx", "<gpx "},
        {"D.TCX", tcx, "D.TCX", "<TrainingCenterDatabase "},
        {"e.gpx", tcx, "e.gpx.tcx", "<TrainingCenterDatabase "},
    };
    for (const Case &c : cases) {
        ScriptedMessenger m;
        FakeDialog dialog(dir.file(c.typed), c.filter);
        // Run 3 is put before run 1 so that the order of ticking can be told apart from the order
        // of run numbers.
        exportSelectedRuns(nullptr, workspace, {3, 1}, m, dialog.fn());
        EXPECT_EQ(dialog.offered, QStringList({gpx, tcx}));
        // A successful export puts up no box; the messages are printed if one appears after all.
        EXPECT_TRUE(m.shown().empty()) << m.texts().join('\n').toStdString();
        const QByteArray data = testsupport::readFile(dir.file(c.written));
        EXPECT_TRUE(data.contains(c.root)) << c.written;
        if (c.filter == gpx) { // the runs in the order of ticking
            EXPECT_EQ(names(data),
                      QStringList({QStringLiteral("Záznam č. 3"), QStringLiteral("Záznam č. 1")}));
        }
    }
}

TEST(ExportAction, CancelWritesNothingAndSaysNothing)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const Workspace workspace(dir.file("behy.cds"), Workspace::Access::Read);
    ScriptedMessenger m;
    // A null path is how the dialog reports that it was cancelled. The filter is still filled in,
    // so the path alone has to decide.
    FakeDialog dialog(QString(), QStringLiteral("GPX 1.1 (*.gpx)"));
    exportSelectedRuns(nullptr, workspace, {1}, m, dialog.fn());
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_TRUE(m.shown().empty());
}

TEST(ExportAction, FailedWriteIsAnErrorBoxWithTheReason)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const Workspace workspace(dir.file("behy.cds"), Workspace::Access::Read);
    ScriptedMessenger m;
    // The directory chybi is never created, so the file cannot be opened for writing, and the
    // export does not create the directory itself.
    const QString target = dir.file("chybi/out.gpx");
    FakeDialog dialog(target, QStringLiteral("GPX 1.1 (*.gpx)"));
    exportSelectedRuns(nullptr, workspace, {1}, m, dialog.fn());
    ASSERT_EQ(m.shown().size(), 1u);
    EXPECT_EQ(m.shown()[0].kind, MsgKind::Error);
    // Just the fixed beginning is compared, because the reason that follows it depends on the
    // system.
    EXPECT_TRUE(m.shown()[0].text.startsWith(QStringLiteral("Soubor %1 nelze vytvořit: ").arg(target)))
        << m.shown()[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(ExportAction, MenuItemEndsTheProcessingMenu)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    ScriptedMessenger m;
    MainWindow w(windowOptions(dir, m));
    // The real action is used here and no fake dialog is passed in. That works because an empty
    // selection ends in the error box before a file is asked for.
    const QList<QAction *> items = w.processingMenu->actions();
    ASSERT_TRUE(items.contains(w.exportAction));
    EXPECT_EQ(w.exportAction->objectName(), QStringLiteral("exportAction"));
    EXPECT_EQ(w.exportAction->text().remove(QLatin1Char('&')), QStringLiteral("Exportovat…"));
    // Nothing is ticked after a start.
    w.exportAction->trigger();
    EXPECT_EQ(m.texts(), QStringList({QStringLiteral("Nabyl zvolen žádný záznam!")}));
}

TEST(ExportAction, FinishedExportSaysWhereHowManyRunsWent)
{
    // One case for each Czech plural form: 1 běh, 3 běhy, 5 běhů. The verb changes along with the
    // noun, so both are part of the expected beginning.
    struct Case {
        int runs;
        const char *starts;
    } cases[] = {{1, "Zapsán 1 běh do "}, {3, "Zapsány 3 běhy do "}, {5, "Zapsáno 5 běhů do "}};
    for (const Case &c : cases) {
        const QString text = exportDoneText(c.runs, QStringLiteral("/tmp/x/behy.gpx"));
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.starts))) << text.toStdString();
        // The message shows the path with the separators of the platform, so the expected end is
        // converted in the same way.
        EXPECT_TRUE(text.endsWith(QDir::toNativeSeparators(QStringLiteral("/tmp/x/behy.gpx"))));
    }
}

TEST(QtCzech, QtsOwnDialogsSpeakCzech)
{
    // The translators are installed on the application object that all tests in the process share,
    // so they have to be taken off again at the end. The checks below use EXPECT, which lets the
    // cleanup run even when one of them fails.
    ASSERT_TRUE(installQtCzech(*QCoreApplication::instance()));
    const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    const QString preview = QCoreApplication::translate("QPrintPreviewDialog", "Print Preview");
    EXPECT_EQ(cancel, QString::fromUtf8("Zrušit"));
    // For these two texts it is enough that they differ from the English source; their exact Czech
    // wording is left to Qt's catalogues.
    EXPECT_NE(lookIn, "Look in:");
    EXPECT_NE(preview, "Print Preview");
    // The other tests read Qt's texts in English, as before.
    for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        // The translators are children of the application, which is how the loop finds them.
        // findChildren returns a list of its own, so deleting a translator does not upset the
        // iteration.
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}
