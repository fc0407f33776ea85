#pragma once

#include <QByteArray>
#include <QString>

namespace pugi {
class xml_node;
}

// Reading index values from the parsed document without building texts on the way: the loader
// uses these where a value has its usual form and goes the general way (TIndexReader::rawValue,
// replaceCharRefs) otherwise.
namespace IndexValues {
// The bytes of value `name` of `element` as the document holds them: the attribute, else the
// single text or CDATA child of the first child element of that name. Values that are missing,
// empty or in several pieces give size 0 (the general way tells null from empty text).
struct Bytes
{
    const char* data = nullptr;
    qsizetype size = 0;
};
Bytes bytes(const pugi::xml_node& element, const char* name);

bool isAscii(const char* data, qsizetype size);

// The character reference rule of the index: appends the text with every "&#N;" (N = 0..31 in
// plain decimal, no leading zero) turned into that character to `out`. Returns false, leaving
// `out` as it was, when the text has no "&#" at all.
bool replaceCharRefs(const QChar* text, qsizetype size, QString& out);
bool replaceCharRefs(const char* text, qsizetype size, QByteArray& out);
} // namespace IndexValues
