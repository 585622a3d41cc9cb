#pragma once
#include "app/main_window.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

// The main window on a folder of its own, in the Czech locale.
inline MainWindow::Options windowOptions(const testsupport::TempDir &dir, Messenger &m)
{
    MainWindow::Options o;
    o.dbPath = dir.file("behy.cds");
    o.iniPath = dir.file("setting.ini");
    o.locale = QLocale(QLocale::Czech, QLocale::CzechRepublic);
    o.messenger = &m;
    return o;
}

// Saves a picture of the widget for a person to look at, in a folder of the
// system's temporary folder ($MORVIKA_GRAB_DIR when set) and never in the
// working folder, which is often the source tree. Prints where it went. A
// folder that cannot be written says nothing about the program, so it fails
// no test; the tests check the picture itself where it matters.
inline void saveGrab(QWidget &widget, const QString &name)
{
    const QString dir =
        qEnvironmentVariable("MORVIKA_GRAB_DIR", QDir::temp().filePath(QStringLiteral("morvika-test-grabs")));
    const QString path = QDir(dir).filePath(name);
    if (QDir().mkpath(dir) && widget.grab().save(path))
        std::printf("window picture: %s\n", qPrintable(path));
    else
        std::printf("window picture %s not saved\n", qPrintable(path));
}

// The shown window of type D among the windows that are not modal (the
// chart, the map, the details, the overview), or nullptr.
template <typename D> D *shownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// How many windows of type D are shown.
template <typename D> int shownWindowCount()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<D *>(w); d && d->isVisible())
            ++n;
    return n;
}

// Runs `action`, which opens a dialog of type D; `inspect` gets it while it is
// open and it is then closed, unless `inspect` closed it. A modal dialog is
// waited for (nullptr when none opened within five seconds), because the
// day's first write prepares the file before a dialog that writes opens;
// dialogs opened from `inspect` are waited for the same way, one inside the
// other. A window that is not modal is shown when `action` returns: it is
// taken then (nullptr when none is shown).
template <typename D>
void withDialog(const std::function<void()> &action, const std::function<void(D *)> &inspect)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!d && ++tries < 500)
            return;
        poll.stop();
        seen = true;
        inspect(d);
        if (d && d->isVisible())
            d->reject();
    });
    poll.start();
    action();
    poll.stop();
    if (!seen) {
        seen = true;
        D *d = shownWindow<D>();
        inspect(d);
        if (d && d->isVisible())
            d->close();
    }
    ASSERT_TRUE(seen);
}
