#pragma once

#include "gui/widgets/AbstractForm.h"

class NavigatorFrame;

// The HTML document viewer window.
class DocViewerWindow : public AbstractForm
{
    Q_OBJECT
public:
    explicit DocViewerWindow(QWidget* parent = nullptr);
    // Prepares HTM/HTML files (image references, style sheet), then shows the file at `anchor`.
    void ShowHtml(const QString& fileName, const QString& anchor);
    void ShowText(const QStringList& lines);
    NavigatorFrame* Navigator() const { return m_navigator; }

    // The page with its image references pointed into the images folder.
    static QString TranslateResourceDir(const QString& html);
    // The style sheet COMMONCSS inserted before the first "</head>" (any case); unchanged without
    // one.
    static QString AddStyleSheet(const QString& html);

private:
    NavigatorFrame* m_navigator;
};
