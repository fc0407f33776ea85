/*
 * Turns a deciphered library document into text for the search index, chosen by its trimmed,
 * lower-cased file type. HTML, MHT, RTF, TXT and CSV give a single page 0 with their whole text;
 * PDF and office formats give the pages their extractors return; DOC and DOT go through a
 * converter. canExtract() tells ahead of time whether a type gives text, which lets the source
 * collector skip the rest, and extract() throws for a type it does not handle.
 */
#include "core/search/TextExtractor.h"

#include "core/base/ZarvicError.h"
#include "core/search/ConverterText.h"
#include "core/search/HtmlText.h"
#include "core/search/OfficeText.h"
#include "core/search/PdfText.h"
#include "core/search/RtfText.h"
#include "core/text/AnsiCodec.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace zarvic::core {

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("TextExtractor", text);
}

// An exact comparison: callers trim and lower the type first.
bool isOneOf(const QString& type, std::initializer_list<const char*> types)
{
    for (const char* t : types) {
        if (type == QLatin1String(t))
            return true;
    }
    return false;
}

// Plain text: UTF-16 or UTF-8 by its byte-order mark, UTF-8 when it reads as such, else the
// ANSI code page.
QString plainText(const QByteArray& data)
{
    // A byte-order mark chooses the decoding and is dropped from the text.
    if (data.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(data.mid(2));
    if (data.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(data.mid(2));
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    // Stateless, so the whole buffer is decoded in one call and hasError() reports any invalid
    // sequence; text that is not valid UTF-8 is read in the ANSI code page instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    return utf8.hasError() ? AnsiCodec::toUnicode(data) : text;
}

// Blank text gives no page, which the indexer treats as a document to index by its title only;
// other text is cut at kMaxTextChars.
QList<TextPage> whole(const QString& text)
{
    if (text.trimmed().isEmpty())
        return {};
    return {TextPage{0, text.left(TextExtractor::kMaxTextChars)}};
}
} // namespace

namespace TextExtractor {
bool canExtract(const QString& fileType)
{
    const QString type = fileType.trimmed().toLower();
    if (isOneOf(type, {"htm", "html", "mht", "mhtml", "txt", "csv", "rtf", "pdf", "docx", "dotx",
                       "xlsx", "pptx", "ppsx", "odt", "ott", "ods", "odp"}))
        return true;
    // Any other type counts only when a converter is found for it.
    return !converterFor(type).isEmpty();
}

QList<TextPage> extract(const QByteArray& data, const QString& fileType)
{
    const QString type = fileType.trimmed().toLower();
    if (isOneOf(type, {"htm", "html"}))
        return whole(htmlBytesToText(data, kMaxTextChars));
    if (isOneOf(type, {"mht", "mhtml"}))
        return whole(mhtToText(data, kMaxTextChars));
    if (isOneOf(type, {"txt", "csv"}))
        return whole(plainText(data));
    if (type == QLatin1String("rtf"))
        return whole(rtfToText(data, kMaxTextChars));
    if (type == QLatin1String("pdf"))
        return pdfToText(data);
    if (isOneOf(type, {"docx", "dotx", "xlsx", "pptx", "ppsx", "odt", "ott", "ods", "odp"}))
        return officeToText(data, type);
    if (isOneOf(type, {"doc", "dot"}))
        return whole(convertToText(data, type, kMaxTextChars));
    // The message shows the type as it was given, trimmed but in its own letter case.
    throw ZarvicError(tr("из документов типа «%1» текст не извлекается").arg(fileType.trimmed()));
}
} // namespace TextExtractor

} // namespace zarvic::core
