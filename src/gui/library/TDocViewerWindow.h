#pragma once

#include "gui/widgets/TAbstractForm.h"

class TNavigatorFrame;

// The HTML document viewer window.
class TDocViewerWindow : public TAbstractForm
{
    Q_OBJECT
public:
    explicit TDocViewerWindow(QWidget* parent = nullptr);
    // Prepares HTM/HTML files (image references, style sheet), then shows the file at `anchor`.
    void ShowHtml(const QString& fileName, const QString& anchor);
    void ShowText(const QStringList& lines);
    TNavigatorFrame* Navigator() const { return m_navigator; }

    // The page with its image references pointed into the images folder.
    static QString TranslateResourceDir(const QString& html);
    // The style sheet COMMONCSS inserted before the first "</head>" (any case); unchanged without
    // one.
    static QString AddStyleSheet(const QString& html);

private:
    TNavigatorFrame* m_navigator;
};
