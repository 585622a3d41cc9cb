// morvika-cli comment: the same cut and the same stored form as the window's
// dialog, from a script.
#include "runs/run_comment.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using testsupport::runProgram;
using testsupport::TempDir;

namespace
{

// Run 1 gets two points and run 2 one, both without a comment. The store is closed on return,
// before the program opens the same file.
void fill(const QString &path)
{
    TrackStore s(path);
    s.appendPoints({testsupport::trackPoint(1, 1, QDate(2024, 5, 1), QTime(7, 0), 50.0, 14.0),
                    testsupport::trackPoint(2, 1, QDate(2024, 5, 1), QTime(7, 1), 50.01, 14.0),
                    testsupport::trackPoint(3, 2, QDate(2024, 5, 2), QTime(7, 0), 50.0, 14.0)});
}

// No argument names the data file: the program runs in dir and finds behy.cds there. The bytes of
// in become its standard input.
testsupport::ProcessResult cli(const TempDir &dir, const QStringList &args, const QByteArray &in = {})
{
    return runProgram(QStringLiteral(MORVIKA_CLI_PATH), QStringList{"comment"} + args, dir.path(), in);
}

// Opens the file anew for each call, so it reads what the program left on disk. The run must be
// one that fill() stored, because the result is dereferenced.
QString storedComment(const TempDir &dir, qint32 run)
{
    TrackStore s(dir.file("behy.cds"));
    return s.run(run)->comment;
}

} // namespace

TEST(CliComment, StoresWhatTheDialogWouldStore)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    // 256 characters but 258 bytes in UTF-8, as the last two letters take two bytes each; a cut
    // that counted bytes would store less.
    const QString czech256 = QString(254, QChar(u'a')) + QStringLiteral("řž");
    struct Case {
        const char *what;
        QStringList args;
        QByteArray in;
        QString stored;
        QByteArray printed;
    } cases[] = {
        {"one line", {"1", "Běh v dešti"}, {}, QStringLiteral("Běh v dešti"), "Běh v dešti\n"},
        {"\\n is a line break", {"1", "a\\nb\\n"}, {}, QStringLiteral("a\r\nb\r\n"), "a\nb\n\n"},
        {"\\\\ is a backslash", {"1", "C:\\\\n\\x"}, {}, QStringLiteral("C:\\n\\x"), "C:\\n\\x\n"},
        {"257 characters cut at 256",
         {"1", QString(254, QChar(u'a')) + QStringLiteral("řžš")},
         {},
         czech256,
         czech256.toUtf8() + "\n"},
        {"text from standard input",
         {"1", "-"},
         "první\ndruhý\n",
         QStringLiteral("první\r\ndruhý"),
         "první\ndruhý\n"},
        {"empty text removes the comment", {"1", ""}, {}, QString(), ""},
    };
    for (const Case &c : cases) {
        const auto w = cli(dir, c.args, c.in);
        ASSERT_EQ(w.exitCode, 0) << c.what << ": " << w.err.constData();
        EXPECT_EQ(storedComment(dir, 1), c.stored) << c.what;
        // With a run number and no text the command prints the comment.
        const auto r = cli(dir, {"1"});
        ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.err.constData();
        EXPECT_EQ(r.out, c.printed) << c.what;
        // What was printed reads back to the same comment.
        ASSERT_EQ(cli(dir, {"1", "-"}, r.out).exitCode, 0);
        // This holds because standard input loses one final line break, the one that printing
        // added, and its backslashes are taken literally. Otherwise the printed C:\n\x would come
        // back with a line break in it.
        EXPECT_EQ(storedComment(dir, 1), c.stored) << c.what << " (read back)";
    }
    // No case wrote to run 2, so its comment must still be empty.
    EXPECT_EQ(storedComment(dir, 2), QString());
}

// A text longer than a comment keeps is stored cut, as the dialog would
// keep it, and the cut is said on standard error; one that fits is stored
// without a word. Standard input is read to its end with flat memory.
TEST(CliComment, LongTextIsCutWithAWarning)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    const QString warning = QStringLiteral(
        "Upozornění: text je delší než 256 znaků, komentář nepojme víc; uloženo je jen prvních 256.\n");
    const QString a256(256, QChar(u'a'));
    // An empty err means that standard error must stay silent. The final line break of standard
    // input is dropped before the length is judged, so 256 characters and a \n bring no warning.
    struct Case {
        const char *what;
        QStringList args;
        QByteArray in;
        QString stored;
        QString err;
    } cases[] = {
        {"256 characters fit", {"1", a256}, {}, a256, {}},
        {"257 characters", {"1", a256 + QStringLiteral("b")}, {}, a256, warning},
        {"256 characters and a line break from standard input", {"1", "-"}, a256.toUtf8() + "\n", a256, {}},
        {"50 MB from standard input", {"1", "-"}, QByteArray(50 * 1024 * 1024, 'a'), a256, warning},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case expects the same stored text, so the comment is cleared first; otherwise a
        // call that stored nothing would pass on the previous case's result.
        ASSERT_EQ(cli(dir, {"1", ""}).exitCode, 0);
        const auto r = cli(dir, c.args, c.in);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(QString::fromUtf8(r.err), c.err);
        EXPECT_EQ(storedComment(dir, 1), c.stored);
    }
}

// The argument's \n escape must reach the JSON as the stored \r\n, not as the \n that the comment
// command prints.
TEST(CliComment, RoundTripThroughRunsJson)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    ASSERT_EQ(cli(dir, {"2", "Žár\\nvítr"}).exitCode, 0);
    const auto r = runProgram(QStringLiteral(MORVIKA_CLI_PATH), {"runs", "--json"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonArray runs = QJsonDocument::fromJson(r.out).array();
    ASSERT_EQ(runs.size(), 2);
    // The array is in run order, so index 1 is run 2; run 1 at index 0 still reports an empty
    // comment.
    EXPECT_EQ(runs[1].toObject()[QStringLiteral("comment")].toString(), QStringLiteral("Žár\r\nvítr"));
    EXPECT_EQ(runs[0].toObject()[QStringLiteral("comment")].toString(), QString());
}

TEST(CliComment, MissingRunAndWrongUsage)
{
    TempDir dir;
    fill(dir.file("behy.cds"));
    // Taken after fill() has closed its store, so the comparison at the end shows any byte that a
    // refused call changed.
    const QByteArray before = testsupport::readFile(dir.file("behy.cds"));
    // Reading and writing must both refuse an unknown run with status 1 and print nothing on
    // standard output.
    for (const QStringList &args : {QStringList{"7"}, QStringList{"7", "text"}}) {
        const auto r = cli(dir, args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(r.err).trimmed(), noSuchRunText(7, dir.file("behy.cds")));
        EXPECT_TRUE(r.out.isEmpty());
    }
    // Status 2 is for wrong usage: no run at all, a run that is not a number, and one argument too
    // many.
    for (const QStringList &args : {QStringList{}, QStringList{"x"}, QStringList{"1", "a", "b"}})
        EXPECT_EQ(cli(dir, args).exitCode, 2) << args.join(' ').toStdString();
    EXPECT_EQ(testsupport::readFile(dir.file("behy.cds")), before);
}
