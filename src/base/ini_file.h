#pragma once
// A profile (INI) file read and edited as the user wrote it: a change touches
// only the value it changes, and every other byte of the file (other
// sections and keys, comments, blank lines, line ends, their order) stays as
// it was. QSettings would sort the keys and rewrite the whole file.
//
// Sections and keys are matched without regard to case, the first of equal
// names wins, and whitespace around names and values is not part of them.
#include <QByteArray>
#include <QList>
#include <QString>

class IniFile
{
  public:
    // The line end of a new file: the platform's own.
#ifdef Q_OS_WIN
    static constexpr const char *kNativeLineEnd = "\r\n";
#else
    static constexpr const char *kNativeLineEnd = "\n";
#endif

    // Reads the file at once; a missing or unreadable file reads as empty.
    explicit IniFile(const QString &path);

    const QString &path() const
    {
        return m_path;
    }
    // The bytes as they are now, with the changes made so far.
    const QByteArray &bytes() const
    {
        return m_data;
    }

    // The text of a key, or def when the section or the key is missing.
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    bool hasKey(const QString &section, const QString &key) const;

    // Changes a value in place; a key missing from its section is added after
    // the section's last key, a missing section is added at the end of the
    // file. Nothing is written before save(). Throws AppError for a section,
    // key or value that would break the file's lines.
    void writeString(const QString &section, const QString &key, const QString &value);

    // Writes the file atomically (a temporary file in the same folder, then a
    // rename), so that a failure leaves the old file whole. Throws AppError
    // naming the file and the reason; a file that exists but could not be
    // read is never overwritten.
    void save() const;

  private:
    struct Line {
        qsizetype begin; // first byte
        qsizetype end;   // end of the text, before CR LF or LF
        qsizetype next;  // first byte of the next line
    };
    struct Found {
        qsizetype header = -1;  // index of the section's header line
        qsizetype lastKey = -1; // index of the section's last key line
        qsizetype key = -1;     // index of the key's line
    };
    QList<Line> lines() const;
    Found find(const QList<Line> &lines, const QString &section, const QString &key) const;
    QByteArray lineEnd() const;

    QString m_path;
    QByteArray m_data;
    QString m_readError; // set when the file exists but could not be read
};
