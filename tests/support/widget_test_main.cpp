// The main of the window tests: a QApplication, on the offscreen platform
// unless the caller chose another.
#include "app/map_window.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The browser engine inside Qt WebEngine frees some of its own objects through
// a base type of another size, which AddressSanitizer reports as a
// new-delete type mismatch in libQt6WebEngineCore, not in our code. Only this
// program loads the engine, so only here is that one check turned off; every
// other check stays on.
extern "C" const char *__asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform has no GPU to offer the map window's browser.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    MapWindow::prepareWebEngine();
    QApplication app(argc, argv);
    // The records of passed checks go to a folder of this run, never to the
    // user's own, and are inherited by the programs the tests start.
    QTemporaryDir state;
    qputenv("MORVIKA_STATE_DIR", QFile::encodeName(state.path()));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
