// The package as a user meets it: made with CPack, unpacked, and started by
// a user who cannot write the program's folder, as after `apt install`.
//
// The outer test makes and unpacks the package, copies this test program
// beside the packaged programs (so that its own folder is theirs) and starts
// it again as that user to run the DISABLED_InsideThePackage tests, which
// only make sense there. As root the user is nobody (setpriv); anyone else
// runs them as themselves with the program's folder made read-only.
#include "app/main_window.h"
#include "app/port_settings_dialog.h"
#include "base/app_paths.h"
#include "base/version.h"
#include "devsim_process.h"
#include "example_block.h"
#include "test_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::runProgram;
using testsupport::TempDir;
using testsupport::writeFile;

// Readable failures: gtest would print a QString as its bytes.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

const QString kId = QStringLiteral("cz.morvika.Morvika");

// Every file the package must hold, below /.
QStringList expectedFiles()
{
    QStringList files{QStringLiteral("usr/bin/morvika"),
                      QStringLiteral("usr/bin/morvika-cli"),
                      QStringLiteral("usr/share/applications/") + kId + QStringLiteral(".desktop"),
                      QStringLiteral("usr/share/metainfo/") + kId + QStringLiteral(".metainfo.xml"),
                      QStringLiteral("usr/share/icons/hicolor/scalable/apps/") + kId + QStringLiteral(".svg"),
                      QStringLiteral("usr/share/man/man1/morvika.1.gz"),
                      QStringLiteral("usr/share/man/man1/morvika-cli.1.gz"),
                      QStringLiteral("usr/share/doc/morvika/README.md")};
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        files << QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId);
    return files;
}

QStringList filesBelow(const QString &root)
{
    QStringList files;
    const QDir base(root);
    std::function<void(const QString &)> walk = [&](const QString &dir) {
        for (const QFileInfo &fi :
             QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
            if (fi.isDir() && !fi.isSymLink())
                walk(fi.filePath());
            else
                files << base.relativeFilePath(fi.filePath());
        }
    };
    walk(root);
    files.sort();
    return files;
}

// The folders the user owns inside the test's folder.
struct UserFolders {
    QString home, work, runtime;
};

// Inside the package: the folders the outer test made, from the environment.
QString packageRoot()
{
    return qEnvironmentVariable("MORVIKA_PACKAGE_ROOT");
}
QString workFolder(const QString &name)
{
    const QString dir = QDir(qEnvironmentVariable("MORVIKA_PACKAGE_WORK")).filePath(name);
    QDir().mkpath(dir);
    return dir;
}
QString userIniFile()
{
    return QDir::home().filePath(QStringLiteral(".config/morvika/setting.ini"));
}

} // namespace

TEST(InstalledPackage, RunsForAUserWhoCannotWriteTheProgramsFolder)
{
    TempDir tmp;
    // The user must reach the unpacked tree through the test's folder.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);

    const QString out = tmp.file(QStringLiteral("package"));
    const auto made = runProgram(QStringLiteral(MORVIKA_CPACK),
                                 {QStringLiteral("--config"), QStringLiteral(MORVIKA_CPACK_CONFIG),
                                  QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), out},
                                 tmp.path(), {}, 240000);
    ASSERT_EQ(made.exitCode, 0) << made.out.constData() << made.err.constData();
    const QString deb = QDir(out).filePath(QStringLiteral("morvika_%1_amd64.deb").arg(morvikaVersion()));
    ASSERT_TRUE(QFileInfo::exists(deb)) << made.out.constData();

    // The dependencies: the libraries the programs link, found by
    // dpkg-shlibdeps, Leaflet for the map page and Qt's Czech translations
    // for its own dialogs.
    const auto depends = runProgram(QStringLiteral("dpkg-deb"),
                                    {QStringLiteral("-f"), deb, QStringLiteral("Depends")}, tmp.path());
    ASSERT_EQ(depends.exitCode, 0) << depends.err.constData();
    const QString dependsLine = QString::fromUtf8(depends.out).trimmed();
    QStringList dependsOn;
    for (const QString &d : dependsLine.split(QStringLiteral(", ")))
        dependsOn << d.section(QLatin1Char(' '), 0, 0);
    for (const char *package :
         {"libjs-leaflet", "qt6-translations-l10n", "libqt6core6", "libqt6widgets6",
          "libqt6webenginewidgets6", "libqt6serialport6", "libsqlite3-0", "libc6", "libstdc++6"})
        EXPECT_TRUE(dependsOn.contains(QLatin1String(package)))
            << package << " is not in Depends: " << dependsLine.toStdString();

    // The description names what the program does today.
    const auto described = runProgram(QStringLiteral("dpkg-deb"),
                                      {QStringLiteral("-f"), deb, QStringLiteral("Description")}, tmp.path());
    ASSERT_EQ(described.exitCode, 0) << described.err.constData();
    const QString description = QString::fromUtf8(described.out).simplified();
    for (const char *feature :
         {"GPX, TCX and FIT", "GPS logging device", "training overview", "heart-rate zones", "charts",
          "on a map", "every edit can be undone", "morvika-cli"})
        EXPECT_TRUE(description.contains(QLatin1String(feature)))
            << feature << " is not in the description: " << description.toStdString();

    const QString root = tmp.file(QStringLiteral("root"));
    const auto unpacked =
        runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root}, tmp.path());
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err.constData();
    EXPECT_EQ(filesBelow(root), [] {
        QStringList f = expectedFiles();
        f.sort();
        return f;
    }());

    const QString bin = QDir(root).filePath(QStringLiteral("usr/bin"));
    const QString self = QDir(bin).filePath(QStringLiteral("packaging_tests"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), self));
    const QString devsim = QDir(bin).filePath(QStringLiteral("morvika-devsim"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MORVIKA_DEVSIM_PATH), devsim));

    UserFolders user{tmp.file(QStringLiteral("home")), tmp.file(QStringLiteral("work")),
                     tmp.file(QStringLiteral("runtime"))};
    for (const QString &dir : {user.home, user.work, user.runtime}) {
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0700), 0);
    }

    QString program = self;
    QStringList args{QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=DISABLED_InsideThePackage.*")};
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // Root may write anywhere; nobody owns nothing but its own folders.
        const passwd *pw = ::getpwnam("nobody");
        const group *gr = ::getgrnam("nogroup");
        ASSERT_TRUE(pw && gr);
        for (const QString &dir : {user.home, user.work, user.runtime})
            ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), pw->pw_uid, gr->gr_gid), 0);
        args.prepend(self);
        args.prepend(QStringLiteral("--"));
        args.prepend(QStringLiteral("--clear-groups"));
        args.prepend(QStringLiteral("--regid=%1").arg(gr->gr_gid));
        args.prepend(QStringLiteral("--reuid=%1").arg(pw->pw_uid));
        program = QStringLiteral("setpriv");
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(bin).constData(), 0555), 0);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), user.home);
    // The default, ~/.config, is what an installed program meets.
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    env.insert(QStringLiteral("MORVIKA_PACKAGE_ROOT"), root);
    env.insert(QStringLiteral("MORVIKA_PACKAGE_WORK"), user.work);
    env.insert(QStringLiteral("MORVIKA_TEST_DEVSIM"), devsim);
    QProcess inside;
    inside.setProcessEnvironment(env);
    inside.setWorkingDirectory(user.work);
    inside.setProcessChannelMode(QProcess::MergedChannels);
    inside.start(program, args);
    ASSERT_TRUE(inside.waitForStarted());
    const bool finished = inside.waitForFinished(180000);
    const QByteArray said = inside.readAll();
    if (!finished)
        inside.kill();
    EXPECT_TRUE(finished);
    EXPECT_EQ(inside.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(inside.exitCode(), 0) << said.constData();
    // All three ran, so that a filter that matches nothing cannot pass.
    EXPECT_TRUE(said.contains("[  PASSED  ] 3 tests.")) << said.constData();

    // Nothing was written beside the programs, whoever the user was.
    EXPECT_FALSE(QFileInfo::exists(QDir(bin).filePath(QStringLiteral("setting.ini"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(bin).filePath(QStringLiteral("behy.cds"))));
    if (!asRoot)
        ::chmod(QFile::encodeName(bin).constData(), 0755);
}

TEST(DISABLED_InsideThePackage, TheCommandLineToolStoresAndListsRuns)
{
    const QString cli = QDir(packageRoot()).filePath(QStringLiteral("usr/bin/morvika-cli"));
    ASSERT_FALSE(packageRoot().isEmpty());
    ASSERT_FALSE(QFileInfo(AppDir()).isWritable()) << "the test must not be able to write its own folder";

    const QString work = workFolder(QStringLiteral("cli"));
    auto version = runProgram(cli, {QStringLiteral("--version")}, work);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(version.out), QStringLiteral("morvika-cli %1\n").arg(morvikaVersion()));

    writeFile(QDir(work).filePath(QStringLiteral("runs.bin")), testsupport::kExampleBlock);
    const auto imported = runProgram(cli, {QStringLiteral("import"), QStringLiteral("runs.bin")}, work);
    EXPECT_EQ(imported.exitCode, 0) << imported.err.constData();
    EXPECT_TRUE(QFileInfo::exists(QDir(work).filePath(QStringLiteral("behy.cds"))));
    const auto listed = runProgram(cli, {QStringLiteral("runs"), QStringLiteral("--json")}, work);
    EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
    EXPECT_TRUE(listed.out.contains("\"points\": 2")) << listed.out.constData();
}

TEST(DISABLED_InsideThePackage, TheMenuEntryStartsTheWindowInTheHomeFolder)
{
    // The entry's Exec line, unquoted as a menu does: sh -c "cd && exec morvika".
    const QByteArray entry =
        readFile(QDir(packageRoot())
                     .filePath(QStringLiteral("usr/share/applications/") + kId + QStringLiteral(".desktop")));
    ASSERT_TRUE(entry.contains("\nExec=sh -c \"cd && exec morvika\"\n"));

    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"),
               QDir(packageRoot()).filePath(QStringLiteral("usr/bin")) + QStringLiteral(":/usr/bin:/bin"));
    window.setProcessEnvironment(env);
    window.setWorkingDirectory(workFolder(QStringLiteral("desktop")));
    window.setProcessChannelMode(QProcess::MergedChannels);
    window.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd && exec morvika")});
    ASSERT_TRUE(window.waitForStarted());
    const QString data = QDir::home().filePath(QStringLiteral("behy.cds"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(data); }, 30000))
        << window.readAll().constData();
    // Still up a while later: it did not stop on a missing library, a
    // missing file or the browser engine.
    EXPECT_FALSE(window.waitForFinished(3000)) << window.readAll().constData();
    window.terminate();
    if (!window.waitForFinished(10000))
        window.kill();
    EXPECT_FALSE(
        QFileInfo::exists(QDir(workFolder(QStringLiteral("desktop"))).filePath(QStringLiteral("behy.cds"))));
    // Starting writes no settings, neither beside the program nor at home.
    EXPECT_FALSE(QFileInfo::exists(userIniFile()));
}

TEST(DISABLED_InsideThePackage, TheSettingsDialogSavesToTheUsersConfigFolderAndTheNextStartReadsThem)
{
    ASSERT_EQ(settingsIniPath(), userIniFile());
    QFile::remove(userIniFile());
    testsupport::DevsimProcess sim(
        {QStringLiteral("--runs"), QStringLiteral("2"), QStringLiteral("--points"), QStringLiteral("30")});
    const QString work = workFolder(QStringLiteral("window"));
    ScriptedMessenger msg;
    MainWindow::Options options;
    options.dbPath = QDir(work).filePath(QStringLiteral("behy.cds"));
    options.messenger = &msg;
    {
        MainWindow w(options);
        EXPECT_EQ(w.statusText(0), QStringLiteral("COM: 10"));
        PortSettingsDialog &d = *w.settingsDialog();
        d.fillOnShow();
        d.portBox->setCurrentIndex(2);
        d.DeviceEdit->setText(sim.path());
        d.okButton->click();
        EXPECT_TRUE(msg.texts().isEmpty()) << msg.texts().join(QLatin1Char('\n')).toStdString();
        // The device the program opens, which the path names.
        EXPECT_EQ(w.statusText(0), sim.path());
    }
    const QByteArray saved = readFile(userIniFile());
    EXPECT_TRUE(saved.contains("COM=2")) << saved.constData();
    EXPECT_FALSE(QFileInfo::exists(AppDir() + QStringLiteral("setting.ini")));

    // The next start of the window reads them back.
    {
        MainWindow w(options);
        EXPECT_EQ(w.statusText(0), sim.path());
        w.settingsDialog()->fillOnShow();
        EXPECT_EQ(w.settingsDialog()->portBox->currentText(), QStringLiteral("COM3"));
        EXPECT_EQ(w.settingsDialog()->DeviceEdit->text(), sim.path());
    }

    // And so does the packaged command-line tool: it downloads from the
    // device the window named.
    const QString cli = QDir(packageRoot()).filePath(QStringLiteral("usr/bin/morvika-cli"));
    const QString dl = workFolder(QStringLiteral("download"));
    const auto r =
        runProgram(cli, {QStringLiteral("download"), QStringLiteral("--yes"), QStringLiteral("--mark-read")},
                   dl, {}, 60000);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const auto listed = runProgram(cli, {QStringLiteral("runs"), QStringLiteral("--json")}, dl);
    EXPECT_EQ(listed.out.count("\"run\": "), 2) << listed.out.constData();
}
