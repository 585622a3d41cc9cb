#include "base/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString AppDir()
{
    QString dir;
    if (QCoreApplication::instance()) {
        // On Linux this comes from /proc/self/exe: the real file, with every
        // symbolic link and relative part resolved.
        dir = QCoreApplication::applicationDirPath();
    } else {
#ifdef Q_OS_LINUX
        dir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
#else
        dir = QDir::currentPath();
#endif
    }
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString settingsIniPath()
{
    return AppDir() + QStringLiteral("setting.ini");
}
