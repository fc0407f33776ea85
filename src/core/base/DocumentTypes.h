#pragma once

#include <QString>

namespace zarvic::core {

// The file types the program treats as documents: the only types a library document may have,
// and the only files it hands to the desktop or an office program. Programs, scripts, desktop
// entries and anything else are never opened.
namespace DocumentTypes {
// True for a document type, given as a file extension without the dot, in any letter case
// ("PDF", "docx").
bool isDocumentType(const QString& extension);
// The types, for messages: "HTML, MHT, TXT, PDF, RTF, DOC, DOCX, ODT, XLS, XLSX, PPT, PPTX".
QString listForMessages();
} // namespace DocumentTypes

} // namespace zarvic::core
