#pragma once

#include <QByteArray>
#include <QString>

namespace zarvic::core {

// Binary Word documents (DOC, DOT) through catdoc, when it is installed. The document goes to
// the converter on its standard input; nothing is written to disk.
// The converter program for this (lower-case) type, or empty when none is installed.
QString converterFor(const QString& lowerType);
// The converter's UTF-8 output. Throws ZarvicError when the converter fails, gives no output,
// or takes longer than TextExtractor::kConverterTimeoutMs.
QString convertToText(const QByteArray& data, const QString& lowerType, qsizetype maxChars);

} // namespace zarvic::core
