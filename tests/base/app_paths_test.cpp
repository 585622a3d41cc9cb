#include "base/app_paths.h"

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::writeFile;

// Where the settings are read and written: beside the program while that
// works, the user's own file where it cannot (a package's folder belongs to
// root). A folder that does not exist stands for one the user cannot write,
// since root may write every folder that exists. InstalledPackage checks the
// real case, a package's folder and an ordinary user.
TEST(AppPaths, SettingsBesideTheProgramWhileThatWorksAndTheUsersOwnOtherwise)
{
    TempDir dir;
    const QString user = dir.file(QStringLiteral("config/morvika/setting.ini"));
    const QString program = dir.file(QStringLiteral("bin"));
    const QString withFile = dir.file(QStringLiteral("admin"));
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(withFile));
    writeFile(QDir(withFile).filePath(QStringLiteral("setting.ini")), "[PORT]\nCOM=1\n");
    const QString missing = dir.file(QStringLiteral("gone"));

    const struct {
        const char *what;
        QString appDir;
        QString expected;
    } cases[] = {
        {"a folder the user may write, no file yet", program + QLatin1Char('/'),
         QDir(program).filePath(QStringLiteral("setting.ini"))},
        {"the same without the trailing slash", program,
         QDir(program).filePath(QStringLiteral("setting.ini"))},
        {"a file beside the program", withFile + QLatin1Char('/'),
         QDir(withFile).filePath(QStringLiteral("setting.ini"))},
        {"a folder the user cannot write, no file", missing + QLatin1Char('/'), user},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(settingsIniPathFor(c.appDir, user), c.expected);
    }
}

TEST(AppPaths, TheUsersFileFollowsXdgConfigHomeAndIsHomeDotConfigWithoutIt)
{
    TempDir dir;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.file(QStringLiteral("cfg"))));
    EXPECT_EQ(userSettingsIniPath(), dir.file(QStringLiteral("cfg/morvika/setting.ini")));
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(dir.path()));
    EXPECT_EQ(userSettingsIniPath(), dir.file(QStringLiteral(".config/morvika/setting.ini")));
    qputenv("HOME", oldHome);
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// The user's folder is made at the first save; any other missing folder is
// left missing, so that saving there still fails and says why.
TEST(AppPaths, OnlyTheUsersSettingsFolderIsMadeBeforeASave)
{
    TempDir dir;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.file(QStringLiteral("cfg"))));
    prepareSettingsFolder(dir.file(QStringLiteral("elsewhere/setting.ini")));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("elsewhere"))));
    prepareSettingsFolder(userSettingsIniPath());
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("cfg/morvika"))).isDir());
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}
