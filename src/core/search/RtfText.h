#pragma once

#include <QByteArray>
#include <QString>

namespace zarvic::core {

// The text of an RTF document: paragraphs, line breaks and tabs are kept, formatting,
// font and colour tables, pictures, objects and field instructions are dropped. "\'hh" bytes
// are read in the document's code page (\ansicpg, Windows-1251 when it names none or one
// this program does not know), "\uN" characters as Unicode. Groups nested deeper than
// kMaxRtfDepth give no text. At most `maxChars` characters come back.
constexpr int kMaxRtfDepth = 512;
QString rtfToText(const QByteArray& rtf, qsizetype maxChars);

} // namespace zarvic::core
