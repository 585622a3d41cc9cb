/*
 * Checks IniFile on real files in temporary folders: which value a lookup finds, which bytes an
 * edit touches and how a failed save reports itself. The helper edited() runs the whole cycle of
 * loading, writing values and saving, and returns the raw bytes, so the expectations cover line
 * ends, comments and blanks as well as values. Tests of a single edit look at bytes() instead,
 * which shows the edited text without a save. Reading, writing and refusing are tested apart from
 * failures of the file system, which show up only in save().
 */
#include "base/ini_file.h"

#include "base/app_error.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

// Expected only where there is no text to take a line end from, that is, with no file or an empty
// one. Elsewhere the added lines must follow the line ends already in the file.
const QByteArray kEol = IniFile::kNativeLineEnd;

// Saves `content` (unless null), applies the writes, saves, returns the file.
QByteArray edited(const TempDir &dir, const QByteArray &content,
                  std::initializer_list<std::pair<const char *, const char *>> writes,
                  const char *section = "PORT")
{
    // The name is fixed, so a second call with the same folder works on the file the first call
    // saved.
    const QString path = dir.file(QStringLiteral("setting.ini"));
    // Null and empty differ here: QByteArray() writes nothing and leaves whatever is in the
    // folder, while "" creates a file of zero bytes. Testing isEmpty() instead would merge the two
    // cases.
    if (!content.isNull())
        writeFile(path, content);
    IniFile ini(path);
    for (const auto &[key, value] : writes)
        ini.writeString(QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(value));
    ini.save();
    return readFile(path);
}

// Hidden entries are listed too, so a leftover temporary file whose name starts with a dot is also
// seen. Sorting by name lets the result be compared with a fixed list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(IniFileTest, ReadsAKeyOfASectionOrTheDefault)
{
    struct Case {
        const char *why;
        QByteArray content; // null: no file
        const char *section;
        const char *key;
        // The text "dflt" doubles as the mark of an absent key, because hasKey() is checked
        // against it below. No case may therefore store "dflt" as a real value.
        QString expected;
    };
    const QByteArray usual = "[PORT]\nCOM=3\nSPEED=16\n";
    // Only the first of several equal sections is searched. In "[PORT] X=1, [NET] COM=7, [PORT]
    // COM=2" the first PORT has no COM, so the default comes back and not 2. An empty value, on
    // the other hand, is a found key: it reads as "" and the default is not used.
    const Case cases[] = {
        {"no file", QByteArray(), "PORT", "COM", "dflt"},
        {"empty file", "", "PORT", "COM", "dflt"},
        {"found", usual, "PORT", "SPEED", "16"},
        {"missing key", usual, "PORT", "SBIT", "dflt"},
        {"missing section", usual, "NET", "COM", "dflt"},
        {"names ignore case", "[port]\ncom=4\n", "PORT", "COM", "4"},
        {"blanks around names and value", "  [ PORT ]  \r\n  COM  =  5  \r\n", "PORT", "COM", "5"},
        {"empty value", "[PORT]\nCOM=\n", "PORT", "COM", ""},
        {"value with '=' and blanks inside", "[PORT]\nDEVICE=/dev/my port=1\n", "PORT", "DEVICE",
         "/dev/my port=1"},
        {"first key of equal names", "[PORT]\nCOM=1\nCOM=2\n", "PORT", "COM", "1"},
        {"first section of equal names", "[PORT]\nX=1\n[NET]\nCOM=7\n[PORT]\nCOM=2\n", "PORT", "COM", "dflt"},
        {"key of another section", "[NET]\nCOM=7\n[PORT]\nSPEED=1\n", "PORT", "COM", "dflt"},
        {"key before any section", "COM=7\n[PORT]\n", "PORT", "COM", "dflt"},
        {"commented out", "[PORT]\n;COM=7\n#COM=8\n", "PORT", "COM", "dflt"},
        {"CR LF and a byte order mark", "\xEF\xBB\xBF[PORT]\r\nCOM=6\r\n", "PORT", "COM", "6"},
        {"no final line end", "[PORT]\nCOM=8", "PORT", "COM", "8"},
        {"UTF-8 value", "[PORT]\nDEVICE=/dev/zařízení\n", "PORT", "DEVICE", QStringLiteral("/dev/zařízení")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        const QString path = dir.file(QStringLiteral("setting.ini"));
        // Here again a null content means that the file is not created, which must read like a
        // file without the key.
        if (!c.content.isNull())
            writeFile(path, c.content);
        const IniFile ini(path);
        EXPECT_EQ(
            ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("dflt")),
            c.expected);
        // Both calls must agree on whether a key exists. For "COM=" readString gives an empty text
        // and hasKey must still say true.
        EXPECT_EQ(ini.hasKey(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
                  c.expected != QStringLiteral("dflt"));
    }
}

TEST(IniFileTest, AFirstSaveWritesTheSectionAndTheKeysInTheOrderGiven)
{
    TempDir dir;
    // The null content means a first save into an empty folder, so the section header has to be
    // created along with the keys.
    const QByteArray got = edited(dir, QByteArray(), {{"COM", "9"}, {"SPEED", "11"}, {"DATABITS", "4"}});
    EXPECT_EQ(got, "[PORT]" + kEol + "COM=9" + kEol + "SPEED=11" + kEol + "DATABITS=4" + kEol);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("setting.ini")}); // no temporary file left
}

TEST(IniFileTest, ASaveChangesOnlyTheValuesAndKeepsEveryOtherByte)
{
    TempDir dir;
    // The file spells the names as [Port], com and Speed, while the writes use PORT, COM and
    // SPEED. The lines must be found regardless of case and keep the user's spelling and the
    // blanks around the equals sign.
    const QByteArray before = "; line settings of the logger\r\n"
                              "[General]\r\n"
                              "Theme=dark\r\n"
                              "\r\n"
                              "[Port]\r\n"
                              "; which COM port\r\n"
                              "com = 3\r\n"
                              "Speed=16\r\n"
                              "Extra=keep me\r\n"
                              "\r\n"
                              "[Map]\r\n"
                              "MapServer=http://example.invalid\r\n";
    // The three writes cover three situations: COM changes from 3 to 9, SPEED gets the 16 it
    // already has, and SBIT is new. The new key goes after Extra, the section's last key, and
    // before the blank line that separates it from [Map], with CR LF like the rest.
    const QByteArray after = edited(dir, before, {{"COM", "9"}, {"SPEED", "16"}, {"SBIT", "-1"}});
    const QByteArray expected = "; line settings of the logger\r\n"
                                "[General]\r\n"
                                "Theme=dark\r\n"
                                "\r\n"
                                "[Port]\r\n"
                                "; which COM port\r\n"
                                "com = 9\r\n"
                                "Speed=16\r\n"
                                "Extra=keep me\r\n"
                                "SBIT=-1\r\n"
                                "\r\n"
                                "[Map]\r\n"
                                "MapServer=http://example.invalid\r\n";
    EXPECT_EQ(after, expected);
    // Saving the same values again changes nothing at all.
    EXPECT_EQ(edited(dir, QByteArray(), {{"COM", "9"}, {"SPEED", "16"}, {"SBIT", "-1"}}), expected);
}

TEST(IniFileTest, MissingKeysAndSectionsAreAddedWhereTheyBelong)
{
    struct Case {
        const char *why;
        QByteArray before;
        QByteArray after;
    };
    // A missing last line end is treated in two ways. A key added to the last section keeps the
    // file as it ended: "SPEED=3" becomes "SPEED=3\nCOM=1\nSBIT=2" with nothing after the 2. An
    // appended section first closes the open line and then ends each of its own lines, so "A=1" is
    // followed by "\n[PORT]\nCOM=1\nSBIT=2\n".
    const Case cases[] = {
        {"section without keys", "[PORT]\n[NET]\nA=1\n", "[PORT]\nCOM=1\nSBIT=2\n[NET]\nA=1\n"},
        {"after the section's last key, before its trailing comment",
         "[PORT]\nSPEED=3\n\n; next: network\n[NET]\n",
         "[PORT]\nSPEED=3\nCOM=1\nSBIT=2\n\n; next: network\n[NET]\n"},
        {"section missing: appended", "[NET]\r\nA=1\r\n", "[NET]\r\nA=1\r\n[PORT]\r\nCOM=1\r\nSBIT=2\r\n"},
        {"last line without a line end", "[NET]\nA=1", "[NET]\nA=1\n[PORT]\nCOM=1\nSBIT=2\n"},
        {"key at the very end without a line end", "[PORT]\nSPEED=3", "[PORT]\nSPEED=3\nCOM=1\nSBIT=2"},
        {"empty file", "", "[PORT]" + kEol + "COM=1" + kEol + "SBIT=2" + kEol},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        // Two keys are written so that the second must land after the first. Inserting both
        // directly below the header or the old last key would give them in reverse order.
        EXPECT_EQ(edited(dir, c.before, {{"COM", "1"}, {"SBIT", "2"}}), c.after);
    }
}

TEST(IniFileTest, AFailedSaveNamesTheFileAndTheReasonAndChangesNothing)
{
    // Tests may run as root, where permissions stop nothing: the failures are
    // made with folders that do not exist or are files, and with a settings
    // "file" that is a folder.
    TempDir dir;
    // This plain file plays the part of a parent folder in the second case, where setting.ini is
    // looked for beneath it. Its content is checked at the end.
    const QString aFile = dir.file(QStringLiteral("plain"));
    writeFile(aFile, "keep");
    const QString aFolder = dir.file(QStringLiteral("setting.ini"));
    // Asserted because the last case rests on it: without the folder the save would simply succeed
    // and create a file.
    ASSERT_TRUE(QDir().mkdir(aFolder));
    struct Case {
        const char *why;
        QString path;
        const char *reason;
    };
    const Case cases[] = {
        {"folder missing", dir.file(QStringLiteral("missing/setting.ini")), "neexistuje"},
        {"folder is a file", aFile + QStringLiteral("/setting.ini"), "není složka"},
        {"the file is a folder", aFolder, "nelze přečíst"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // Construction and the write stand outside the try block, so neither may throw, even where
        // the path is a folder that cannot be read as a file. The trouble is reported by save()
        // alone.
        IniFile ini(c.path);
        ini.writeString(QStringLiteral("PORT"), QStringLiteral("COM"), QStringLiteral("1"));
        try {
            ini.save();
            // Without this line a save that returned normally would let the case pass with nothing
            // checked.
            ADD_FAILURE() << "save did not fail";
        } catch (const AppError &e) {
            // The message is built as a fixed start with the absolute path in the platform's
            // separators, then the reason, then a full stop. Only a fragment of the reason is
            // compared, which leaves room for further detail in it.
            const QString expectedStart =
                QStringLiteral("Nastavení se nepodařilo uložit do souboru %1: ")
                    .arg(QDir::toNativeSeparators(QFileInfo(c.path).absoluteFilePath()));
            EXPECT_TRUE(e.userText().startsWith(expectedStart)) << e.userText().toStdString();
            EXPECT_TRUE(e.userText().contains(QString::fromUtf8(c.reason))) << e.userText().toStdString();
            EXPECT_TRUE(e.userText().endsWith(QLatin1Char('.')));
        }
    }
    // Checked after all three failures: the plain file keeps its content, the folder is still an
    // empty folder, and no temporary file lies beside them.
    EXPECT_EQ(readFile(aFile), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo(aFolder).isDir());
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("plain"), QStringLiteral("setting.ini")}));
    EXPECT_TRUE(entries(aFolder).isEmpty());
}

TEST(IniFileTest, TextsThatWouldBreakTheLinesAreRefused)
{
    TempDir dir;
    IniFile ini(dir.file(QStringLiteral("setting.ini")));
    // Each text would be read back as something else. The first value would open a second [PORT]
    // with COM=5, a lone CR would be lost as a blank or line end, "A=B" would read as key A, an
    // empty key has no name, and "[X" looks like the start of a section header.
    const std::pair<QString, QString> bad[] = {
        {QStringLiteral("DEVICE"), QStringLiteral("/dev/ttyS0\n[PORT]\nCOM=5")},
        {QStringLiteral("DEVICE"), QStringLiteral("/dev/x\r")},
        {QStringLiteral("A=B"), QStringLiteral("1")},
        {QStringLiteral(""), QStringLiteral("1")},
        {QStringLiteral("[X"), QStringLiteral("1")},
    };
    for (const auto &[key, value] : bad)
        EXPECT_THROW(ini.writeString(QStringLiteral("PORT"), key, value), AppError) << key.toStdString();
    // A refused write must be refused before anything is inserted: not even the [PORT] header may
    // be left behind.
    EXPECT_TRUE(ini.bytes().isEmpty());
}

TEST(IniFileTest, ASymbolicLinkToTheFileStaysALink)
{
    TempDir dir;
    const QString real = dir.file(QStringLiteral("real.ini"));
    const QString link = dir.file(QStringLiteral("setting.ini"));
    writeFile(real, "[PORT]\nCOM=1\n");
    // Asserted, since without the link the save would create an ordinary file and the test would
    // say nothing about links.
    ASSERT_TRUE(QFile::link(real, link));
    IniFile ini(link);
    ini.writeString(QStringLiteral("PORT"), QStringLiteral("COM"), QStringLiteral("2"));
    ini.save();
    // Both checks are needed. Replacing the path itself by a new file would store the value but
    // destroy the link, and the real file would keep COM=1.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), QByteArray("[PORT]\nCOM=2\n"));
}

// Blanks after a value are not part of it: writing the value as it reads
// back leaves the line as the user wrote it.
TEST(IniFileTest, WritingTheValueAsItReadsChangesNoByte)
{
    TempDir dir;
    const QByteArray before = "[PORT]\nCOM = 3 \t\nSPEED=9600  \r\n";
    const QString path = dir.file(QStringLiteral("setting.ini"));
    writeFile(path, before);
    IniFile ini(path);
    ASSERT_EQ(ini.readString(QStringLiteral("PORT"), QStringLiteral("COM")), QStringLiteral("3"));
    ini.writeString(QStringLiteral("PORT"), QStringLiteral("COM"), QStringLiteral("3"));
    // The blanks around the new value are ignored in the comparison: " 9600 " equals the stored
    // 9600, so the two blanks before the CR LF stay.
    ini.writeString(QStringLiteral("PORT"), QStringLiteral("SPEED"), QStringLiteral(" 9600 "));
    EXPECT_EQ(ini.bytes(), before);
    // A value that really differs replaces the old one together with the blanks after it, so "9600
    // " becomes "4800" with its CR LF kept. The COM line, not written with a new value, keeps its
    // blank and tab.
    ini.writeString(QStringLiteral("PORT"), QStringLiteral("SPEED"), QStringLiteral("4800"));
    EXPECT_EQ(ini.bytes(), QByteArray("[PORT]\nCOM = 3 \t\nSPEED=4800\r\n"));
}

// A file whose last line ends in a CR alone (no line feed): a key added after
// it goes on a line of its own and reads back.
TEST(IniFileTest, KeyAddedAfterALastLineEndingInACarriageReturnIsALineOfItsOwn)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("setting.ini"));
    writeFile(path, "[PORT]\nCOM=1\r");
    IniFile ini(path);
    ini.writeString(QStringLiteral("PORT"), QStringLiteral("SPEED"), QStringLiteral("9600"));
    // The line feed put before the new key joins the lone CR, so the old last line now ends in CR
    // LF. The file had no line feed at its end, and none is added after SPEED=9600.
    EXPECT_EQ(ini.bytes(), QByteArray("[PORT]\nCOM=1\r\nSPEED=9600"));
    // The CR must not become part of the value: COM reads as 1 both as an open last line and now.
    EXPECT_EQ(ini.readString(QStringLiteral("PORT"), QStringLiteral("COM")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("PORT"), QStringLiteral("SPEED")), QStringLiteral("9600"));
}

// U+FEFF at the start of a value is part of it, as at the start of any other
// text; only the file's own byte order mark is skipped.
TEST(IniFileTest, AValueStartingWithAByteOrderMarkReadsBackWhole)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("setting.ini"));
    // The same three bytes stand twice: at the start of the file, where they must not hide the
    // [PORT] header, and at the start of the value. Decoding the value with a converter that drops
    // a leading mark would return just "x".
    writeFile(path, "\xEF\xBB\xBF[PORT]\nDEVICE=\xEF\xBB\xBFx\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString(QStringLiteral("PORT"), QStringLiteral("DEVICE")), QString(QChar(0xFEFF)) + 'x');
}
