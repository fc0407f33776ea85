/*
 * Decides which file extensions count as documents by looking them up, lower-cased, in one fixed
 * set, and gives a fixed list of type names for messages.
 */
#include "core/base/DocumentTypes.h"

#include <QSet>
#include <QStringList>

namespace zarvic::core {

namespace DocumentTypes {
bool isDocumentType(const QString& extension)
{
    // Word-processor, spreadsheet and presentation files without macros, web pages and archives,
    // plain text and PDF.
    static const QSet<QString> types = {
        QStringLiteral("htm"),   QStringLiteral("html"), QStringLiteral("mht"),
        QStringLiteral("mhtml"), QStringLiteral("txt"),  QStringLiteral("pdf"),
        QStringLiteral("rtf"),   QStringLiteral("doc"),  QStringLiteral("docx"),
        QStringLiteral("dot"),   QStringLiteral("dotx"), QStringLiteral("odt"),
        QStringLiteral("ott"),   QStringLiteral("xls"),  QStringLiteral("xlsx"),
        QStringLiteral("ods"),   QStringLiteral("csv"),  QStringLiteral("ppt"),
        QStringLiteral("pptx"),  QStringLiteral("pps"),  QStringLiteral("ppsx"),
        QStringLiteral("odp")};
    // Lower-casing makes "PDF" and "Pdf" match. The extension must come without its dot, so ".pdf"
    // is not found.
    return types.contains(extension.toLower());
}

QString listForMessages()
{
    // This is fixed text, not built from the set above, so editing the set leaves it unchanged.
    return QStringLiteral("HTML, MHT, TXT, PDF, RTF, DOC, DOCX, ODT, XLS, XLSX, PPT, PPTX");
}
} // namespace DocumentTypes

} // namespace zarvic::core
