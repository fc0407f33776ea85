#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace zarvic::core {

// One piece of a document's text: a page of a paged document (PDF, a presentation's slide), or
// the whole text of any other (page 0).
struct TextPage
{
    int page = 0;
    QString text;
};

// The text of a library document, for the search index. Documents come from the package and
// are outside input: every extractor reads the bytes it is given (nothing is written to disk),
// stops at the bounds below, and a document it cannot read gives an error, never a crash.
namespace TextExtractor {
// The most text one document gives, in characters: what lies beyond is not indexed.
constexpr qsizetype kMaxTextChars = 32 * 1024 * 1024;
// The most bytes one part of an office document (an XML file inside its ZIP) may inflate to.
constexpr qint64 kMaxPartBytes = 64 * 1024 * 1024;
// The most pages of one PDF that are read.
constexpr int kMaxPages = 20000;
// How long a converter program (catdoc) may take for one document, in milliseconds.
constexpr int kConverterTimeoutMs = 20000;

// Whether documents of this file type (any letter case, without the dot) give text: HTM,
// HTML, MHT, MHTML, TXT, CSV, RTF, PDF, DOCX, DOTX, XLSX, PPTX, PPSX, ODT, OTT, ODS, ODP, and
// DOC, DOT when catdoc is installed.
bool canExtract(const QString& fileType);
// The text of a document of `fileType`. Throws ZarvicError with the reason (Russian) when the
// document cannot be read: damaged, enciphered, or of a type without an extractor.
QList<TextPage> extract(const QByteArray& data, const QString& fileType);
} // namespace TextExtractor

} // namespace zarvic::core
