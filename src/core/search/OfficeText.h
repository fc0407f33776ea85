#pragma once

#include "core/search/TextExtractor.h"

namespace zarvic::core {

// The text of the office formats that are ZIP archives of XML parts (read from memory with
// libzip, parsed with pugixml): DOCX/DOTX (the body, footnotes and endnotes), XLSX (the shared
// and inline strings of the sheets), PPTX/PPSX (one page per slide), ODT/OTT/ODS/ODP (the
// content). Throws ZarvicError when the archive or a part cannot be read; a part is read up to
// TextExtractor::kMaxPartBytes.
QList<TextPage> officeToText(const QByteArray& data, const QString& lowerType);

} // namespace zarvic::core
