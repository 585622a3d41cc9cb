#include "formats/xml_stream.h"

#include "base/app_error.h"
#include "formats/formats_texts.h"

#include <QIODevice>
#include <algorithm>
#include <array>
#include <cstring>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formats
{
namespace
{

constexpr qsizetype kChunk = qsizetype(256) << 10;
constexpr qsizetype kRawChunk = qsizetype(64) << 10;
constexpr qsizetype kPipeChunk = qsizetype(4) << 10;

enum CharClass : unsigned char {
    kNameStart = 1, // may start a name
    kName = 2,      // may go on in a name
    kSpace = 4,
    kForbidden = 8, // a control character XML does not allow anywhere
};

constexpr std::array<unsigned char, 256> makeClasses()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Bytes of a multi-byte character count as letters: a name in another
        // script reads, and the UTF-8 check catches what is not a character.
        if (letter || c == '_' || c == ':' || c >= 0x80)
            t[c] |= kNameStart | kName;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.')
            t[c] |= kName;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            t[c] |= kSpace;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            t[c] |= kForbidden;
    }
    return t;
}
constexpr std::array<unsigned char, 256> kClasses = makeClasses();

bool isSpace(char c)
{
    return kClasses[uchar(c)] & kSpace;
}

QString text(const char *reason)
{
    return QString::fromUtf8(reason);
}

// The length of the UTF-8 sequence at `p` (before `end`), or 0 when it is
// not a character: overlong, a surrogate, beyond U+10FFFF, or cut short.
int utf8Length(const uchar *p, const uchar *end)
{
    const uchar c = p[0];
    int n = 0;
    char32_t min = 0, v = 0;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, min = 0x80, v = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, min = 0x800, v = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, min = 0x10000, v = c & 0x07;
    else
        return 0;
    if (end - p < n)
        return 0;
    for (int k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (p[k] & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) || v == 0xFFFE || v == 0xFFFF)
        return 0;
    return n;
}

void appendUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters of a line up to `end`, counting each UTF-8 sequence once.
qint64 characters(const char *begin, const char *end)
{
    qint64 n = 0;
    for (const char *p = begin; p < end; ++p)
        n += (uchar(*p) & 0xC0) != 0x80;
    return n;
}

// A qualified name's local part. A name holds one colon at most in a
// document with namespaces; of a name with more, the last part counts.
QByteArrayView withoutPrefix(QByteArrayView name)
{
    const char *b = name.data();
    const char *colon = nullptr;
    for (const char *c = b;
         (c = static_cast<const char *>(std::memchr(c, ':', size_t(name.size() - (c - b))))); ++c)
        colon = c;
    return colon ? name.sliced(colon + 1 - b) : name;
}

bool startsWith(const char *p, const char *end, QByteArrayView prefix)
{
    return end - p >= prefix.size() && std::memcmp(p, prefix.data(), size_t(prefix.size())) == 0;
}

// One character of the start of a document in UTF-16 without its mark.
bool isAsciiStart(char c, bool first)
{
    return first ? c == '<' || isSpace(c) : isSpace(c) || (c >= 0x20 && c < 0x7F);
}

} // namespace

std::optional<Utf16Start> utf16Start(QByteArrayView head)
{
    if (head.startsWith("\xFE\xFF"))
        return Utf16Start{QStringConverter::Utf16BE, 2};
    if (head.startsWith("\xFF\xFE"))
        return Utf16Start{QStringConverter::Utf16LE, 2};
    if (head.size() < 4)
        return std::nullopt;
    // Whichever byte of each pair is zero tells the order; both pairs must
    // agree, and neither may be two zero bytes.
    const auto ascii = [&](qsizetype zero, qsizetype value) {
        return head[zero] == 0 && head[zero + 2] == 0 && isAsciiStart(head[value], true) &&
               isAsciiStart(head[value + 2], false);
    };
    if (ascii(0, 1))
        return Utf16Start{QStringConverter::Utf16BE, 0};
    if (ascii(1, 0))
        return Utf16Start{QStringConverter::Utf16LE, 0};
    return std::nullopt;
}

XmlStream::XmlStream(QIODevice &in) : m_in(in) {}

// ---- the buffer ----

// Reads the start of the file and settles its encoding.
void XmlStream::start()
{
    m_started = true;
    // A small file gets a buffer of its size: a track of a few points is
    // read without reserving room for a long one. A pipe's size is not
    // known; its bytes come in small pieces anyway.
    const qint64 left = m_in.isSequential() ? kPipeChunk : m_in.size() - m_in.pos();
    m_buf.resize(qsizetype(std::clamp<qint64>(left + 1, 1024, kChunk)));
    // Enough to settle the encoding: the byte order mark, or the whole XML
    // declaration however the device hands its bytes out.
    const auto settled = [this] {
        const QByteArrayView head(m_buf.constData(), m_end);
        return m_end == m_buf.size() || (m_end >= 5 && !head.startsWith("<?xml")) || head.contains("?>");
    };
    while (!settled()) {
        const qint64 n = m_in.read(m_buf.data() + m_end, m_buf.size() - m_end);
        if (n < 0)
            failAt(m_end, text(formatstext::kReadFailed).arg(m_in.errorString()));
        if (n == 0) {
            m_eof = true;
            break;
        }
        m_end += qsizetype(n);
    }
    const char *b = m_buf.constData();
    const QByteArrayView head(b, m_end);
    std::optional<QStringConverter::Encoding> encoding;
    qsizetype skip = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (const std::optional<Utf16Start> wide = utf16Start(head)) {
        // The declaration inside may name another encoding (a file converted
        // without changing it): the bytes themselves are what counts.
        encoding = wide->encoding;
        skip = wide->markSize;
    } else if (head.startsWith("<?xml")) {
        const qsizetype close = head.indexOf("?>");
        const QByteArrayView decl = head.first(close < 0 ? head.size() : close);
        const qsizetype at = decl.indexOf("encoding");
        if (at >= 0) {
            qsizetype q = at + 8;
            while (q < decl.size() && (isSpace(decl[q]) || decl[q] == '='))
                ++q;
            const char quote = q < decl.size() ? decl[q] : 0;
            const qsizetype e = quote == '"' || quote == '\'' ? decl.indexOf(quote, q + 1) : -1;
            if (e > q) {
                const QByteArray name = decl.sliced(q + 1, e - q - 1).toByteArray().toLower();
                if (name == "iso-8859-1" || name == "latin1" || name == "latin-1" || name == "l1")
                    encoding = QStringConverter::Latin1;
                else if (name != "utf-8" && name != "utf8" && name != "us-ascii" && name != "ascii" &&
                         name != "utf-16") // UTF-16 was told above by its bytes
                    failAt(q, text(formatstext::kXmlEncoding).arg(QString::fromLatin1(name.left(40))));
            }
        }
    }
    if (encoding) {
        m_decoder.emplace(*encoding);
        const QByteArray utf8 = QString(m_decoder->decode(QByteArrayView(b + skip, m_end - skip))).toUtf8();
        if (m_decoder->hasError())
            failAt(0, text(formatstext::kXmlBadBytes));
        m_buf = utf8;
        m_end = m_buf.size();
        m_buf.resize(std::max<qsizetype>(1024, m_end * 2));
    } else if (skip > 0) {
        m_pos = skip;
        discard();
        m_columnBase = 0;
    }
}

// Reads `max` bytes at most of the file, as UTF-8; 0 at its end.
qsizetype XmlStream::readMore(char *out, qsizetype max)
{
    if (!m_decoder) {
        const qint64 n = m_in.read(out, max);
        if (n < 0)
            failAt(m_end, text(formatstext::kReadFailed).arg(m_in.errorString()));
        return qsizetype(n);
    }
    while (m_pending.isEmpty()) {
        const QByteArray raw = m_in.read(kRawChunk);
        if (raw.isEmpty())
            return 0;
        m_pending = QString(m_decoder->decode(raw)).toUtf8();
        if (m_decoder->hasError())
            failAt(m_end, text(formatstext::kXmlBadBytes));
    }
    const qsizetype n = std::min(max, m_pending.size());
    std::memcpy(out, m_pending.constData(), size_t(n));
    m_pending.remove(0, n);
    return n;
}

// More bytes after the ones read, the unread ones moved to the front: false
// at the end of the file.
bool XmlStream::fill()
{
    if (m_eof)
        return false;
    discard();
    if (m_end == m_buf.size()) {
        if (m_buf.size() >= kMaxToken)
            failAt(m_pos, text(formatstext::kXmlTooLong).arg(kMaxToken >> 20));
        m_buf.resize(std::min(m_buf.size() * 2, kMaxToken));
    }
    const qsizetype n = readMore(m_buf.data() + m_end, m_buf.size() - m_end);
    if (n == 0) {
        m_eof = true;
        return false;
    }
    m_end += n;
    return true;
}

// Forgets the bytes before m_pos, once they are checked and their lines
// counted. Tokens end at ASCII bytes, so no character is cut in two.
void XmlStream::discard()
{
    if (m_pos == 0)
        return;
    const char *b = m_buf.constData();
    const qint64 lines = checkBytes(b, b + m_pos);
    if (lines > 0) {
        const char *lastNewline = static_cast<const char *>(::memrchr(b, '\n', size_t(m_pos)));
        m_lineBase += lines;
        m_columnBase = characters(lastNewline + 1, b + m_pos);
    } else {
        m_columnBase += characters(b, b + m_pos);
    }
    std::memmove(m_buf.data(), b + m_pos, size_t(m_end - m_pos));
    m_end -= m_pos;
    m_mark = std::max<qsizetype>(0, m_mark - m_pos);
    m_pos = 0;
}

// Refuses a control character that XML forbids, and bytes that are not
// UTF-8; returns the number of line feeds. The whole file passes through
// here once, sixteen bytes at a time where the processor can.
qint64 XmlStream::checkBytes(const char *begin, const char *end) const
{
    qint64 lines = 0;
    bool high = false, forbidden = false;
    const char *p = begin;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r');
    const __m128i space = _mm_set1_epi8(0x20), zero = _mm_setzero_si128();
    __m128i highBits = zero, bad = zero;
    while (end - p >= 16) {
        // Line feeds counted per byte lane, summed before a lane can overflow.
        __m128i counts = zero;
        for (int n = 0; n < 255 && end - p >= 16; ++n, p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i isLf = _mm_cmpeq_epi8(x, lf);
            counts = _mm_sub_epi8(counts, isLf);
            highBits = _mm_or_si128(highBits, x);
            // Signed: below 0x20 takes in the bytes from 0x80 too; they are
            // left to the UTF-8 check.
            const __m128i control = _mm_andnot_si128(_mm_cmplt_epi8(x, zero), _mm_cmplt_epi8(x, space));
            const __m128i allowed =
                _mm_or_si128(isLf, _mm_or_si128(_mm_cmpeq_epi8(x, tab), _mm_cmpeq_epi8(x, cr)));
            bad = _mm_or_si128(bad, _mm_andnot_si128(allowed, control));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        lines += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
    high = _mm_movemask_epi8(highBits) != 0;
    forbidden = _mm_movemask_epi8(bad) != 0;
#endif
    for (; p < end; ++p) {
        high |= uchar(*p) >= 0x80;
        forbidden |= (kClasses[uchar(*p)] & kForbidden) != 0;
        lines += *p == '\n';
    }
    if (!forbidden && !high)
        return lines;
    const auto *u = reinterpret_cast<const uchar *>(begin);
    const auto *e = reinterpret_cast<const uchar *>(end);
    while (u < e) {
#if defined(__SSE2__)
        // A name with an accent now and then: the ASCII around it is passed
        // over in sixteens.
        while (!forbidden && e - u >= 16 &&
               _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(u))) == 0)
            u += 16;
        if (u == e)
            break;
#endif
        if (*u < 0x80) {
            if (kClasses[*u] & kForbidden)
                failAt(reinterpret_cast<const char *>(u) - m_buf.constData(),
                       text(formatstext::kXmlForbiddenChar).arg(int(*u), 2, 16, QLatin1Char('0')));
            ++u;
            continue;
        }
        const int n = utf8Length(u, e);
        if (n == 0)
            failAt(reinterpret_cast<const char *>(u) - m_buf.constData(), text(formatstext::kXmlBadBytes));
        u += n;
    }
    return lines;
}

void XmlStream::position(qsizetype offset, qint64 *line, qint64 *column) const
{
    const char *b = m_buf.constData();
    offset = std::clamp<qsizetype>(offset, 0, m_end);
    qint64 lines = m_lineBase;
    const char *lineStart = nullptr;
    for (const char *p = b; p < b + offset; ++p) {
        if (*p == '\n') {
            ++lines;
            lineStart = p + 1;
        }
    }
    *line = lines;
    *column = (lineStart ? characters(lineStart, b + offset) : m_columnBase + characters(b, b + offset)) + 1;
}

qint64 XmlStream::lineNumber() const
{
    qint64 line = 0, column = 0;
    position(m_mark, &line, &column);
    return line;
}

void XmlStream::failAt(qsizetype offset, const QString &reason) const
{
    // A bad byte before the place wins: the first error of the file is
    // told, wherever the buffer happened to end.
    checkBytes(m_buf.constData(), m_buf.constData() + std::clamp<qsizetype>(offset, 0, m_end));
    qint64 line = 0, column = 0;
    position(offset, &line, &column);
    throw AppError(FaultKind::DataFormat, text(formatstext::kXmlError).arg(line).arg(column).arg(reason));
}

void XmlStream::refuse(const QString &message) const
{
    checkBytes(m_buf.constData(), m_buf.constData() + m_pos);
    throw AppError(FaultKind::DataFormat, message);
}

void XmlStream::fail(const QString &reason) const
{
    failAt(m_mark, reason);
}

// ---- tokens ----

XmlStream::Token XmlStream::next()
{
    if (!m_started)
        start();
    if (m_pendingEnd) {
        m_pendingEnd = false;
        popElement(); // the name stays the start tag's
        return Token::EndElement;
    }
    for (;;) {
        if (m_pos == m_end && !fill()) {
            if (!m_stackStarts.empty())
                failAt(m_end, text(formatstext::kXmlUnexpectedEnd));
            if (!m_seenRoot)
                failAt(m_end, text(formatstext::kXmlNoRoot));
            checkBytes(m_buf.constData(), m_buf.constData() + m_end);
            return Token::EndDocument;
        }
        m_mark = m_pos;
        qsizetype end = 0;
        Token token = Token::EndDocument;
        const Step step = m_buf[m_pos] == '<' ? markupAt(m_pos, &end, &token) : textAt(m_pos, &end);
        if (step == Step::NeedMore) {
            // Text may run to the end of the file; markup may not.
            if (!fill() && m_buf[m_pos] == '<')
                failAt(m_end, text(formatstext::kXmlUnexpectedEnd));
            continue;
        }
        m_pos = end;
        m_atStart = false;
        if (token != Token::EndDocument)
            return token;
    }
}

bool XmlStream::readNextStartElement()
{
    return next() == Token::StartElement;
}

void XmlStream::skipCurrentElement()
{
    for (int depth = 1; depth > 0;) {
        switch (next()) {
        case Token::StartElement:
            ++depth;
            break;
        case Token::EndElement:
            --depth;
            break;
        case Token::EndDocument:
            return;
        }
    }
}

QByteArrayView XmlStream::readElementText()
{
    m_text.clear();
    m_collect = true;
    const Token t = next();
    m_collect = false;
    if (t == Token::StartElement)
        fail(text(formatstext::kXmlElementInValue).arg(QString::fromUtf8(m_localName)));
    return m_text;
}

void XmlStream::readToEnd()
{
    while (next() != Token::EndDocument) {
    }
}

std::optional<QByteArrayView> XmlStream::attribute(QByteArrayView localName)
{
    const char *tag = m_buf.constData() + m_tag;
    for (const Attribute &a : m_attributes) {
        QByteArrayView name(tag + a.name, a.nameSize);
        name = withoutPrefix(name);
        if (name != localName)
            continue;
        if (a.plain)
            return QByteArrayView(tag + a.value, a.valueSize);
        m_value.clear();
        appendText(m_tag + a.value, m_tag + a.value + a.valueSize, true, m_value);
        return QByteArrayView(m_value);
    }
    return std::nullopt;
}

void XmlStream::popElement()
{
    m_stack.resize(size_t(m_stackStarts.back()));
    m_stackStarts.pop_back();
}

void XmlStream::setLocalName()
{
    m_localName = withoutPrefix(m_localName);
}

qsizetype XmlStream::nameEnd(qsizetype i) const
{
    const char *b = m_buf.constData();
    if (i >= m_end || !(kClasses[uchar(b[i])] & kNameStart))
        return i;
    ++i;
    while (i < m_end && (kClasses[uchar(b[i])] & kName))
        ++i;
    return i;
}

// Text up to the next tag. Outside the root only white space may stand;
// inside it, entities must resolve, and a value being read keeps the text.
XmlStream::Step XmlStream::textAt(qsizetype i, qsizetype *end)
{
    const char *b = m_buf.constData();
    const void *lt = std::memchr(b + i, '<', size_t(m_end - i));
    if (!lt && !m_eof)
        return Step::NeedMore;
    const qsizetype e = lt ? static_cast<const char *>(lt) - b : m_end;
    *end = e;
    if (m_collect) {
        appendText(i, e, false, m_text);
    } else if (m_stackStarts.empty()) {
        for (qsizetype k = i; k < e; ++k)
            if (!isSpace(b[k]))
                failAt(k, text(formatstext::kXmlTextOutsideRoot));
    } else if (std::memchr(b + i, '&', size_t(e - i))) {
        m_value.clear();
        appendText(i, e, false, m_value);
    }
    return Step::Done;
}

XmlStream::Step XmlStream::markupAt(qsizetype i, qsizetype *end, Token *token)
{
    const char *b = m_buf.constData();
    const char *p = b + i;
    const char *e = b + m_end;
    if (e - p < 2 || (p[1] == '!' && e - p < 9 && !m_eof))
        return Step::NeedMore; // not yet enough to tell "<![CDATA[" from "<!DOCTYPE"
    if (p[1] == '/') {
        const Step s = endTag(i, end);
        if (s == Step::Done)
            *token = Token::EndElement;
        return s;
    }
    if (p[1] == '?') {
        qsizetype contentEnd = 0;
        const Step s = skipTo(i + 2, "?>", end, &contentEnd);
        if (s == Step::Done) {
            const qsizetype target = nameEnd(i + 2);
            if (target == i + 2)
                failAt(i + 2, text(formatstext::kXmlBadName));
            if (QByteArrayView(b + i + 2, target - i - 2).compare("xml", Qt::CaseInsensitive) == 0 &&
                !m_atStart)
                failAt(i, text(formatstext::kXmlLateDeclaration));
        }
        return s;
    }
    if (startsWith(p, e, "<!--")) {
        qsizetype contentEnd = 0;
        return skipTo(i + 4, "-->", end, &contentEnd);
    }
    if (startsWith(p, e, "<![CDATA[")) {
        if (m_stackStarts.empty())
            failAt(i, text(formatstext::kXmlTextOutsideRoot));
        qsizetype contentEnd = 0;
        const Step s = skipTo(i + 9, "]]>", end, &contentEnd);
        if (s == Step::Done && m_collect)
            m_text.append(b + i + 9, size_t(contentEnd - i - 9));
        return s;
    }
    if (startsWith(p, e, "<!DOCTYPE")) {
        if (m_seenRoot || m_seenDoctype)
            failAt(i, text(formatstext::kXmlMisplacedDoctype));
        const Step s = doctype(i + 9, end);
        m_seenDoctype = s == Step::Done;
        return s;
    }
    if (p[1] == '!')
        failAt(i, text(formatstext::kXmlBadMarkup));
    const Step s = startTag(i, end);
    if (s == Step::Done)
        *token = Token::StartElement;
    return s;
}

XmlStream::Step XmlStream::startTag(qsizetype i, qsizetype *end)
{
    const char *b = m_buf.constData();
    const qsizetype nameStart = i + 1;
    const qsizetype nameStop = nameEnd(nameStart);
    if (nameStop == m_end)
        return Step::NeedMore;
    if (nameStop == nameStart)
        failAt(nameStart, text(formatstext::kXmlBadName));
    m_attributes.clear();
    qsizetype q = nameStop;
    bool empty = false;
    for (;;) {
        const qsizetype spaceStart = q;
        while (q < m_end && isSpace(b[q]))
            ++q;
        if (q == m_end)
            return Step::NeedMore;
        if (b[q] == '>') {
            ++q;
            break;
        }
        if (b[q] == '/') {
            if (q + 1 == m_end)
                return Step::NeedMore;
            if (b[q + 1] != '>')
                failAt(q, text(formatstext::kXmlBadMarkup));
            q += 2;
            empty = true;
            break;
        }
        if (q == spaceStart)
            failAt(q, text(formatstext::kXmlBadAttribute));
        const qsizetype an = q;
        q = nameEnd(q);
        if (q == m_end)
            return Step::NeedMore;
        if (q == an)
            failAt(q, text(formatstext::kXmlBadAttribute));
        const qsizetype anEnd = q;
        while (q < m_end && isSpace(b[q]))
            ++q;
        if (q == m_end)
            return Step::NeedMore;
        if (b[q] != '=')
            failAt(q, text(formatstext::kXmlBadAttribute));
        ++q;
        while (q < m_end && isSpace(b[q]))
            ++q;
        if (q == m_end)
            return Step::NeedMore;
        const char quote = b[q];
        if (quote != '"' && quote != '\'')
            failAt(q, text(formatstext::kXmlBadAttribute));
        const qsizetype vs = q + 1;
        const void *close = std::memchr(b + vs, quote, size_t(m_end - vs));
        if (!close)
            return Step::NeedMore;
        const qsizetype ve = static_cast<const char *>(close) - b;
        bool plain = true;
        for (qsizetype k = vs; k < ve; ++k) {
            const char c = b[k];
            if (c == '<')
                failAt(k, text(formatstext::kXmlBadAttribute));
            if (c == '&' || c == '\t' || c == '\n' || c == '\r')
                plain = false;
        }
        const QByteArrayView aName(b + an, anEnd - an);
        if (int(m_attributes.size()) >= kMaxAttributes)
            failAt(an, text(formatstext::kXmlTooMany));
        for (const Attribute &a : m_attributes)
            if (QByteArrayView(b + i + a.name, a.nameSize) == aName)
                failAt(an, text(formatstext::kXmlRepeatedAttribute).arg(QString::fromUtf8(aName)));
        if (!plain) { // its entities must resolve, whether it is read or not
            m_value.clear();
            appendText(vs, ve, true, m_value);
        }
        m_attributes.push_back({an - i, anEnd - an, vs - i, ve - vs, plain});
        q = ve + 1;
    }

    if (m_stackStarts.empty() && m_seenRoot)
        failAt(i, text(formatstext::kXmlTextOutsideRoot));
    if (int(m_stackStarts.size()) >= kMaxDepth)
        failAt(i, text(formatstext::kXmlTooDeep).arg(kMaxDepth));
    m_seenRoot = true;
    m_stackStarts.push_back(qsizetype(m_stack.size()));
    m_stack.append(b + nameStart, size_t(nameStop - nameStart));
    m_tag = i;
    m_localName = QByteArrayView(b + nameStart, nameStop - nameStart);
    setLocalName();
    m_pendingEnd = empty;
    *end = q;
    return Step::Done;
}

XmlStream::Step XmlStream::endTag(qsizetype i, qsizetype *end)
{
    const char *b = m_buf.constData();
    const qsizetype nameStart = i + 2;
    const qsizetype nameStop = nameEnd(nameStart);
    if (nameStop == m_end)
        return Step::NeedMore;
    qsizetype q = nameStop;
    while (q < m_end && isSpace(b[q]))
        ++q;
    if (q == m_end)
        return Step::NeedMore;
    if (b[q] != '>' || nameStop == nameStart)
        failAt(q, text(formatstext::kXmlBadMarkup));
    const QByteArrayView name(b + nameStart, nameStop - nameStart);
    if (m_stackStarts.empty())
        failAt(i, text(formatstext::kXmlUnopenedEnd).arg(QString::fromUtf8(name)));
    const QByteArrayView open = QByteArrayView(m_stack).sliced(m_stackStarts.back());
    if (open != name)
        failAt(i, text(formatstext::kXmlMismatchedEnd).arg(QString::fromUtf8(name), QString::fromUtf8(open)));
    popElement();
    m_localName = name;
    setLocalName();
    *end = q + 1;
    return Step::Done;
}

// Up to and past `terminator`, searched from `i`.
XmlStream::Step XmlStream::skipTo(qsizetype i, const char *terminator, qsizetype *end, qsizetype *contentEnd)
{
    const QByteArrayView t(terminator);
    const qsizetype at = QByteArrayView(m_buf.constData(), m_end).indexOf(t, std::min(i, m_end));
    if (at < 0)
        return Step::NeedMore;
    *contentEnd = at;
    *end = at + t.size();
    return Step::Done;
}

// A document type, with its internal subset in brackets, read over as a
// whole: its declarations are not used.
XmlStream::Step XmlStream::doctype(qsizetype i, qsizetype *end)
{
    const qsizetype n = doctypeEnd(QByteArrayView(m_buf.constData() + i, m_end - i));
    if (n == 0)
        return Step::NeedMore;
    *end = i + n;
    return Step::Done;
}

qsizetype doctypeEnd(QByteArrayView rest)
{
    int brackets = 0;
    char quote = 0;
    for (qsizetype q = 0; q < rest.size(); ++q) {
        const char c = rest[q];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return q + 1;
        }
    }
    return 0;
}

// The text of [begin, end) with entities and character references resolved
// and line ends made "\n" (a space in an attribute, as XML normalizes it).
void XmlStream::appendText(qsizetype begin, qsizetype end, bool isAttribute, std::string &out)
{
    const char *b = m_buf.constData();
    for (qsizetype k = begin; k < end; ++k) {
        const char c = b[k];
        if (c == '&') {
            const void *semi = std::memchr(b + k + 1, ';', size_t(std::min<qsizetype>(end - k - 1, 12)));
            if (!semi)
                failAt(k, text(formatstext::kXmlBadEntity));
            const qsizetype s = static_cast<const char *>(semi) - b;
            const QByteArrayView ref(b + k + 1, s - k - 1);
            if (ref == "lt") {
                out += '<';
            } else if (ref == "gt") {
                out += '>';
            } else if (ref == "amp") {
                out += '&';
            } else if (ref == "apos") {
                out += '\'';
            } else if (ref == "quot") {
                out += '"';
            } else if (ref.startsWith('#')) {
                const bool hex = ref.size() > 1 && ref[1] == 'x';
                const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
                char32_t v = 0;
                bool ok = !digits.isEmpty() && digits.size() <= 8;
                for (const char d : digits) {
                    int n = -1;
                    if (d >= '0' && d <= '9')
                        n = d - '0';
                    else if (hex && d >= 'a' && d <= 'f')
                        n = d - 'a' + 10;
                    else if (hex && d >= 'A' && d <= 'F')
                        n = d - 'A' + 10;
                    ok = ok && n >= 0;
                    v = v * (hex ? 16 : 10) + char32_t(std::max(n, 0));
                }
                if (!ok || !isXmlChar(v))
                    failAt(k, text(formatstext::kXmlBadEntity));
                appendUtf8(v, out);
            } else {
                failAt(k, text(formatstext::kXmlBadEntity));
            }
            k = s;
        } else if (c == '\r') {
            if (k + 1 < end && b[k + 1] == '\n')
                ++k;
            out += isAttribute ? ' ' : '\n';
        } else if (isAttribute && (c == '\t' || c == '\n')) {
            out += ' ';
        } else {
            out += c;
        }
    }
}

} // namespace formats
