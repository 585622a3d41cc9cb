#include "base/ini_file.h"

#include "base/app_error.h"
#include "base/base_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace
{

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

[[noreturn]] void saveFailed(const QString &path, const QString &reason)
{
    throw AppError(QString::fromUtf8(basetext::kSettingsSaveFailed).arg(shownPath(path), reason));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

// The text between `from` and `to` without the blanks around it.
QByteArrayView trimmed(const QByteArray &data, qsizetype from, qsizetype to)
{
    while (from < to && isSpace(data[from]))
        ++from;
    while (to > from && isSpace(data[to - 1]))
        --to;
    return QByteArrayView(data.constData() + from, to - from);
}

// A name or value as written: a U+FEFF at its start is text (the file's own
// byte order mark is skipped before the first line), where QString::fromUtf8
// would drop it.
QString decoded(QByteArrayView text)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(text);
}

bool sameName(QByteArrayView stored, const QString &wanted)
{
    return decoded(stored).compare(wanted.trimmed(), Qt::CaseInsensitive) == 0;
}

enum class Kind { Other, Header, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QByteArrayView name;   // section name or key
    qsizetype equals = -1; // position of '=' in a key line
};

Parsed parse(const QByteArray &data, qsizetype begin, qsizetype end)
{
    Parsed p;
    const QByteArrayView text = trimmed(data, begin, end);
    if (text.isEmpty() || text.front() == ';' || text.front() == '#')
        return p;
    if (text.front() == '[') {
        qsizetype close = text.indexOf(']');
        if (close < 0)
            close = text.size();
        p.kind = Kind::Header;
        const qsizetype nameFrom = text.data() - data.constData() + 1;
        p.name = trimmed(data, nameFrom, nameFrom + close - 1);
        return p;
    }
    const qsizetype eq = data.indexOf('=', begin);
    if (eq < 0 || eq >= end)
        return p;
    p.kind = Kind::Key;
    p.name = trimmed(data, begin, eq);
    p.equals = eq;
    return p;
}

bool breaksLines(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    QFile f(path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_readError = f.errorString();
        return;
    }
    m_data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_readError = f.errorString();
        m_data.clear();
    }
}

QList<IniFile::Line> IniFile::lines() const
{
    QList<Line> out;
    qsizetype pos = m_data.startsWith("\xEF\xBB\xBF") ? 3 : 0; // a UTF-8 mark is no part of the first line
    while (pos < m_data.size()) {
        const qsizetype nl = m_data.indexOf('\n', pos);
        Line l;
        l.begin = pos;
        l.next = nl < 0 ? m_data.size() : nl + 1;
        l.end = nl < 0 ? m_data.size() : nl;
        if (l.end > l.begin && m_data[l.end - 1] == '\r')
            --l.end;
        out.append(l);
        pos = l.next;
    }
    return out;
}

IniFile::Found IniFile::find(const QList<Line> &all, const QString &section, const QString &key) const
{
    Found f;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const Parsed p = parse(m_data, all[i].begin, all[i].end);
        if (p.kind == Kind::Header) {
            if (f.header >= 0)
                break; // the first section of that name ends here
            if (sameName(p.name, section))
                f.header = i;
        } else if (p.kind == Kind::Key && f.header >= 0) {
            f.lastKey = i;
            if (f.key < 0 && sameName(p.name, key))
                f.key = i;
        }
    }
    return f;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const QList<Line> all = lines();
    const Found f = find(all, section, key);
    if (f.key < 0)
        return def;
    const Line &l = all[f.key];
    const Parsed p = parse(m_data, l.begin, l.end);
    return decoded(trimmed(m_data, p.equals + 1, l.end));
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return find(lines(), section, key).key >= 0;
}

QByteArray IniFile::lineEnd() const
{
    // New lines follow the file's own habit; a new file gets the platform's.
    const qsizetype nl = m_data.indexOf('\n');
    if (nl > 0 && m_data[nl - 1] == '\r')
        return "\r\n";
    if (nl >= 0)
        return "\n";
    return kNativeLineEnd;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString s = section.trimmed(), k = key.trimmed();
    if (s.isEmpty() || k.isEmpty() || breaksLines(s) || breaksLines(k) || breaksLines(value) ||
        s.contains(QLatin1Char(']')) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('[')) ||
        k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('#')))
        throw AppError(QString::fromUtf8(basetext::kSettingsBadKey)
                           .arg(shownPath(m_path), k,
                                QString(value)
                                    .replace(QChar(0), QLatin1Char(' '))
                                    .replace(QLatin1Char('\r'), QLatin1Char(' '))
                                    .replace(QLatin1Char('\n'), QLatin1Char(' '))));

    const QByteArray v = value.toUtf8();
    const QByteArray eol = lineEnd();
    const QList<Line> all = lines();
    const Found f = find(all, s, k);

    if (f.key >= 0) {
        // Only the value changes; the key as written and the blanks after '=' stay.
        const Line &l = all[f.key];
        qsizetype from = parse(m_data, l.begin, l.end).equals + 1;
        while (from < l.end && isSpace(m_data[from]))
            ++from;
        // A value that already reads back the same is left as written, blanks
        // after it included, so that writing what was read changes no byte.
        if (trimmed(m_data, from, l.end) != trimmed(v, 0, v.size()))
            m_data.replace(from, l.end - from, v);
        return;
    }

    const QByteArray entry = k.toUtf8() + '=' + v;
    if (f.header >= 0) {
        const Line &after = all[f.lastKey >= 0 ? f.lastKey : f.header];
        // The file's last line without a line feed (a CR alone ends no line)
        // gets one first, or the new key would join that line.
        if (after.next == m_data.size() && !m_data.endsWith('\n'))
            m_data.insert(after.next, eol + entry);
        else
            m_data.insert(after.next, entry + eol);
        return;
    }

    if (!m_data.isEmpty() && !m_data.endsWith('\n'))
        m_data.append(eol);
    m_data.append('[' + s.toUtf8() + ']' + eol + entry + eol);
}

void IniFile::save() const
{
    if (!m_readError.isEmpty())
        saveFailed(m_path, QString::fromUtf8(basetext::kSettingsUnreadable).arg(m_readError));

    const QFileInfo folder(QFileInfo(m_path).absolutePath());
    if (!folder.exists())
        saveFailed(
            m_path,
            QString::fromUtf8(basetext::kSettingsNoFolder).arg(QDir::toNativeSeparators(folder.filePath())));
    if (!folder.isDir())
        saveFailed(
            m_path,
            QString::fromUtf8(basetext::kSettingsNotFolder).arg(QDir::toNativeSeparators(folder.filePath())));

    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        saveFailed(m_path, QString::fromUtf8(basetext::kSettingsCreateFailed).arg(f.errorString()));
    if (f.write(m_data) != m_data.size() || !f.commit())
        saveFailed(m_path, QString::fromUtf8(basetext::kSettingsWriteFailed).arg(f.errorString()));
}
