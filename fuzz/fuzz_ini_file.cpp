// The INI reader and writer on any file a user or an editor may leave and any
// names and values a caller may write: a refused write throws AppError and
// changes nothing; an accepted one reads back as written, from memory and
// from the saved file; every other key keeps its value; and the bytes of the
// file change only inside the one line written (or where a line is added):
// every other line stays byte for byte.
#include "base/app_error.h"
#include "base/ini_file.h"
#include "fuzz_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace
{

QString fuzzText(FuzzedDataProvider &in, size_t maxBytes)
{
    const std::string s = in.ConsumeRandomLengthString(maxBytes);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// How a value reads back: the reader drops blanks and tabs around it.
QString readBack(const QString &value)
{
    qsizetype from = 0, to = value.size();
    while (from < to && (value[from] == QLatin1Char(' ') || value[from] == QLatin1Char('\t')))
        ++from;
    while (to > from && (value[to - 1] == QLatin1Char(' ') || value[to - 1] == QLatin1Char('\t')))
        --to;
    return value.mid(from, to - from);
}

// The bytes that differ between before and after lie within one line of
// before: the longest common start and end leave no line end of the old file
// in between.
bool changedWithinOneLine(const QByteArray &before, const QByteArray &after)
{
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const QByteArrayView removed(before.constData() + prefix, before.size() - prefix - suffix);
    return !removed.contains('\n');
}

const QString &filePath()
{
    static const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/morvika-fuzz-ini-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("setting.ini"));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString section = fuzzText(in, 24);
    const QString key = fuzzText(in, 24);
    const QString value = fuzzText(in, 48);
    const QString otherSection = fuzzText(in, 24);
    const QString otherKey = fuzzText(in, 24);
    const std::string file = in.ConsumeRemainingBytesAsString();
    const QByteArray original(file.data(), qsizetype(file.size()));

    const QString &path = filePath();
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(f.write(original) == original.size());
    }

    IniFile ini(path);
    FUZZ_CHECK(ini.bytes() == original);
    const bool sameKey = otherSection.trimmed().compare(section.trimmed(), Qt::CaseInsensitive) == 0 &&
                         otherKey.trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0;
    const bool otherHad = ini.hasKey(otherSection, otherKey);
    const QString otherBefore = ini.readString(otherSection, otherKey, QStringLiteral("\x01missing"));
    FUZZ_CHECK(otherHad == (otherBefore != QStringLiteral("\x01missing")));

    try {
        ini.writeString(section, key, value);
    } catch (const AppError &) {
        FUZZ_CHECK(ini.bytes() == original);
        return 0;
    }

    FUZZ_CHECK(ini.hasKey(section, key));
    FUZZ_CHECK(ini.readString(section, key) == readBack(value));
    if (!sameKey)
        FUZZ_CHECK(ini.readString(otherSection, otherKey, QStringLiteral("\x01missing")) == otherBefore);
    FUZZ_CHECK(changedWithinOneLine(original, ini.bytes()));

    ini.save();
    IniFile again(path);
    FUZZ_CHECK(again.bytes() == ini.bytes());
    FUZZ_CHECK(again.readString(section, key) == readBack(value));

    // Writing the value it already has changes no byte.
    const QByteArray saved = again.bytes();
    again.writeString(section, key, readBack(value));
    FUZZ_CHECK(again.bytes() == saved);
    return 0;
}
