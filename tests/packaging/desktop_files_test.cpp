// The desktop entry and the AppStream metadata: both pass their validators,
// and they agree with each other and with the program.
#include "base/version.h"
#include "test_support.h"

#include <QDomDocument>
#include <QFile>
#include <gtest/gtest.h>

using testsupport::runProgram;
using testsupport::TempDir;

// Readable failures: gtest would print a QString as its bytes.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

const QString kId = QStringLiteral("cz.morvika.Morvika");

QString packagingFile(const QString &name)
{
    return QStringLiteral(MORVIKA_PACKAGING_DIR "/") + name;
}

// The keys of the entry's [Desktop Entry] group, as written (no escapes are
// undone; the entry needs none).
QMap<QString, QString> desktopEntry()
{
    QFile f(packagingFile(kId + QStringLiteral(".desktop")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QMap<QString, QString> keys;
    bool inGroup = false;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && !line.startsWith(QLatin1Char('#')) && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

} // namespace

TEST(DesktopFiles, PassTheirValidators)
{
    TempDir dir;
    const struct {
        QString program;
        QStringList args;
    } checks[] = {
        {QStringLiteral("desktop-file-validate"), {packagingFile(kId + QStringLiteral(".desktop"))}},
        {QStringLiteral("appstreamcli"),
         {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--no-color"),
          packagingFile(kId + QStringLiteral(".metainfo.xml"))}},
    };
    for (const auto &c : checks) {
        SCOPED_TRACE(c.program.toStdString());
        const auto r = runProgram(c.program, c.args, dir.path());
        EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
        // Only hints and pedantic remarks are allowed; a warning or an error
        // is a fault of ours even where the tool would still pass it.
        const QString said = QString::fromUtf8(r.out + r.err);
        EXPECT_FALSE(said.contains(QStringLiteral("error"), Qt::CaseInsensitive)) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("warning"), Qt::CaseInsensitive)) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("W: "))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("E: "))) << said.toStdString();
    }
}

TEST(DesktopFiles, TheEntryNamesTheProgramInBothLanguagesAndStartsItAtHome)
{
    const auto e = desktopEntry();
    EXPECT_EQ(e.value(QStringLiteral("Name")), QStringLiteral("Morvika"));
    EXPECT_EQ(e.value(QStringLiteral("Name[cs]")), QStringLiteral("Morvika"));
    EXPECT_FALSE(e.value(QStringLiteral("Comment")).isEmpty());
    EXPECT_FALSE(e.value(QStringLiteral("Comment[cs]")).isEmpty());
    EXPECT_NE(e.value(QStringLiteral("Comment")), e.value(QStringLiteral("Comment[cs]")));
    EXPECT_TRUE(
        e.value(QStringLiteral("Categories")).split(QLatin1Char(';')).contains(QStringLiteral("Sports")));
    EXPECT_EQ(e.value(QStringLiteral("Icon")), kId);
    EXPECT_EQ(e.value(QStringLiteral("TryExec")), QStringLiteral("morvika"));

    // A menu runs the Exec line with its arguments unquoted; the shell then
    // changes to the home folder before the program starts, so that
    // behy.cds is the user's own and not that of the desktop's working
    // folder. InstalledPackage starts the packaged program this way.
    EXPECT_EQ(e.value(QStringLiteral("Exec")), QStringLiteral("sh -c \"cd && exec morvika\""));
}

TEST(DesktopFiles, TheMetadataDescribesThisProgramAndItsVersion)
{
    QFile f(packagingFile(kId + QStringLiteral(".metainfo.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(&f));
    const QDomElement c = doc.documentElement();
    EXPECT_EQ(c.firstChildElement(QStringLiteral("id")).text(), kId);
    EXPECT_EQ(c.firstChildElement(QStringLiteral("launchable")).text(), kId + QStringLiteral(".desktop"));
    EXPECT_FALSE(c.firstChildElement(QStringLiteral("summary")).text().isEmpty());
    EXPECT_FALSE(c.firstChildElement(QStringLiteral("description")).isNull());
    EXPECT_FALSE(c.firstChildElement(QStringLiteral("project_license")).text().isEmpty());
    EXPECT_FALSE(c.firstChildElement(QStringLiteral("content_rating")).isNull());
    EXPECT_FALSE(c.firstChildElement(QStringLiteral("screenshots"))
                     .firstChildElement()
                     .firstChildElement(QStringLiteral("image"))
                     .isNull());
    // The newest release comes first and is the version being built, so a
    // new version cannot ship without its entry.
    const QDomElement newest =
        c.firstChildElement(QStringLiteral("releases")).firstChildElement(QStringLiteral("release"));
    EXPECT_EQ(newest.attribute(QStringLiteral("version")), morvikaVersion());

    QStringList binaries;
    for (QDomElement b =
             c.firstChildElement(QStringLiteral("provides")).firstChildElement(QStringLiteral("binary"));
         !b.isNull(); b = b.nextSiblingElement(QStringLiteral("binary")))
        binaries << b.text();
    EXPECT_EQ(binaries, (QStringList{QStringLiteral("morvika"), QStringLiteral("morvika-cli")}));
}
