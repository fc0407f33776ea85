/*
 * Shows a PDF one page at a time, fitted into the window, with a toolbar to step through pages and
 * a find bar that walks through the text matches. The constructor wires the view's page navigator,
 * the search model and the find bar together; showPDF loads a file and jumps to a 1-based page;
 * find cycles through the matches in m_search. m_match holds the 0-based current match, and
 * m_pendingJump defers the first jump until the background search reports a match. The page label
 * follows the navigator's currentPageChanged signal.
 */
#include "gui/library/PDFViewerWindow.h"

#include "core/base/ZarvicError.h"
#include "gui/web/FindBar.h"

#include <QAction>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfLink>
#include <QPdfPageNavigator>
#include <QPdfSearchModel>
#include <QPdfView>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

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
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    m_findBar = new FindBar(central);
    layout->addWidget(m_findBar);
    setCentralWidget(central);

    // The matches are found page by page in the background; the count grows as they come.
    m_search = new QPdfSearchModel(this);
    m_search->setDocument(m_document);
    // While a new search is pending, the first arriving match calls find again with the unchanged
    // string. find then skips its reset branch and moves m_match from -1 to 0, jumping to the
    // first match. Otherwise only the shown count is refreshed.
    auto matchesChanged = [this] {
        if (m_pendingJump && m_search->rowCount({}) > 0) {
            m_pendingJump = false;
            find(m_search->searchString(), false);
            return;
        }
        m_findBar->showResult(m_match + 1, m_search->rowCount({}));
    };
    // Both signals are needed: changing the search string resets the model, and later pages add
    // rows.
    connect(m_search, &QAbstractItemModel::rowsInserted, this, matchesChanged);
    connect(m_search, &QAbstractItemModel::modelReset, this, matchesChanged);
    connect(m_findBar, &FindBar::searchRequested, this, &PDFViewerWindow::find);
    auto* findShortcut = new QShortcut(QKeySequence::Find, this);
    connect(findShortcut, &QShortcut::activated, m_findBar, &FindBar::open);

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
        // Guards keep the jump within page 0 and pageCount-1, so the shortcuts do nothing at
        // either end.
        if (currentPage() > 0)
            m_view->pageNavigator()->jump(currentPage() - 1, {}, 0);
    });
    connect(next, &QAction::triggered, this, [this] {
        if (currentPage() + 1 < m_document->pageCount())
            m_view->pageNavigator()->jump(currentPage() + 1, {}, 0);
    });
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            &PDFViewerWindow::updatePageLabel);
    // Escape closes the viewer through the form's close action.
    closeAction()->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(closeAction());
    resize(900, 1000);
}

void PDFViewerWindow::showPDF(const QString& fileName, const QString& anchor)
{
    const QPdfDocument::Error error = m_document->load(fileName);
    // A load that reports no error but yields no pages is treated as unreadable too.
    if (error != QPdfDocument::Error::None || m_document->pageCount() <= 0)
        throw ZarvicError(
            tr("Не удалось открыть документ PDF %1: файл поврежден или имеет неизвестный формат")
                .arg(fileName));
    bool ok = false;
    // For example, "3" jumps to index 2, and "12" in a 5-page file clamps to index 4. "0", an
    // empty anchor or text leaves the page where loading put it.
    const int page = anchor.trimmed().toInt(&ok);
    if (ok && page > 0)
        m_view->pageNavigator()->jump(std::min(page, m_document->pageCount()) - 1, {}, 0);
    // Called directly because no jump may happen, yet the page count has changed.
    updatePageLabel();
}

void PDFViewerWindow::find(const QString& text, bool backward)
{
    // A changed string restarts from no current match, so the next step lands on match 0.
    if (text != m_search->searchString()) {
        m_match = -1;
        m_pendingJump = !text.isEmpty();
        m_search->setSearchString(text);
        m_findBar->showResult(0, m_search->rowCount({}));
        // With no matches yet, the match handler makes the jump later. If rows already exist, the
        // pending flag is cleared and find steps to the first match at once.
        if (m_search->rowCount({}) == 0)
            return;
        m_pendingJump = false;
    }
    const int count = m_search->rowCount({});
    if (count == 0) {
        m_findBar->showResult(0, 0);
        return;
    }
    // With count 4: forward from -1 gives 0 and from 3 wraps to 0; backward from 0 or -1 gives 3.
    m_match = backward ? (m_match <= 0 ? count - 1 : m_match - 1) : (m_match + 1) % count;
    const QPdfLink link = m_search->resultAtIndex(m_match);
    // An invalid link leaves the page unchanged but still counts as the current match.
    if (link.isValid())
        m_view->pageNavigator()->jump(link.page(), {}, 0);
    m_findBar->showResult(m_match + 1, count);
}

int PDFViewerWindow::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

void PDFViewerWindow::updatePageLabel()
{
    // The navigator's page is 0-based; the label shows it 1-based.
    m_pageLabel->setText(
        tr("Страница %1 из %2").arg(currentPage() + 1).arg(m_document->pageCount()));
}

} // namespace zarvic::gui
