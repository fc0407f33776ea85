#include "core/package/IndexValues.h"

#include <cstring>

#include <pugixml.hpp>

namespace {
int unit(QChar c)
{
    return c.unicode();
}

int unit(char c)
{
    return static_cast<unsigned char>(c);
}

// Position of the first "&#" at or after `from`, or -1.
template <typename Char> qsizetype findRef(const Char* text, qsizetype size, qsizetype from)
{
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
    out.reserve(out.size() + size);
    qsizetype from = 0;
    while (at >= 0) {
        qsizetype p = at + 2;
        int value = -1;
        qsizetype digits = 0;
        while (p < size && digits < 3 && unit(text[p]) >= '0' && unit(text[p]) <= '9') {
            value = (value < 0 ? 0 : value * 10) + (unit(text[p]) - '0');
            ++p;
            ++digits;
        }
        const bool canonical = digits == 1 || (digits == 2 && unit(text[at + 2]) != '0');
        if (canonical && value <= 31 && p < size && unit(text[p]) == ';') {
            out.append(text + from, at - from);
            out.append(Char(char(value)));
            from = p + 1;
            at = findRef(text, size, from);
        } else {
            at = findRef(text, size, at + 1);
        }
    }
    out.append(text + from, size - from);
    return true;
}
} // namespace

namespace IndexValues {
Bytes bytes(const pugi::xml_node& element, const char* name)
{
    const char* value = nullptr;
    if (const pugi::xml_attribute attr = element.attribute(name)) {
        value = attr.value();
    } else if (const pugi::xml_node child = element.child(name)) {
        for (pugi::xml_node c = child.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata)
                continue;
            if (value)
                return {}; // several pieces
            value = c.value();
        }
    }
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

bool replaceCharRefs(const QChar* text, qsizetype size, QString& out)
{
    return replaceRefs(text, size, out);
}

bool replaceCharRefs(const char* text, qsizetype size, QByteArray& out)
{
    return replaceRefs(text, size, out);
}
} // namespace IndexValues
