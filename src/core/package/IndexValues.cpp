/*
 * Reads index values straight from the pugixml tree and checks raw index bytes. bytes() points
 * into the parsed document without copying. toText() turns UTF-8 into a QString and keeps any
 * leading byte-order marks. firstNonXmlChar() finds the first byte XML 1.0 cannot hold, and
 * nestsDeeperThan() bounds nesting before any recursive walk. replaceCharRefs() applies the
 * index's character-reference rule through one template shared by QString and QByteArray.
 */
#include "core/package/IndexValues.h"

#include <cstdint>
#include <cstring>

#include <pugixml.hpp>

namespace zarvic::core {

namespace {
// Code units as int let the template compare QChar and char text alike; a char is read unsigned,
// so bytes 0x80 and up never come out negative.
int unit(QChar c)
{
    return c.unicode();
}

int unit(char c)
{
    return static_cast<unsigned char>(c);
}

// position of the first "&#" at or after `from`, or -1.
template <typename Char> qsizetype findRef(const Char* text, qsizetype size, qsizetype from)
{
    // Stops one short of the end because a match needs two units, so a text of size 0 or 1 gives
    // -1.
    for (qsizetype i = from; i + 1 < size; ++i) {
        if (unit(text[i]) == '&' && unit(text[i + 1]) == '#')
            return i;
    }
    return -1;
}

template <typename Char, typename Out> bool replaceRefs(const Char* text, qsizetype size, Out& out)
{
    qsizetype at = findRef(text, size, 0);
    if (at < 0)
        return false;
    // Each replacement shortens the text and everything else is copied as it is, so the result
    // never outgrows this reservation.
    out.reserve(out.size() + size);
    qsizetype from = 0;
    while (at >= 0) {
        qsizetype p = at + 2;
        int value = -1;
        qsizetype digits = 0;
        // Reads at most three digits, and value stays -1 when none follow. "&#9;" gives 9 with p
        // on the ';'. "&#1234;" stops with p on '4', which is no ';', so that reference stays as
        // written.
        while (p < size && digits < 3 && unit(text[p]) >= '0' && unit(text[p]) <= '9') {
            value = (value < 0 ? 0 : value * 10) + (unit(text[p]) - '0');
            ++p;
            ++digits;
        }
        // "&#0;" and "&#31;" qualify; "&#09;" has a leading zero and "&#32;" is above 31, so
        // neither does.
        const bool canonical = digits == 1 || (digits == 2 && unit(text[at + 2]) != '0');
        if (canonical && value <= 31 && p < size && unit(text[p]) == ';') {
            out.append(text + from, at - from);
            out.append(Char(char(value)));
            from = p + 1;
            at = findRef(text, size, from);
        } else {
            // An unreplaced "&#" stays in the text, and the search resumes one unit on, so
            // "&#&#5;" still finds the second reference.
            at = findRef(text, size, at + 1);
        }
    }
    // When "&#" occurs but no reference qualifies, the whole text is still appended and true is
    // returned.
    out.append(text + from, size - from);
    return true;
}
} // namespace

namespace IndexValues {
Bytes bytes(const pugi::xml_node& element, const char* name)
{
    const char* value = nullptr;
    // An attribute takes precedence over a child element of the same name.
    if (const pugi::xml_attribute attr = element.attribute(name)) {
        value = attr.value();
    } else if (const pugi::xml_node child = element.child(name)) {
        // Only text and CDATA children count; comments and elements among them are passed over. A
        // child element with no text leaves value null, which gives an empty Bytes.
        for (pugi::xml_node c = child.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata)
                continue;
            if (value)
                return {}; // several pieces
            value = c.value();
        }
    }
    // The pointer refers to the document's own storage and stays valid only while the document
    // lives.
    return value ? Bytes{value, qsizetype(std::strlen(value))} : Bytes{};
}

bool isAscii(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return false;
    }
    return true;
}

QString toText(const char* data, qsizetype size)
{
    qsizetype marks = 0;
    // Counts whole three-byte marks at the start: the bytes EF BB BF EF BB BF 41 give two marks
    // and the text U+FEFF U+FEFF A.
    while (size - 3 * marks >= 3 && std::memcmp(data + 3 * marks, "\xEF\xBB\xBF", 3) == 0)
        ++marks;
    if (marks == 0)
        return QString::fromUtf8(data, size);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(data + 3 * marks, size - 3 * marks);
}

bool nestsDeeperThan(const pugi::xml_node& document, int maxDepth)
{
    // Depth counts steps down from the top-level nodes. A root element holding an element that
    // holds text reaches depth 2.
    int depth = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (const pugi::xml_node child = node.first_child()) {
            if (++depth > maxDepth)
                return true;
            node = child;
            continue;
        }
        // Climbs while the node is the last of its siblings; reaching the document node ends the
        // walk.
        while (node && !node.next_sibling() && node != document) {
            node = node.parent();
            --depth;
        }
        if (!node || node == document)
            break;
        node = node.next_sibling();
    }
    return false;
}

qsizetype firstNonXmlChar(const char* data, qsizetype size)
{
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    auto continuation = [&](qsizetype at) { return at < size && (s[at] & 0xC0) == 0x80; };
    qsizetype i = 0;
    while (i < size) {
        // An index is mostly Base64 and markup: eight printable ASCII bytes (0x20-0x7F) at a
        // time pass at once; a word with anything else goes byte by byte.
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, s + i, sizeof word);
            // The first test rejects any byte with its high bit set. With every high bit clear,
            // subtracting 0x20 from each byte borrows into the high bit only where a byte is below
            // 0x20, so the second test catches controls, tab and line ends. Such bytes go to the
            // byte path below.
            if ((word & kHigh) != 0 || ((word - 0x20 * kOnes) & ~word & kHigh) != 0)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned c = s[i];
        if (c < 0x80) {
            if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D)
                return i;
            ++i;
            continue;
        }
        // The second byte's range excludes overlong forms, surrogates (ED A0-BF) and code
        // points past U+10FFFF.
        unsigned low = 0x80, high = 0xBF;
        int length = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            // Lead bytes 0x80-0xC1 and 0xF5-0xFF are rejected here; these are stray continuations,
            // overlong two-byte leads and leads beyond U+10FFFF.
            return i;
        }
        if (i + 1 >= size || s[i + 1] < low || s[i + 1] > high)
            return i;
        // Once this loop passes, byte i+2 of a three-byte sequence exists, so the U+FFFE/U+FFFF
        // test may read it.
        for (int k = 2; k < length; ++k) {
            if (!continuation(i + k))
                return i;
        }
        // U+FFFE and U+FFFF are not characters.
        if (c == 0xEF && s[i + 1] == 0xBF && (s[i + 2] == 0xBE || s[i + 2] == 0xBF))
            return i;
        i += length;
    }
    return -1;
}

bool replaceCharRefs(const QChar* text, qsizetype size, QString& out)
{
    return replaceRefs(text, size, out);
}

bool replaceCharRefs(const char* text, qsizetype size, QByteArray& out)
{
    return replaceRefs(text, size, out);
}
} // namespace IndexValues

} // namespace zarvic::core
