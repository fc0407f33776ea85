#pragma once

#include <QString>
#include <QStringList>

namespace zarvic::core {
class Content;
}

namespace zarvic::gui {
using namespace zarvic::core;

// Opens each document by its type: PDF in the program's PDF viewer, HTM/HTML/MHT in the HTML
// viewer, TXT as text inside the program, DOC/RTF/DOT read-only in an outside word processor,
// anything else with the desktop's application for the file.
void installDocumentOpener(Content& global);
void openDocumentFile(const QString& file, const QString& fileType, const QString& bookmark);

// The HTML viewer: a document file (HTM and HTML files get the image references and the style
// sheet first) at `anchor`; with `highlight`, those words are marked wherever they occur as whole
// words (any letter case) and the page scrolls to the first.
void showHtmlDocument(const QString& fileName, const QString& anchor,
                      const QStringList& highlight = {});
// Generated HTML in the HTML viewer, captioned `caption`, with words marked as above.
void showTextDocument(const QStringList& lines, const QString& caption,
                      const QStringList& highlight = {});
// A plain-text document shown inside the program (UTF-8, with or without a byte order mark, else
// the ANSI code page), in a fixed-width font, with words marked as above.
void showPlainTextDocument(const QString& fileName, const QStringList& highlight = {});
// The page that shows `text` as it is.
QStringList plainTextPage(const QString& text);
// The PDF viewer at page `anchor` (a whole number above 0; anything else shows the first page).
void showPdfDocument(const QString& fileName, const QString& anchor);
// A word-processor document, read-only, in LibreOffice where installed, else the desktop's
// application. Throws ZarvicError "Не могу открыть файл %s\r\nВозможная причина: %s" when nothing
// can open it.
void showWordDocument(const QString& fileName, const QString& bookmark);

} // namespace zarvic::gui
