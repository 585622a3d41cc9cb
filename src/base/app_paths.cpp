#include "base/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

QString settingsIniPathFor(const QString &appDir, const QString &userIniPath)
{
    const QString beside = QDir(appDir).filePath(QStringLiteral("setting.ini"));
    // A file beside the program wins even where only root may change it: an
    // administrator's settings for every user of the machine.
    if (QFileInfo::exists(beside))
        return beside;
    // isWritable() asks the system (access()), so a read-only mount and a
    // folder of another owner both count as not writable.
    if (QFileInfo(appDir).isWritable())
        return beside;
    return userIniPath;
}

QString userSettingsIniPath()
{
    // Honours $XDG_CONFIG_HOME, and falls back to ~/.config without it.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("morvika/setting.ini"));
}

QString settingsIniPath()
{
    return settingsIniPathFor(AppDir(), userSettingsIniPath());
}

void prepareSettingsFolder(const QString &iniPath)
{
    const QString user = userSettingsIniPath();
    if (QFileInfo(iniPath).absoluteFilePath() != QFileInfo(user).absoluteFilePath())
        return;
    // A failure shows up as the save's own error, which names the folder.
    QDir().mkpath(QFileInfo(user).absolutePath());
}

QString userFileHashCachePath()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(cache).filePath(QStringLiteral("morvika/file-hashes"));
}
