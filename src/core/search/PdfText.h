#pragma once

#include "core/search/TextExtractor.h"

namespace zarvic::core {

// The text of a PDF, one TextPage per page with text (poppler), pages numbered from 1.
// Throws ZarvicError when the file is not a PDF that opens without a password.
QList<TextPage> pdfToText(const QByteArray& data);

} // namespace zarvic::core
