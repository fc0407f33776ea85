/*
 * Turns HTML pages and MHT web archives into plain text. htmlBytesToText chooses the encoding, and
 * parse runs libxml2's recovering HTML parser. documentText walks the tree without recursion and
 * feeds a TextCollector, which flattens whitespace, breaks lines at block elements and stops at
 * maxChars. mhtToText splits a multipart archive at its boundary and undoes each text/html part's
 * transfer encoding and charset. Each decoded part goes through htmlFragmentToText with the
 * characters still left.
 */
#include "core/search/HtmlText.h"

#include "core/text/AnsiCodec.h"

#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>

namespace zarvic::core {

namespace {
// Elements whose end (or start) ends a line of text.
bool isBlock(const char* name)
{
    static const char* const blocks[] = {
        "p",     "div",   "br",    "li",      "ul",      "ol",   "dl",      "dt",
        "dd",    "tr",    "table", "h1",      "h2",      "h3",   "h4",      "h5",
        "h6",    "pre",   "hr",    "section", "article", "body", "caption", "blockquote",
        "title", "thead", "tbody", "tfoot",   "address", "form", "header",  "footer"};
    // Names are compared exactly, with letter case significant.
    for (const char* block : blocks) {
        if (std::strcmp(name, block) == 0)
            return true;
    }
    return false;
}

// Elements whose content is no text of the page.
bool isHidden(const char* name)
{
    return std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 ||
           std::strcmp(name, "noscript") == 0 || std::strcmp(name, "template") == 0 ||
           std::strcmp(name, "object") == 0 || std::strcmp(name, "iframe") == 0;
}

class TextCollector
{
public:
    explicit TextCollector(qsizetype maxChars) : m_maxChars(maxChars) {}

    // Once full, addText and endLine add nothing, and documentText stops walking.
    bool full() const { return m_text.size() >= m_maxChars; }

    void addText(const xmlChar* content)
    {
        if (!content || full())
            return;
        QString piece = QString::fromUtf8(reinterpret_cast<const char*>(content));
        if (piece.isEmpty())
            return;
        // Non-breaking spaces, tabs and line ends inside text become spaces, so only endLine puts
        // newlines in the result.
        for (QChar& c : piece) {
            if (c == QChar(0xA0) || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
                c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        }
        // Appends only what still fits, so m_text never grows past m_maxChars.
        m_text += piece.left(m_maxChars - m_text.size());
    }

    void endLine()
    {
        // Adds no newline at the very start, never a second one in a row, and none once full.
        // Several blocks ending together therefore give a single line break.
        if (!m_text.isEmpty() && !m_text.endsWith(QLatin1Char('\n')) && !full())
            m_text += QLatin1Char('\n');
    }

    QString text() const
    {
        static const QRegularExpression blanks(QStringLiteral("[ ]{2,}"));
        QString result = m_text;
        // Runs of two or more spaces become one. Newlines are untouched, so a space can remain
        // beside a newline; only the two ends are trimmed.
        result.replace(blanks, QStringLiteral(" "));
        return result.trimmed();
    }

private:
    qsizetype m_maxChars;
    QString m_text;
};

// Walks the tree without recursion: a page may nest elements as deep as it likes.
QString documentText(htmlDocPtr doc, qsizetype maxChars)
{
    TextCollector out(maxChars);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNodePtr node = root;
    while (node && !out.full()) {
        bool descend = false;
        // Comments and other node types give nothing and are not entered.
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            out.addText(node->content);
        } else if (node->type == XML_ELEMENT_NODE) {
            const char* name = reinterpret_cast<const char*>(node->name);
            // A hidden element is neither entered nor treated as a line; the walk goes on to its
            // next sibling.
            if (!isHidden(name)) {
                // A block breaks the line here and again when the climb below leaves it. td and th
                // add a space so the cells of a row do not run together.
                if (isBlock(name))
                    out.endLine();
                else if (std::strcmp(name, "td") == 0 || std::strcmp(name, "th") == 0)
                    out.addText(reinterpret_cast<const xmlChar*>(" "));
                descend = node->children != nullptr;
            }
        }
        if (descend) {
            node = node->children;
            continue;
        }
        // Up until a node with a next sibling, ending the lines of the blocks left.
        while (node && node != root && !node->next) {
            node = node->parent;
            if (node && node->type == XML_ELEMENT_NODE &&
                isBlock(reinterpret_cast<const char*>(node->name)))
                out.endLine();
        }
        if (!node || node == root)
            break;
        node = node->next;
    }
    return out.text();
}

QString parse(const char* data, int size, const char* encoding, qsizetype maxChars)
{
    // An empty or negative size gives empty text without calling the parser.
    if (size <= 0)
        return QString();
    // RECOVER keeps whatever a broken page parses to, NOERROR and NOWARNING silence reports, and
    // NONET forbids network access while parsing.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                        HTML_PARSE_NONET | HTML_PARSE_NOBLANKS | HTML_PARSE_COMPACT;
    // A null encoding leaves libxml2 to take the encoding from the page itself.
    htmlDocPtr doc = htmlReadMemory(data, size, nullptr, encoding, options);
    if (!doc)
        return QString();
    const QString text = documentText(doc, maxChars);
    // The collector has already copied the text into a QString, so the tree can be freed here.
    xmlFreeDoc(doc);
    return text;
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

bool declaresCharset(const QByteArray& html)
{
    // Any "charset" in the first 8 KiB counts, letter case ignored, whether or not it sits in a
    // meta tag.
    return html.left(8192).toLower().contains("charset");
}

// libxml2 takes an int size; larger pages are cut (the text is bounded anyway).
int boundedSize(qsizetype size)
{
    // A 512 MiB cap keeps the size within int.
    return int(std::min<qsizetype>(size, 512 * 1024 * 1024));
}
} // namespace

QString htmlBytesToText(const QByteArray& html, qsizetype maxChars)
{
    // A leading byte-order mark is skipped and forces UTF-8, whatever the page declares.
    if (html.startsWith("\xEF\xBB\xBF"))
        return parse(html.constData() + 3, boundedSize(html.size() - 3), "UTF-8", maxChars);
    // A page without a charset of its own is UTF-8 when it reads as such (as the viewer shows
    // it), else text in the ANSI code page.
    if (!declaresCharset(html)) {
        if (isValidUtf8(html))
            return parse(html.constData(), boundedSize(html.size()), "UTF-8", maxChars);
        // Decoded from the ANSI code page and re-encoded as UTF-8, so libxml2 can be told a single
        // encoding.
        const QByteArray utf8 = AnsiCodec::toUnicode(html).toUtf8();
        return parse(utf8.constData(), boundedSize(utf8.size()), "UTF-8", maxChars);
    }
    // A declared charset is left for libxml2 to read from the page.
    return parse(html.constData(), boundedSize(html.size()), nullptr, maxChars);
}

QString htmlFragmentToText(const QString& html, qsizetype maxChars)
{
    const QByteArray utf8 = html.toUtf8();
    return parse(utf8.constData(), boundedSize(utf8.size()), "UTF-8", maxChars);
}

// --- web archives -----------------------------------------------------------------------------

namespace {
struct MimePart
{
    QByteArray headers; // lower-cased
    QByteArray body;
};

// The value of a parameter ("boundary", "charset") in lower-cased headers, from `original`
// at the same position (a boundary keeps its letter case).
QByteArray parameter(const QByteArray& lower, const QByteArray& original, const QByteArray& name)
{
    // Searches the lower-cased copy, so "Boundary=" matches too, then reads the value from the
    // original at the same offset. toLower keeps every byte in place, so the offsets agree.
    const qsizetype at = lower.indexOf(name + '=');
    if (at < 0)
        return QByteArray();
    qsizetype from = at + name.size() + 1;
    // boundary="----=_Part_1" gives ----=_Part_1; a quote that is never closed gives empty.
    if (from < original.size() && original[from] == '"') {
        const qsizetype end = original.indexOf('"', from + 1);
        return end < 0 ? QByteArray() : original.mid(from + 1, end - from - 1);
    }
    // An unquoted value runs to ';', a line end, a space or a tab.
    qsizetype end = from;
    while (end < original.size() && original[end] != ';' && original[end] != '\r' &&
           original[end] != '\n' && original[end] != ' ' && original[end] != '\t')
        ++end;
    return original.mid(from, end - from);
}

qsizetype headerEnd(const QByteArray& data, qsizetype from, qsizetype& bodyStart)
{
    // The earlier blank line of either style ends the headers. For "A: b\n\nbody" it returns 4
    // with bodyStart 6; with no blank line, both sit at the end of the data.
    const qsizetype crlf = data.indexOf("\r\n\r\n", from);
    const qsizetype lf = data.indexOf("\n\n", from);
    if (crlf >= 0 && (lf < 0 || crlf <= lf)) {
        bodyStart = crlf + 4;
        return crlf;
    }
    if (lf >= 0) {
        bodyStart = lf + 2;
        return lf;
    }
    bodyStart = data.size();
    return data.size();
}

QByteArray decodeQuotedPrintable(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '=') {
            out += c;
            continue;
        }
        // An '=' at a line end is a soft break: both vanish, joining the two lines.
        if (i + 1 < in.size() && (in[i + 1] == '\r' || in[i + 1] == '\n')) { // soft break
            ++i;
            if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n')
                ++i;
            continue;
        }
        // "=3D" gives '='. When the two bytes are not hex digits, or too few bytes remain, the '='
        // is kept as it is.
        if (i + 2 < in.size()) {
            bool ok = false;
            const int value = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString decodeCharset(const QByteArray& bytes, const QByteArray& charset)
{
    // Without a declared charset, text that reads as UTF-8 is taken as UTF-8, else as the ANSI
    // code page.
    if (charset.isEmpty())
        return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : AnsiCodec::toUnicode(bytes);
    const QString name = QString::fromLatin1(charset).toLower();
    if (name == QLatin1String("windows-1251") || name == QLatin1String("cp1251"))
        return AnsiCodec::toUnicode(bytes);
    QStringDecoder decoder(charset.constData());
    // A charset name QStringDecoder does not know falls back to the ANSI code page.
    if (!decoder.isValid())
        return AnsiCodec::toUnicode(bytes);
    return decoder.decode(bytes);
}
} // namespace

QString mhtToText(const QByteArray& mht, qsizetype maxChars)
{
    qsizetype bodyStart = 0;
    // The archive's own headers end at its first blank line, and the boundary is taken from them.
    const QByteArray top = mht.left(headerEnd(mht, 0, bodyStart));
    const QByteArray boundary = parameter(top.toLower(), top, "boundary");
    // Without a boundary the whole file is read as one HTML page.
    if (boundary.isEmpty())
        return htmlBytesToText(mht, maxChars);

    const QByteArray delimiter = "--" + boundary;
    QString text;
    qsizetype at = mht.indexOf(delimiter, bodyStart);
    // Each delimiter opens a part that runs to the next delimiter or to the end of the file. The
    // character budget is checked before each part.
    while (at >= 0 && text.size() < maxChars) {
        qsizetype partStart = at + delimiter.size();
        // Two dashes right after the delimiter mark the closing delimiter.
        if (mht.mid(partStart, 2) == "--")
            break; // the closing delimiter
        const qsizetype next = mht.indexOf(delimiter, partStart);
        const qsizetype partEnd = next < 0 ? mht.size() : next;
        qsizetype partBody = 0;
        // The part's headers start right after the delimiter, so they include the rest of that
        // line. A part whose blank line lies beyond its end has no headers and is skipped.
        const qsizetype headersEnd = headerEnd(mht, partStart, partBody);
        if (headersEnd < partEnd) {
            const QByteArray headers = mht.mid(partStart, headersEnd - partStart);
            const QByteArray lower = headers.toLower();
            // Only text/html parts count; images and any other parts are passed over.
            if (lower.contains("content-type: text/html") ||
                lower.contains("content-type:text/html")) {
                QByteArray body = mht.mid(partBody, partEnd - partBody);
                // Transfer encodings are looked for anywhere in the part's headers, and
                // quoted-printable is tested first.
                if (lower.contains("quoted-printable"))
                    body = decodeQuotedPrintable(body);
                else if (lower.contains("base64"))
                    body = QByteArray::fromBase64(body);
                const QString html = decodeCharset(body, parameter(lower, headers, "charset"));
                if (!text.isEmpty())
                    text += QLatin1Char('\n');
                // Each part gets what is left of maxChars, after the joining newline has been
                // counted.
                text += htmlFragmentToText(html, maxChars - text.size());
            }
        }
        at = next;
    }
    return text;
}

} // namespace zarvic::core
