// The manual page of morvika-cli against the tool itself: every command and
// option that --help lists is in the page, the page lists no command that
// the tool lacks, and the exit statuses it names are the ones the tool gives.
#include "app/main_window.h"
#include "base/version.h"
#include "test_support.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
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

const QString kCli = QStringLiteral(MORVIKA_CLI_PATH);

struct HelpEntry {
    QString synopsis; // "export (BĚH… | --all) --format gpx|tcx [-o SOUBOR]"
    QString text;     // the whole entry, continuation lines included
};

// The commands of `morvika-cli --help`: an entry starts with two spaces and
// the command's name; its synopsis ends at the first run of two spaces.
QList<HelpEntry> helpEntries(QString *usage)
{
    TempDir dir;
    const auto r = runProgram(kCli, {QStringLiteral("--help")}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    QList<HelpEntry> entries;
    static const QRegularExpression entryStart(QStringLiteral("^  (\\S.*)$"));
    static const QRegularExpression twoSpaces(QStringLiteral("\\s{2,}"));
    for (const QString &line : QString::fromUtf8(r.out).split(QLatin1Char('\n'))) {
        const auto m = entryStart.match(line);
        if (m.hasMatch()) {
            entries.append({m.captured(1).split(twoSpaces).first().trimmed(), line});
        } else if (!entries.isEmpty() && line.startsWith(QLatin1String("   "))) {
            entries.last().text += QLatin1Char('\n') + line;
        } else {
            *usage += line + QLatin1Char('\n');
        }
    }
    return entries;
}

// The page as a reader sees it: rendered by groff to plain UTF-8 text on
// wide lines, so that no synopsis is broken.
QString renderedPage(const QString &source = QStringLiteral(MORVIKA_MAN_PAGE))
{
    TempDir dir;
    const auto r = runProgram(QStringLiteral("groff"),
                              {QStringLiteral("-k"), QStringLiteral("-man"), QStringLiteral("-Tutf8"),
                               QStringLiteral("-P-cbou"), QStringLiteral("-rLL=400n"), source},
                              dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << "groff warns: " << r.err.constData();
    return QString::fromUtf8(r.out);
}

// The lines of one section, from its heading to the next one.
QStringList section(const QString &page, const QString &heading)
{
    QStringList lines;
    bool in = false;
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        const bool isHeading = !line.isEmpty() && !line.front().isSpace();
        if (isHeading)
            in = line.trimmed() == heading;
        else if (in)
            lines << line;
    }
    return lines;
}

// The tags of a section's list: the words that stand at the indentation of
// the tags (7 spaces) rather than of the text under them.
QStringList tags(const QStringList &lines)
{
    QStringList t;
    static const QRegularExpression tag(QStringLiteral("^ {7}(\\S.*?)(\\s{2,}.*)?$"));
    for (const QString &line : lines) {
        const auto m = tag.match(line);
        if (m.hasMatch())
            t << m.captured(1);
    }
    return t;
}

QSet<QString> options(const QString &text)
{
    QSet<QString> found;
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--[a-z][a-z-]*|-o)(?![\\w-])"));
    for (auto it = option.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

} // namespace

TEST(ManualPage, ListsEveryCommandOfTheHelpWithItsSynopsisAndNoOther)
{
    QString usage;
    const QList<HelpEntry> help = helpEntries(&usage);
    ASSERT_GE(help.size(), 10) << "the help lists fewer commands than the tool has";
    const QString page = renderedPage();
    const QStringList commandTags = tags(section(page, QStringLiteral("PŘÍKAZY")));

    QStringList helpSynopses;
    for (const HelpEntry &e : help)
        helpSynopses << e.synopsis;
    // The page's command list is the help's, letter for letter; the page
    // orders them by use, the help by name.
    QStringList pageSynopses = commandTags;
    pageSynopses.sort();
    helpSynopses.sort();
    EXPECT_EQ(pageSynopses.join(QLatin1Char('\n')).toStdString(),
              helpSynopses.join(QLatin1Char('\n')).toStdString());

    for (const HelpEntry &e : help) {
        SCOPED_TRACE(e.synopsis.toStdString());
        for (const QString &option : options(e.text))
            EXPECT_TRUE(options(page).contains(option)) << option.toStdString() << " is not in the page";
    }
    for (const QString &option : options(usage)) {
        SCOPED_TRACE(option.toStdString());
        EXPECT_TRUE(tags(section(page, QStringLiteral("PŘEPÍNAČE"))).join(QLatin1Char(' ')).contains(option));
    }
}

TEST(ManualPage, NamesTheExitStatusesTheToolGives)
{
    const QString page = renderedPage();
    EXPECT_EQ(tags(section(page, QStringLiteral("NÁVRATOVÝ KÓD"))),
              (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));

    TempDir dir;
    testsupport::writeFile(dir.file(QStringLiteral("other.db")), "not a data file of Morvika's");
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{QStringLiteral("--version")}, 0},
        {{QStringLiteral("--db"), QStringLiteral("other.db"), QStringLiteral("check")}, 1},
        {{QStringLiteral("no-such-command")}, 2},
        {{QStringLiteral("points")}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(runProgram(kCli, c.args, dir.path()).exitCode, c.status);
    }
}

TEST(ManualPage, NamesTheFilesAndTheVersion)
{
    const QString page = renderedPage();
    EXPECT_EQ(tags(section(page, QStringLiteral("SOUBORY"))),
              (QStringList{QStringLiteral("behy.cds"),
                           QStringLiteral("behy.cds.bak, behy.cds.bak.1 … behy.cds.bak.6"),
                           QStringLiteral("setting.ini")}));
    EXPECT_TRUE(section(page, QStringLiteral("SOUBORY"))
                    .join(QLatin1Char(' '))
                    .contains(QStringLiteral("$XDG_CONFIG_HOME/morvika/setting.ini")));
    EXPECT_TRUE(page.contains(QStringLiteral("Morvika ") + morvikaVersion()))
        << "the page's version is not the program's";

    TempDir dir;
    const auto r = runProgram(kCli, {QStringLiteral("--version")}, dir.path());
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("morvika-cli %1\n").arg(morvikaVersion()));
}

// The first word of each tag: a short tag has its text on the same line.
QStringList firstWords(const QStringList &tags)
{
    QStringList words;
    for (const QString &t : tags)
        words << t.section(QLatin1Char(' '), 0, 0);
    return words;
}

TEST(ManualPage, TheWindowHasAPageWithItsMenusShortcutsAndFiles)
{
    const QString page = renderedPage(QStringLiteral(MORVIKA_APP_MAN_PAGE));
    EXPECT_TRUE(page.contains(QStringLiteral("Morvika ") + morvikaVersion()))
        << "the page's version is not the program's";
    EXPECT_EQ(
        firstWords(tags(section(page, QStringLiteral("NABÍDKY")))),
        (QStringList{QStringLiteral("Program"), QStringLiteral("Nastavení"), QStringLiteral("Přenos"),
                     QStringLiteral("Zpracování"), QStringLiteral("Úpravy"), QStringLiteral("Nápověda")}));

    // Every shortcut of the window's menus is in the page, and the page
    // names none that the window lacks (Space ticks in the grid).
    TempDir dir;
    ScriptedMessenger msg;
    MainWindow::Options o;
    o.dbPath = dir.file(QStringLiteral("behy.cds"));
    o.iniPath = dir.file(QStringLiteral("setting.ini"));
    o.messenger = &msg;
    MainWindow w(o);
    QStringList windowKeys;
    for (QAction *menu : w.menuBar()->actions())
        for (QAction *a : menu->menu()->actions())
            if (!a->shortcuts().isEmpty())
                windowKeys << a->shortcuts().first().toString(QKeySequence::PortableText);
    windowKeys.replaceInStrings(QStringLiteral("Return"), QStringLiteral("Enter"));
    windowKeys << QStringLiteral("Mezerník");
    QStringList pageKeys = firstWords(tags(section(page, QStringLiteral("KLÁVESOVÉ ZKRATKY"))));
    windowKeys.sort();
    pageKeys.sort();
    EXPECT_EQ(pageKeys, windowKeys);
    for (const char *file : {"behy.cds", "setting.ini"})
        EXPECT_TRUE(firstWords(tags(section(page, QStringLiteral("SOUBORY")))).contains(QLatin1String(file)))
            << file;
}
