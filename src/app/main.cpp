#include "app/main_window.h"
#include "app/map_window.h"
#include "app/message_box_messenger.h"
#include "app/qt_czech.h"
#include "base/app_error.h"
#include "base/version.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char **argv)
{
    MapWindow::prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvika"));
    installQtCzech(app);
    QApplication::setApplicationVersion(morvikaVersion());
    // The desktop entry's name: on Wayland the window is matched to its
    // menu entry and icon through it.
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.morvika.Morvika"));
    // The installed icon theme's picture, at whatever size the desktop asks;
    // a build that is not installed has none, and the window then keeps the
    // platform's default.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("cz.morvika.Morvika")));

    MessageBoxMessenger messenger;
    MainWindow::Options options;
    options.dbPath = QDir::current().filePath(QStringLiteral("behy.cds"));
    // iniPath stays empty: the window looks the settings file up at every
    // use, beside the program or in the user's config folder.
    options.messenger = &messenger;

    std::unique_ptr<MainWindow> form;
    try {
        form = std::make_unique<MainWindow>(options);
    } catch (const AppError &e) {
        messenger.error(e.userText());
        return 1;
    }
    messenger.setParent(form.get());
    form->show();
    return app.exec();
}
