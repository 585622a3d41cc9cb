#include "app/message_box_messenger.h"
#include "app/qt_czech.h"
#include "app/tform1.h"
#include "app/tform3.h"
#include "base/app_error.h"

#include <QApplication>
#include <QDir>

int main(int argc, char **argv)
{
    TForm3::prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvika"));
    installQtCzech(app);

    MessageBoxMessenger messenger;
    TForm1::Options options;
    options.dbPath = QDir::current().filePath(QStringLiteral("behy.cds"));
    options.iniPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("setting.ini"));
    options.messenger = &messenger;

    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(options);
    } catch (const AppError &e) {
        messenger.error(e.userText());
        return 1;
    }
    messenger.setParent(form.get());
    form->show();
    return app.exec();
}
