#pragma once

#include <QByteArray>
#include <QString>

namespace zarvic::core {

// The visible text of an HTML page, parsed by libxml2's HTML parser (which mends broken
// markup): paragraphs, headings, list items, table cells and line breaks end a line; scripts,
// styles and comments give nothing. The page's own charset decides the encoding; a page without
// one is read as UTF-8 when it is valid UTF-8, else in the ANSI code page. At most `maxChars`
// characters come back.
QString htmlBytesToText(const QByteArray& html, qsizetype maxChars);
// The same for HTML held as text (the course pages of the index).
QString htmlFragmentToText(const QString& html, qsizetype maxChars);
// The HTML of a web archive (MHT, a MIME multipart message): every text/html part, decoded from
// its transfer encoding (quoted-printable, base64) and charset, joined. A file that is no
// multipart message is taken as HTML as a whole.
QString mhtToText(const QByteArray& mht, qsizetype maxChars);

} // namespace zarvic::core
