// Run comments: the stored form, the cut, and what choosing and saving do to
// the file.
#include "base/app_error.h"
#include "runs/run_comment.h"
#include "runs/run_summary_text.h"
#include "store/track_store.h"
#include "test_support.h"
#include "track_fixtures.h"

#include <gtest/gtest.h>

using namespace runcomment;
using testsupport::TempDir;

namespace
{

// `n` copies of `unit`.
QString times(const QString &unit, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

// Two runs, 1 and 3: run numbers with a gap, as a file may hold.
void fill(TrackStore &s)
{
    using testsupport::trackPoint;
    // Point numbers run on across the runs: 1 and 2 belong to run 1, 3 to run 3. Run 1 needs its
    // second point so that a test can see which of a run's points carries the comment.
    s.appendPoints({trackPoint(1, 1, QDate(2024, 5, 1), QTime(7, 5, 9), 50.0, 14.0),
                    trackPoint(2, 1, QDate(2024, 5, 1), QTime(7, 6, 0), 50.001, 14.0),
                    trackPoint(3, 3, QDate(2024, 12, 24), QTime(18, 0, 1), 50.0, 14.0)});
}

} // namespace

// The limit applies to the text as stored, after each lone LF or CR has become CR LF, so a line
// break uses two of the 256 characters. The cut may fall short of the limit, because it gives up a
// whole unit rather than leave part of one: with 255 letters before it, a break would end at 257,
// so both its halves go and 255 characters remain.
TEST(RunComment, StoredForm)
{
    // 14 characters, so 30 copies make 420 and the cut falls inside the 19th copy, after 18 × 14 +
    // 4. QString::left counts UTF-16 units, which equal characters here because no letter needs a
    // surrogate pair.
    const QString cz = QStringLiteral("žluťoučký kůň ");
    const QString smile = QStringLiteral("\U0001F600"); // two UTF-16 units, one character
    struct Case {
        const char *what;
        QString text;
        QString stored;
    } cases[] = {
        {"empty", QString(), QString()},
        {"one line", QStringLiteral("Běh v dešti"), QStringLiteral("Běh v dešti")},
        {"lines from an editor", QStringLiteral("a\nb\nc"), QStringLiteral("a\r\nb\r\nc")},
        {"lines already CR LF", QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {"lone CR", QStringLiteral("a\rb"), QStringLiteral("a\r\nb")},
        {"trailing line break kept", QStringLiteral("konec\n"), QStringLiteral("konec\r\n")},
        {"256 characters kept", times(QStringLiteral("č"), 256), times(QStringLiteral("č"), 256)},
        {"257 cut to 256 with Czech letters at the cut",
         times(QStringLiteral("a"), 254) + QStringLiteral("řžš"),
         times(QStringLiteral("a"), 254) + QStringLiteral("řž")},
        {"decomposed letter never loses its accent at the cut",
         times(QStringLiteral("a"), 255) + QStringLiteral("c\u030C"), times(QStringLiteral("a"), 255)},
        {"surrogate pair counts one and is never split", times(QStringLiteral("a"), 255) + smile + smile,
         times(QStringLiteral("a"), 255) + smile},
        {"surrogate pair just past the cut", times(QStringLiteral("a"), 256) + smile,
         times(QStringLiteral("a"), 256)},
        {"CR LF counts two and is never split", times(QStringLiteral("a"), 255) + QStringLiteral("\nb"),
         times(QStringLiteral("a"), 255)},
        {"CR LF at the cut fits", times(QStringLiteral("a"), 254) + QStringLiteral("\nb"),
         times(QStringLiteral("a"), 254) + QStringLiteral("\r\n")},
        {"long Czech text", times(cz, 30), (times(cz, 30)).left(256)},
    };
    for (const Case &c : cases) {
        const QString stored = storedForm(c.text);
        EXPECT_EQ(stored, c.stored) << c.what;
        // Counted in code points: 255 letters and one emoji are 256 characters, but size() of the
        // QString itself would say 257.
        EXPECT_LE(stored.toUcs4().size(), kMaxChars) << c.what;
        // What is stored survives storing again unchanged.
        EXPECT_EQ(storedForm(stored), stored) << c.what;
    }
    EXPECT_EQ(storedLength(QStringLiteral("a\nb")), 4);
    EXPECT_EQ(storedLength(smile), 1);
}

// The limit counts stored characters, while the result is a length in UTF-16 units of the text as
// given. The two differ both ways: a surrogate pair is two units for one character, a lone LF one
// unit for two. A limit below zero gives 0.
TEST(RunComment, FittingLengthStopsBetweenWholeCharacters)
{
    const QString smile = QStringLiteral("\U0001F600");
    EXPECT_EQ(fittingLength(QStringLiteral("abc"), 2), 2);
    EXPECT_EQ(fittingLength(smile + QStringLiteral("x"), 1), 2); // the pair, not half of it
    EXPECT_EQ(fittingLength(QStringLiteral("a\nb"), 2), 1);      // LF becomes CR LF: two
    EXPECT_EQ(fittingLength(QStringLiteral("a\nb"), 3), 2);
    EXPECT_EQ(fittingLength(QStringLiteral("abc"), 0), 0);
    EXPECT_EQ(fittingLength(QStringLiteral("abc"), -5), 0);
}

// Opening a comment in the editor and saving it untouched must give back the loaded string itself,
// even where the stored form would differ: "a\nb" stays as it is and does not become "a\r\nb".
TEST(RunComment, UneditedTextKeepsTheStoredBytes)
{
    struct Case {
        const char *what;
        QString loaded;
    } cases[] = {{"no comment", QString()},
                 {"one line", QStringLiteral("Tempo")},
                 {"trailing line break", QStringLiteral("Tempo\r\n")},
                 {"lines", QStringLiteral("a\r\nb\r\n\r\nc")},
                 {"LF written by an older tool", QStringLiteral("a\nb")},
                 {"no-break space and tab", QStringLiteral("a\u00A0b\tc")}};
    for (const Case &c : cases)
        EXPECT_EQ(textToStore(editorForm(c.loaded), c.loaded), c.loaded) << c.what;
    // Text that was changed goes through the stored form, so its LF becomes CR LF.
    EXPECT_EQ(textToStore(QStringLiteral("nový\nřádek"), QStringLiteral("starý")),
              QStringLiteral("nový\r\nřádek"));
    // An emptied editor clears the comment; it does not count as unedited.
    EXPECT_EQ(textToStore(QString(), QStringLiteral("starý")), QString());
}

TEST(RunComment, ChoosesAndStoresOnTheFile)
{
    TempDir dir;
    const QString path = dir.file("behy.cds");
    {
        TrackStore s(path);
        fill(s);
        EXPECT_EQ(runNumbers(s), (std::vector<qint32>{1, 3}));
        const auto c = chooseRun(s, 3);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->date, QDate(2024, 12, 24));
        EXPECT_EQ(c->start, QTime(18, 0, 1));
        EXPECT_EQ(c->comment, QString());
        // Run 2 lies in the gap between the stored numbers and is not replaced by a neighbour.
        EXPECT_FALSE(chooseRun(s, 2));
        EXPECT_FALSE(chooseRun(s, 0));

        EXPECT_TRUE(storeComment(s, 1, storedForm(QStringLiteral("Řez\nkopcem"))));
        // A run without points: nothing stored, nothing added.
        EXPECT_FALSE(storeComment(s, 2, QStringLiteral("x")));
        EXPECT_EQ(s.pointCount(), 3);
        EXPECT_EQ(s.runCount(), 2);
    }
    // The first store is destroyed at the end of the block above, so this one can only show what
    // reached the file.
    TrackStore again(path);
    EXPECT_EQ(comment(again, 1), QStringLiteral("Řez\r\nkopcem"));
    // A run's comment is kept on its first point; the others stay without one.
    EXPECT_EQ(again.points(1)[0].comment, QStringLiteral("Řez\r\nkopcem"));
    EXPECT_EQ(again.points(1)[1].comment, QString());
    // Reading the comment of a run without points throws, whereas chooseRun and storeComment
    // report it by their result. The try block is there to compare the message, which names the
    // run and the file.
    try {
        comment(again, 2);
        FAIL() << "no error for a run without points";
    } catch (const AppError &e) {
        EXPECT_EQ(e.userText(), noSuchRunText(2, path));
    }
}

TEST(RunComment, TextsInTheLocale)
{
    const QLocale cs(QLocale::Czech, QLocale::CzechRepublic);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(runItemText(12), QStringLiteral("Záznam č. 12"));
    EXPECT_EQ(timeText(QTime(7, 5, 9), cs), QStringLiteral("7:05:09"));
    EXPECT_EQ(timeText(QTime(19, 5, 9), en), QStringLiteral("7:05:09 PM"));
    // The expected date comes from the same locale and format, so the check holds whatever pattern
    // the locale data gives.
    EXPECT_EQ(dateText(QDate(2024, 5, 1), cs), cs.toString(QDate(2024, 5, 1), runtext::shortDateFormat(cs)));
}

// The range is start and end, in UTF-16 units of the new text, of what must be removed to fit 256
// stored characters. It is taken from the end of the insertion, so the text that stood after the
// cursor survives: ten letters pasted at 10 into 250 make 260, and 16 to 20 goes, not 256 to 260.
// With nothing to remove, the range is empty.
TEST(RunComment, ExcessOfAnEditIsTheEndOfWhatItInserted)
{
    const QString a250(250, QChar(u'a'));
    const QString smile = QStringLiteral("\U0001F600");
    struct Case {
        const char *what;
        QString before;
        QString after;
        std::pair<qsizetype, qsizetype> range;
    } cases[] = {
        {"within the limit", QStringLiteral("ab"), QStringLiteral("abc"), {3, 3}},
        {"paste at the end", a250, a250 + QString(10, QChar(u'ř')), {256, 260}},
        {"paste in the middle", a250, a250.left(10) + QString(10, QChar(u'č')) + a250.mid(10), {16, 20}},
        {"line break needs two",
         a250 + QString(5, QChar(u'a')),
         a250 + QString(5, QChar(u'a')) + QStringLiteral("\n"),
         {255, 256}},
        {"pair never halved",
         a250 + QString(5, QChar(u'a')),
         a250 + QString(5, QChar(u'a')) + smile + smile,
         {257, 259}},
        {"same letter typed again", QString(256, QChar(u'ž')), QString(257, QChar(u'ž')), {256, 257}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(excessOfEdit(c.before, c.after), c.range) << c.what;
}
