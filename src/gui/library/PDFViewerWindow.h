#pragma once

#include "gui/widgets/AbstractForm.h"

class QPdfDocument;
class QPdfSearchModel;
class QPdfView;
class QLabel;

namespace zarvic::gui {

class FindBar;

// The PDF viewer: one page at a time, opened at the page a link names; Ctrl+F finds text and
// goes from page to page of the matches.
class PDFViewerWindow : public AbstractForm
{
    Q_OBJECT
public:
    explicit PDFViewerWindow(QWidget* parent = nullptr);
    // Loads the file and shows page `anchor` (1-based) when it is a whole number above 0.
    // Throws ZarvicError when the file is not a PDF the viewer can read.
    void showPDF(const QString& fileName, const QString& anchor);
    // The page shown, 0-based.
    int currentPage() const;
    QPdfView* view() const { return m_view; }
    FindBar* findBar() const { return m_findBar; }
    // Goes to the next (or previous) match of `text`, starting a new search when it changed.
    void find(const QString& text, bool backward);

private:
    void updatePageLabel();
    QPdfDocument* m_document;
    QPdfView* m_view;
    QLabel* m_pageLabel;
    FindBar* m_findBar;
    QPdfSearchModel* m_search;
    int m_match = -1;
    bool m_pendingJump = false;
};

} // namespace zarvic::gui
