#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

namespace pugi {
class xml_node;
}

namespace zarvic::core {

// Reading index values from the parsed document without building texts on the way: the loader
// uses these where a value has its usual form and goes the general way (IndexReader::rawValue,
// replaceCharRefs) otherwise.
namespace IndexValues {
// The bytes of value `name` of `element` as the document holds them: the attribute, else the
// single text or CDATA child of the first child element of that name. m_values that are missing,
// empty or in several pieces give size 0 (the general way tells null from empty text).
struct Bytes
{
    const char* data = nullptr;
    qsizetype size = 0;
};
Bytes bytes(const pugi::xml_node& element, const char* name);

bool isAscii(const char* data, qsizetype size);

// The text of UTF-8 bytes exactly as stored: byte-order marks at the start are characters of the
// value too (QString::fromUtf8 would drop the first).
QString toText(const char* data, qsizetype size);
inline QString toText(const char* text)
{
    return toText(text, qsizetype(std::strlen(text)));
}
inline QString toText(const QByteArray& bytes)
{
    return toText(bytes.constData(), bytes.size());
}

// True when the parsed document nests elements deeper than `maxDepth` levels (the document
// node itself not counted). Walks without recursion, so it can be asked of any document before
// anything that recurses over nodes (freeing a node frees its subtree recursively).
bool nestsDeeperThan(const pugi::xml_node& document, int maxDepth);
// How deep an index may nest: the format uses four levels (root, record, value, text).
constexpr int kMaxIndexDepth = 256;

// The offset of the first byte of `data` that does not start a character XML 1.0 allows (tab,
// line feed, carriage return, U+0020-U+D7FF, U+E000-U+FFFD, U+10000-U+10FFFF) in well-formed
// UTF-8: a C0 control, U+FFFE, U+FFFF, a surrogate, or a malformed sequence. -1 when all are.
qsizetype firstNonXmlChar(const char* data, qsizetype size);

// The character reference rule of the index: appends the text with every "&#N;" (N = 0..31 in
// plain decimal, no leading zero) turned into that character to `out`. Returns false, leaving
// `out` as it was, when the text has no "&#" at all.
bool replaceCharRefs(const QChar* text, qsizetype size, QString& out);
bool replaceCharRefs(const char* text, qsizetype size, QByteArray& out);
} // namespace IndexValues

} // namespace zarvic::core
