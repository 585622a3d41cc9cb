#pragma once
// The XML pull reader under the GPX and TCX readers. A year of points is a
// quarter of a gigabyte of markup around a few numbers each, so the reader
// works on the file's own UTF-8 bytes through one reused buffer: no string
// per element, no document tree, memory flat whatever the file's size.
//
// It checks what makes a document well-formed: one root, tags that match and
// nest, quoted attributes without repeats, the five predefined entities and
// character references, text only inside the root, no character XML
// forbids, valid UTF-8. Comments, processing instructions, CDATA sections and
// a document type are read and passed over. Elements and attributes are
// matched by their local name: whatever namespace prefix a writer chose
// reads the same. Entities a document type declares are not expanded (an
// undeclared entity is an error, as it is for a document without one).
//
// UTF-8 and US-ASCII are read as they are; UTF-16 (with or without its byte
// order mark, see utf16Start) and ISO-8859-1 are converted to UTF-8 as they
// are read; any other encoding is refused.
//
// Every error is thrown as AppError (DataFormat) with its line and column.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <optional>
#include <string>
#include <vector>

class QIODevice;

namespace formats
{

// How a document in UTF-16 starts: its byte order, and the size of its byte
// order mark (0 or 2).
struct Utf16Start {
    QStringConverter::Encoding encoding;
    qsizetype markSize;
};

// UTF-16 told from the first bytes: by its byte order mark, or without one by
// the zero byte beside each of the first two characters, of which the first
// is '<' or white space and the second printable ASCII, as every XML
// document starts. Nothing for any other file.
std::optional<Utf16Start> utf16Start(QByteArrayView head);

// Where a document type that `rest` starts inside of ends, past its internal
// subset: a '>' inside the subset's declarations (<!ENTITY x "y">) or inside
// quotes does not end it. 0 when `rest` ends first.
qsizetype doctypeEnd(QByteArrayView rest);

class XmlStream
{
  public:
    enum class Token { StartElement, EndElement, EndDocument };

    // No token is longer than this (a start tag, a text, a comment): a file
    // that never closes one is refused before it fills the memory.
    static constexpr qsizetype kMaxToken = qsizetype(4) << 20;
    // Nor nested deeper than this, or with more attributes on one element.
    static constexpr int kMaxDepth = 1024;
    static constexpr int kMaxAttributes = 256;

    explicit XmlStream(QIODevice &in);

    // The next start or end tag. Text, comments, processing instructions and
    // the document type before it are checked and passed over.
    Token next();
    // The next start element inside the current one: false when the current
    // element's end tag comes first (it is then read) or the document ends.
    bool readNextStartElement();
    // Reads to the end tag of the current element, past everything inside.
    void skipCurrentElement();
    // The text up to the current element's end tag, with entities and CDATA
    // resolved; an element inside it is an error. Valid until the next call.
    QByteArrayView readElementText();
    // Reads the rest of the document, which must still be well-formed.
    void readToEnd();

    // The local name of the current start or end tag (without its prefix).
    QByteArrayView name() const { return m_localName; }
    // The value of the current start tag's attribute of this local name,
    // entities resolved; nothing when it has none. Valid until the next call.
    std::optional<QByteArrayView> attribute(QByteArrayView localName);

    // The line of the tag or text read last, from 1.
    qint64 lineNumber() const;
    // Refuses the document at the tag or text read last, as malformed XML.
    [[noreturn]] void fail(const QString &reason) const;
    // Refuses it with a message of the caller's (a value it cannot use),
    // unless a byte read so far is not a character: the first fault of the
    // file is the one told, wherever the buffer happened to end.
    [[noreturn]] void refuse(const QString &message) const;

  private:
    struct Attribute {
        qsizetype name, nameSize, value, valueSize; // offsets from m_tag
        bool plain;                                 // no entity, no white space to normalize
    };
    enum class Step { Done, NeedMore };

    void start();
    qsizetype readMore(char *out, qsizetype max);
    bool fill();
    void discard();
    qint64 checkBytes(const char *begin, const char *end) const;
    [[noreturn]] void failAt(qsizetype offset, const QString &reason) const;
    void position(qsizetype offset, qint64 *line, qint64 *column) const;

    Token readToken();
    Step textAt(qsizetype i, qsizetype *end);
    Step markupAt(qsizetype i, qsizetype *end, Token *token);
    Step startTag(qsizetype i, qsizetype *end);
    Step endTag(qsizetype i, qsizetype *end);
    Step skipTo(qsizetype i, const char *terminator, qsizetype *end, qsizetype *contentEnd);
    Step doctype(qsizetype i, qsizetype *end);
    qsizetype nameEnd(qsizetype i) const;
    void appendText(qsizetype begin, qsizetype end, bool isAttribute, std::string &out);
    void popElement();
    void setLocalName();

    QIODevice &m_in;
    std::optional<QStringDecoder> m_decoder; // when the file is not UTF-8
    QByteArray m_pending;                    // converted, not yet in m_buf
    QByteArray m_buf;
    qsizetype m_pos = 0;  // the next unread byte
    qsizetype m_end = 0;  // the end of the bytes read
    qsizetype m_mark = 0; // where the token read last starts
    bool m_eof = false;

    // Where the buffer starts in the file, for error positions.
    qint64 m_lineBase = 1;
    qint64 m_columnBase = 0;

    bool m_started = false;
    bool m_atStart = true; // nothing read yet but a byte order mark
    bool m_seenRoot = false;
    bool m_seenDoctype = false;
    bool m_pendingEnd = false; // the end of an empty-element tag
    bool m_collect = false;    // text goes to m_text
    std::string m_stack;       // qualified names of the open elements
    std::vector<qsizetype> m_stackStarts;
    QByteArrayView m_localName;
    qsizetype m_tag = 0; // where the current start tag starts in m_buf
    std::vector<Attribute> m_attributes;
    std::string m_text;
    std::string m_value;
};

} // namespace formats
