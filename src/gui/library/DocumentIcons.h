#pragma once

class QIcon;
class QString;

namespace zarvic::gui {

// The icon of a library document by its file type (FILETYPE, any letter case): one icon for each
// kind - web page (HTM, HTML, MHT), PDF, text (TXT), word-processor document (DOC, DOCX, DOT,
// RTF, ODT) and any other file or none - drawn once and shared by every document of that kind,
// however many the library holds.
const QIcon& documentIcon(const QString& fileType);

} // namespace zarvic::gui
