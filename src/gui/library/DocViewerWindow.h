#pragma once

#include "gui/widgets/AbstractForm.h"

namespace zarvic::gui {

class NavigatorFrame;

// The HTML document viewer window.
class DocViewerWindow : public AbstractForm
{
    Q_OBJECT
public:
    explicit DocViewerWindow(QWidget* parent = nullptr);
    // Prepares HTM/HTML files (image references, style sheet), then shows the file at `anchor`.
    void showHtml(const QString& fileName, const QString& anchor);
    void showText(const QStringList& lines);
    NavigatorFrame* navigator() const { return m_navigator; }
    // Asks for a file name and writes the page there as a PDF document with margins (Ctrl+S).
    void saveAsPdf();

    // The name a saved page gets: ".pdf" added when the file name has no extension.
    static QString pdfFileName(const QString& path);

    // The page with its image references pointed into the images folder.
    static QString translateResourceDir(const QString& html);
    // The style sheet COMMONCSS inserted before the first "</head>" (any case); unchanged without
    // one.
    static QString addStyleSheet(const QString& html);

private:
    NavigatorFrame* m_navigator;
};

} // namespace zarvic::gui
