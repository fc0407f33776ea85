#include "gui/library/PDFViewerWindow.h"

#include "core/base/ZarvicError.h"

#include <QAction>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QScrollBar>
#include <QToolBar>

namespace zarvic::gui {
using namespace zarvic::core;

PDFViewerWindow::PDFViewerWindow(QWidget* parent) : AbstractForm(parent)
{
    setObjectName(QStringLiteral("PDFViewerWindow"));
    setWindowTitle(tr("Просмотр документа"));
    setStorageActive(false);
    m_document = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::SinglePage);
    // Fitting a page freezes the view unless both scroll bars stay off.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setZoomMode(QPdfView::ZoomMode::FitInView);
    setCentralWidget(m_view);

    QToolBar* bar = addToolBar(tr("Страницы"));
    bar->setMovable(false);
    QAction* prev = bar->addAction(tr("◀ Предыдущая"));
    prev->setShortcuts({QKeySequence(Qt::Key_PageUp), QKeySequence(Qt::Key_Left)});
    m_pageLabel = new QLabel(this);
    m_pageLabel->setMargin(6);
    bar->addWidget(m_pageLabel);
    QAction* next = bar->addAction(tr("Следующая ▶"));
    next->setShortcuts({QKeySequence(Qt::Key_PageDown), QKeySequence(Qt::Key_Right)});
    connect(prev, &QAction::triggered, this, [this] {
        if (currentPage() > 0)
            m_view->pageNavigator()->jump(currentPage() - 1, {}, 0);
    });
    connect(next, &QAction::triggered, this, [this] {
        if (currentPage() + 1 < m_document->pageCount())
            m_view->pageNavigator()->jump(currentPage() + 1, {}, 0);
    });
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &PDFViewerWindow::updatePageLabel);
    closeAction()->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(closeAction());
    resize(900, 1000);
}

void PDFViewerWindow::showPDF(const QString& fileName, const QString& anchor)
{
    const QPdfDocument::Error error = m_document->load(fileName);
    if (error != QPdfDocument::Error::None || m_document->pageCount() <= 0)
        throw ZarvicError(
            tr("Не удалось открыть документ PDF %1: файл поврежден или имеет неизвестный формат")
                .arg(fileName));
    bool ok = false;
    const int page = anchor.trimmed().toInt(&ok);
    if (ok && page > 0)
        m_view->pageNavigator()->jump(std::min(page, m_document->pageCount()) - 1, {}, 0);
    updatePageLabel();
}

int PDFViewerWindow::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

void PDFViewerWindow::updatePageLabel()
{
    m_pageLabel->setText(
        tr("Страница %1 из %2").arg(currentPage() + 1).arg(m_document->pageCount()));
}

} // namespace zarvic::gui
