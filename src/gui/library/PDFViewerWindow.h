#pragma once

#include "gui/widgets/AbstractForm.h"

class QPdfDocument;
class QPdfView;
class QLabel;

namespace zarvic::gui {

// The PDF viewer: one page at a time, opened at the page a link names.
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

private:
    void updatePageLabel();
    QPdfDocument* m_document;
    QPdfView* m_view;
    QLabel* m_pageLabel;
};

} // namespace zarvic::gui
