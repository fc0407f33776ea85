/*
 * Builds the library window. It holds a catalogue tree of folders and documents from g_content, or
 * a list of full-text search results in the tree's place, with a card of the current document
 * below. A quick caption search sits at the bottom, with Help and Read buttons under it. The tree
 * and the results share a QStackedWidget (page 0 the tree, page 1 the results) and one
 * NavigatorFrame for cards. readScene fills the ItemTreeModel once, from the content's docs tree.
 * runSearch asks LibrarySearch for hits and rebuilds the list, and it runs again when the index is
 * finished. Catalogue documents open through g_content, search results through the viewers or a
 * registered step opener.
 */
#include "gui/library/MainLibForm.h"

#include "core/base/ZarvicError.h"
#include "core/html/PageFonts.h"
#include "core/learning/FormatCount.h"
#include "core/package/Content.h"
#include "core/search/SearchHit.h"
#include "core/text/TextUtils.h"
#include "gui/library/DocumentIcons.h"
#include "gui/library/DocumentViewers.h"
#include "gui/library/LibrarySearch.h"
#include "gui/web/HelpWindow.h"
#include "gui/web/NavigatorFrame.h"
#include "gui/widgets/ItemTreeModel.h"
#include "gui/widgets/MessageDialogs.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace zarvic::gui {
using namespace zarvic::core;

MainLibForm::MainLibForm(QWidget* parent) : AbstractForm(parent)
{
    setObjectName(QStringLiteral("MainLibForm"));
    setWindowTitle(tr("Библиотека"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Model entries are int handles, with ItemTreeModel::kNone for no entry; m_root and the values
    // in m_folders are such handles.
    m_model = new ItemTreeModel(tr("Выберите материал"), this);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setModel(m_model);
    m_tree->setIndentation(15);
    m_tree->setIconSize(QSize(32, 32));
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setExpandsOnDoubleClick(true);
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item { height: 32px; }"));
    m_tree->header()->setStretchLastSection(true);

    // The search in the texts: its field above, its results in the tree's place.
    auto* searchRow = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(6, 4, 6, 4);
    auto* searchLabel = new QLabel(tr("Поиск в &текстах:"), searchRow);
    m_searchEdit = new QLineEdit(searchRow);
    m_searchEdit->setObjectName(QStringLiteral("SearchText"));
    m_searchEdit->setPlaceholderText(
        tr("слова в любой форме, \"точная фраза\", начало слова* (Ctrl+Shift+F)"));
    m_searchEdit->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_searchEdit);
    auto* searchGo = new QLabel(tr("<a href=\"search\">Найти</a>"), searchRow);
    searchGo->setObjectName(QStringLiteral("SearchGo"));
    // The link and Enter in the field both search the field's text as typed; runSearch trims it.
    connect(searchGo, &QLabel::linkActivated, this, [this] { runSearch(m_searchEdit->text()); });
    connect(m_searchEdit, &QLineEdit::returnPressed, this,
            [this] { runSearch(m_searchEdit->text()); });
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(m_searchEdit, 1);
    searchLayout->addWidget(searchGo);
    layout->addWidget(searchRow);

    auto* resultsPage = new QWidget(this);
    auto* resultsLayout = new QVBoxLayout(resultsPage);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->setSpacing(2);
    m_resultsStatus = new QLabel(resultsPage);
    m_resultsStatus->setObjectName(QStringLiteral("ResultsStatus"));
    m_resultsStatus->setMargin(4);
    m_resultsStatus->setTextFormat(Qt::RichText);
    // Any link in the status line returns to the catalogue; updateResultsStatus writes only the
    // back link there.
    connect(m_resultsStatus, &QLabel::linkActivated, this, [this] { showCatalogue(); });
    m_results = new QListWidget(resultsPage);
    m_results->setObjectName(QStringLiteral("Results"));
    m_results->setAlternatingRowColors(true);
    m_results->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_results, &QListWidget::itemActivated, this, &MainLibForm::openResult);
    connect(m_results, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The card of a found document, as in the catalogue.
        if (!item || item->data(ResultKindRole).toInt() != SearchItem::Document || !g_content)
            return;
        if (LiveTreeNode* doc = g_content->getDoc(item->data(ResultIdRole).toInt()))
            m_display->loadStrings(cardLines(doc->data()));
    });
    resultsLayout->addWidget(m_resultsStatus);
    resultsLayout->addWidget(m_results, 1);
    // Page 0 is the tree and page 1 the results; resultsShown and showCatalogue depend on this
    // order.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_tree);
    m_stack->addWidget(resultsPage);

    m_display = new NavigatorFrame(this);
    m_display->setObjectName(QStringLiteral("Display"));
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(m_stack);
    m_splitter->addWidget(m_display);
    m_splitter->setHandleWidth(5);
    m_splitter->setChildrenCollapsible(false);
    m_stack->setMinimumHeight(100);
    m_display->setMinimumHeight(100);
    // The tree takes the window's height; the card below keeps what it needs.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // These are only the starting heights; restoreProperties replaces them with the stored tree
    // height.
    m_splitter->setSizes({420, 205});
    layout->addWidget(m_splitter, 1);

    auto* bottom = new QWidget(this);
    bottom->setFixedHeight(32);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 2, 6, 2);
    auto* findLabel = new QLabel(tr("&Поиск:"), bottom);
    m_findText = new QLineEdit(bottom);
    m_findText->setObjectName(QStringLiteral("edFastFindText"));
    findLabel->setBuddy(m_findText);
    auto* go = new QLabel(tr("<a href=\"find\">Найти</a>"), bottom);
    go->setObjectName(QStringLiteral("lbFastFindGo"));
    // Quick find matches captions in the tree, not the document texts.
    connect(go, &QLabel::linkActivated, this, [this] { fastFind(m_findText->text()); });
    connect(m_findText, &QLineEdit::returnPressed, this, [this] { fastFind(m_findText->text()); });
    bottomLayout->addWidget(findLabel);
    bottomLayout->addWidget(m_findText, 1);
    bottomLayout->addWidget(go);
    layout->addWidget(bottom);

    m_beginProcess = new QAction(tr("Читать"), this);
    m_help = new QAction(tr("Справка"), this);
    m_help->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 works while the focus is anywhere inside this window.
    m_help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_help);
    connect(m_beginProcess, &QAction::triggered, this, &MainLibForm::beginProcessActionExecute);
    connect(m_help, &QAction::triggered, this, [] { showHelp(1); });
    auto* buttons = new QWidget(this);
    buttons->setFixedHeight(67);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    auto* helpButton = new QPushButton(m_help->text(), buttons);
    connect(helpButton, &QPushButton::clicked, m_help, &QAction::trigger);
    auto* readButton = new QPushButton(m_beginProcess->text(), buttons);
    readButton->setObjectName(QStringLiteral("ReadButton"));
    readButton->setMinimumWidth(140);
    connect(readButton, &QPushButton::clicked, m_beginProcess, &QAction::trigger);
    // The Read button follows the action's enabled state, which actionsUpdate sets.
    connect(m_beginProcess, &QAction::enabledChanged, readButton, &QPushButton::setEnabled);
    buttonsLayout->addWidget(helpButton);
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(readButton);
    layout->addWidget(buttons);
    setCentralWidget(central);

    // Each move of the current row refreshes the card and whether Read is enabled.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        showCard();
        actionsUpdate();
    });
    // A double click or Enter on a document opens it.
    connect(m_tree, &QTreeView::activated, this, [this](const QModelIndex& index) {
        // Folders are left to expand on a double click; only document rows trigger Read.
        if (index.data(ItemTreeModel::KindRole).toInt() == kindDocument)
            m_beginProcess->trigger();
    });
    m_tree->setExpandsOnDoubleClick(true);
    // readScene runs before actionsUpdate, and no row is current yet, so Read starts disabled.
    readScene();
    actionsUpdate();
}

void MainLibForm::readScene()
{
    QFont bold = m_tree->font();
    bold.setBold(true);
    // Folder rows are shown bold and in their own colour; documents keep the tree's font.
    m_model->setKindFont(kindFolder, bold);
    m_model->setKindColor(kindFolder, QColor(0x1C, 0x38, 0xE2));
    // m_folders maps a content folder id to its model entry and is rebuilt along with the model.
    m_folders.clear();
    m_model->beginBuild();
    m_root = m_model->add(ItemTreeModel::kNone, kindFolder, 0, tr("Библиотека"));
    if (g_content) {
        // The docs tree is walked in document order with getNext; the children of a document are
        // skipped below.
        for (LiveTreeNode* node = g_content->docs.getFirst(); node;) {
            // A node directly under the top node has no grandparent and gets parent id 0, which
            // findFolder maps to the root.
            const int parentId =
                node->parent() && node->parent()->parent() ? node->parent()->id().toInt() : 0;
            if (node->tag() == tagFolder) {
                const int folderId = node->id().toInt();
                // A folder is added only with a positive parent id and an id not yet resolved. Ids
                // 0, 1 and 2 already resolve to m_root, so such folders are never added, and their
                // documents appear at the root. A repeated folder id is also skipped.
                if (parentId > 0 && findFolder(folderId) == ItemTreeModel::kNone) {
                    int count = 0;
                    // Only direct document children are counted, not subfolders. With 3 documents
                    // the caption gets " -- " and the count, in the plural form that formatCount
                    // picks.
                    for (int i = 0; i < node->childrenCount(); ++i)
                        count += node->children(i)->tag() == tagItem ? 1 : 0;
                    QString caption = oneLine(node->text());
                    if (count != 0)
                        caption +=
                            QStringLiteral(" -- ") +
                            formatCount(count, tr("документ"), tr("документа"), tr("документов"));
                    m_folders.insert(folderId, m_model->add(findFolder(parentId), kindFolder,
                                                            folderId, caption));
                }
            } else if (node->tag() == tagItem) {
                // The record of the content itself, so the description stays with the document.
                if (LiveTreeNode* doc = g_content->getDoc(node->id().toInt()))
                    m_model->add(findFolder(parentId), kindDocument, node->id().toInt(),
                                 oneLine(describeDoc(doc->data())),
                                 &documentIcon(doc->data().asString(QStringLiteral("FILETYPE"))));
                // Skipping the document's children keeps anything under a document out of the
                // tree.
                node = node->getNextSkippingChildren();
                continue;
            }
            node = node->getNext();
        }
    }
    m_model->endBuild();
    // Only the root is expanded; every folder below it starts closed.
    m_tree->expand(m_model->indexOf(m_root));
}

int MainLibForm::findFolder(int folderId) const
{
    // Folders 0, 1 and 2 are the library's own top: their documents are at its root.
    if (folderId == 0 || folderId == 1 || folderId == 2)
        return m_root;
    return m_folders.value(folderId, ItemTreeModel::kNone);
}

// The card is a whole HTML page: fixed CSS using the PageFonts text font, then a heading, the
// annotation and an update date.
QStringList MainLibForm::cardLines(DataBinding& data)
{
    const QString fonts = QString::fromUtf8(PageFonts::text);
    QStringList lines = {
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"),
        QStringLiteral("<html><head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<style>"),
        QStringLiteral("body { font-family:%1; font-size:12px; margin:10; padding:0; "
                       "color:WindowText; border-style:none;}")
            .arg(fonts),
        QStringLiteral("p { margin:5;}"),
        QStringLiteral("h1, .h1 { font-size:18px; text-align:left; color:#668800;}"),
        QStringLiteral("h2, .h2 { font-size:16px; text-align:left; color:#668800;}"),
        QStringLiteral("h3, .h3 { font-size:14px; text-align:left; color:#668800;}"),
        QStringLiteral("h4, .h4 { font-size:12px; text-align:left; "
                       "font-weight:bold; color:#668800;}"),
        QStringLiteral("h5, .h5 { font-size:12px; text-align:left; "
                       "font-weight:normal; color:#668800;}"),
        QStringLiteral("h6, .h6 { font-size:12px; text-align:left;}"),
        QStringLiteral(
            "a:link, a:visited, a:active, a:hover { color: #668800; text-decoration: none;}"),
        QStringLiteral("a:hover{ text-decoration: underline;}"),
        QStringLiteral("table { border-collapse:collapse;}"),
        QStringLiteral("td, th { font-family:%1; font-size:12px;}").arg(fonts),
        QStringLiteral("th { background-color:ButtonFace; font-weight:bold;}"),
        QStringLiteral("</style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>")};
    // The "--" separators of describeDoc become line breaks in the heading: "Title -- Author"
    // becomes "Title <br> Author".
    lines.append(QStringLiteral("<h1>") +
                 describeDoc(data).replace(QStringLiteral("--"), QStringLiteral("<br>")) +
                 QStringLiteral("</h1>"));
    const QString annotation = data.asString(QStringLiteral("ANNOTATION"));
    // An annotation that is empty or only spaces gives way to PANNOTATION; a non-empty one is
    // shown untrimmed.
    lines.append(QStringLiteral("<p>") +
                 textToHtml(annotation.trimmed().isEmpty()
                                ? data.asString(QStringLiteral("PANNOTATION"))
                                : annotation) +
                 QStringLiteral("</p>"));
    // SINCE comes from the content's config and is converted with daysToDateTime; a value of 0 or
    // less, or no content, adds no date line.
    const int since = g_content ? g_content->config.asInteger(QStringLiteral("SINCE")) : 0;
    if (since > 0)
        lines.append(QStringLiteral("<p>") +
                     QCoreApplication::translate("MainLibForm", "Дата актуализации: %1")
                         .arg(shortDate(daysToDateTime(since).date())) +
                     QStringLiteral("</p>"));
    lines.append(QStringLiteral("</body>"));
    lines.append(QStringLiteral("</html>"));
    return lines;
}

void MainLibForm::showCard()
{
    const QModelIndex index = m_tree->currentIndex();
    // A folder row, no current row or no content leaves the card unchanged.
    if (!index.isValid() || index.data(ItemTreeModel::KindRole).toInt() != kindDocument ||
        !g_content)
        return;
    LiveTreeNode* doc = g_content->getDoc(index.data(ItemTreeModel::IdRole).toInt());
    if (!doc)
        return;
    m_display->loadStrings(cardLines(doc->data()));
}

void MainLibForm::actionsUpdate()
{
    const QModelIndex index = m_tree->currentIndex();
    // Read is enabled only on a document row; folder rows and an empty selection disable it.
    m_beginProcess->setEnabled(index.isValid() &&
                               index.data(ItemTreeModel::KindRole).toInt() == kindDocument);
}

void MainLibForm::beginProcessActionExecute()
{
    const QModelIndex index = m_tree->currentIndex();
    if (!index.isValid() || index.data(ItemTreeModel::KindRole).toInt() != kindDocument ||
        !g_content)
        return;
    const int docId = index.data(ItemTreeModel::IdRole).toInt();
    // A document listed in the catalogue may have no file in this package; the user is told so,
    // and openDoc is not called.
    if (!g_content->hasDocFile(docId)) {
        informUser(tr("Документ «%1» нельзя открыть: его файла нет в этом пакете.")
                       .arg(index.data(Qt::DisplayRole).toString()),
                   mkInformation);
        return;
    }
    // The document opens with an empty bookmark; afterwards this window is activated and the tree
    // focused again.
    g_content->openDoc(docId, QString());
    activateWindow();
    m_tree->setFocus();
}

void MainLibForm::fastFind(const QString& text)
{
    // Each pass searches once; the loop repeats only when the user answers yes to restarting from
    // the top.
    for (;;) {
        if (text.isEmpty())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        int found = ItemTreeModel::kNone;
        {
            // Matching compares upper-cased captions by substring, so "law" matches "Civil Law
            // Basics".
            const QString needle = text.toUpper();
            // The search starts after the current row, so pressing Enter again finds the next
            // match. With no current row it starts after the root, and the root's own caption is
            // never tested.
            int start = m_model->entryOf(m_tree->currentIndex());
            if (start == ItemTreeModel::kNone)
                start = m_root;
            // nextInTreeOrder walks the model, so entries inside closed folders are searched too,
            // until kNone marks the end.
            for (int entry = m_model->nextInTreeOrder(start); entry != ItemTreeModel::kNone;
                 entry = m_model->nextInTreeOrder(entry)) {
                if (m_model->caption(entry).toUpper().contains(needle)) {
                    found = entry;
                    break;
                }
            }
        }
        QApplication::restoreOverrideCursor();
        if (found != ItemTreeModel::kNone) {
            // The folders above it open from the top down, so each one the view lays out has
            // only its own rows to add.
            std::vector<int> path;
            // The path holds the ancestors nearest first and is walked in reverse, so folders
            // expand from the top down.
            for (int p = m_model->parentOf(found); p != ItemTreeModel::kNone;
                 p = m_model->parentOf(p))
                path.push_back(p);
            for (auto p = path.rbegin(); p != path.rend(); ++p)
                m_tree->expand(m_model->indexOf(*p));
            m_tree->setCurrentIndex(m_model->indexOf(found));
            m_tree->scrollTo(m_model->indexOf(found), QAbstractItemView::EnsureVisible);
            return;
        }
        if (askUser(tr("Текст не найден. Возобновить поиск с начала списка?")) != mrYes)
            return;
        // Making the root current restarts the next pass from the first entry after it.
        m_tree->setCurrentIndex(m_model->indexOf(m_root));
    }
}

// --- search in the texts ---------------------------------------------------------------------

namespace {
MainLibForm::StepOpener& stepOpener()
{
    // A function-local static holds one step opener shared by every window; setStepOpener replaces
    // it.
    static MainLibForm::StepOpener opener;
    return opener;
}

// How many results a search shows.
constexpr int kResultLimit = 100;
} // namespace

void MainLibForm::setStepOpener(StepOpener opener)
{
    stepOpener() = std::move(opener);
}

void MainLibForm::setSearch(LibrarySearch* search)
{
    // With null, runSearch finds nothing, and the status line says search in the texts is
    // unavailable.
    m_search = search;
    if (!search)
        return;
    // Each progress signal rewrites the status line; this does nothing while the catalogue is
    // shown.
    connect(search, &LibrarySearch::progressed, this, &MainLibForm::updateResultsStatus);
    connect(search, &LibrarySearch::finished, this, [this] {
        // What was searched while the index grew is searched again over all of it.
        if (resultsShown() && !m_lastQuery.isEmpty())
            runSearch(m_lastQuery);
    });
}

void MainLibForm::focusSearch()
{
    // Selecting all the text makes typing replace the previous query.
    m_searchEdit->setFocus(Qt::ShortcutFocusReason);
    m_searchEdit->selectAll();
}

bool MainLibForm::resultsShown() const
{
    return m_stack->currentIndex() == 1;
}

void MainLibForm::showCatalogue()
{
    m_stack->setCurrentIndex(0);
    m_tree->setFocus();
    showCard();
}

void MainLibForm::runSearch(const QString& query)
{
    // A query that is empty after trimming goes back to the catalogue instead of searching.
    m_lastQuery = query.trimmed();
    if (m_lastQuery.isEmpty()) {
        showCatalogue();
        return;
    }
    m_results->clear();
    // The results page is made current before searching, so updateResultsStatus at the end finds
    // it shown.
    m_stack->setCurrentIndex(1);
    QList<SearchHit> hits;
    if (m_search) {
        // For a query the parser refuses, its message is shown and the list stays empty, so the
        // status then reports nothing found.
        try {
            hits = m_search->search(m_lastQuery, kResultLimit);
        } catch (const ZarvicError& e) {
            showException(e);
        }
    }
    for (const SearchHit& hit : std::as_const(hits)) {
        const bool isDoc = hit.item.kind == SearchItem::Document;
        QString where = hit.item.path.toHtmlEscaped();
        // Documents get their page only when it is above 0; steps always get their step number. A
        // path "A" with page 12 gives "A, " followed by the page label for 12; an empty path gives
        // the label alone.
        if (isDoc && hit.page > 0)
            where +=
                (where.isEmpty() ? QString() : QStringLiteral(", ")) + tr("стр. %1").arg(hit.page);
        else if (!isDoc)
            where += (where.isEmpty() ? QString() : QStringLiteral(", ")) +
                     tr("шаг %1").arg(hit.item.step);
        const QString& title = hit.item.title;
        auto* item = new QListWidgetItem(m_results);
        // The roles keep what the card and openResult need, so a row can be handled later without
        // the hit.
        item->setData(ResultKindRole, int(hit.item.kind));
        item->setData(ResultIdRole, hit.item.id);
        item->setData(ResultStepRole, hit.item.step);
        item->setData(ResultPageRole, hit.page);
        item->setData(ResultKeyRole, hit.key);
        // For the tooltip and ResultTextRole, the <b> marks are dropped and any other HTML is
        // turned into plain text by QTextDocumentFragment; the label keeps the marks.
        QString plainSnippet = hit.snippet;
        plainSnippet.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
        const QString plain = QStringLiteral("%1 — %2 — %3")
                                  .arg(title, QTextDocumentFragment::fromHtml(where).toPlainText(),
                                       QTextDocumentFragment::fromHtml(plainSnippet).toPlainText());
        item->setData(ResultTextRole, plain);
        item->setToolTip(plain);
        // Only the title is escaped here: `where` was escaped when it was built, and the snippet
        // is HTML with its <b> marks.
        auto* label = new QLabel(QStringLiteral("<b>%1</b><br><span style=\"color:#556\">%2</span>"
                                                "<br>%3")
                                     .arg(title.toHtmlEscaped(), where, hit.snippet),
                                 m_results);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setMargin(4);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Mouse events pass through the label to the list, so clicking a row selects and activates
        // it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A wrapped label's own size hint is its height at a narrow width, several lines too
        // tall for the list: the row gets the height its text takes at the list's width.
        const int width = std::max(100, m_results->viewport()->width());
        // For example, a label 60 pixels tall at the viewport's width gets a row 66 pixels high.
        item->setSizeHint(QSize(100, label->heightForWidth(width) + 6));
        m_results->setItemWidget(item, label);
    }
    if (m_results->count() > 0)
        m_results->setCurrentRow(0);
    updateResultsStatus();
}

void MainLibForm::updateResultsStatus()
{
    if (!resultsShown())
        return;
    // With no rows, the message quotes the query, escaped for the rich-text label.
    QString text = m_results->count() > 0
                       ? tr("Найдено: %1.").arg(m_results->count())
                       : tr("Ничего не найдено по запросу «%1».").arg(m_lastQuery.toHtmlEscaped());
    if (!m_search)
        text = tr("Поиск в текстах недоступен.");
    else if (!m_search->isFinished())
        text += QStringLiteral(" ") + tr("Указатель для поиска еще строится (%1 из %2): "
                                         "найдено пока только то, что уже прочитано.")
                                          .arg(m_search->done())
                                          .arg(m_search->total());
    // The back link is always appended; activating it calls showCatalogue.
    m_resultsStatus->setText(
        text + QStringLiteral(" <a href=\"back\">%1</a>").arg(tr("Вернуться к каталогу")));
}

void MainLibForm::openResult(QListWidgetItem* item)
{
    if (!item || !g_content)
        return;
    const int id = item->data(ResultIdRole).toInt();
    // A step hit goes to the registered step opener with its id and step number; with no opener
    // set, nothing happens.
    if (item->data(ResultKindRole).toInt() == SearchItem::Step) {
        if (stepOpener())
            stepOpener()(id, item->data(ResultStepRole).toInt());
        return;
    }
    try {
        LiveTreeNode* doc = g_content->getDoc(id);
        // extractDoc is asked only for a known document; an empty name means the package holds no
        // file for it.
        const QString file = doc ? g_content->extractDoc(id) : QString();
        if (file.isEmpty()) {
            informUser(tr("Документ нельзя открыть: его файла нет в этом пакете."), mkInformation);
            return;
        }
        const QString type = doc->data().asString(QStringLiteral("FILETYPE"));
        const QString upper = type.toUpper();
        // The words to highlight come from the index for this hit's key and the last query.
        const QStringList words =
            m_search ? m_search->matchingWords(m_lastQuery, item->data(ResultKeyRole).toString())
                     : QStringList();
        // PDF opens at the hit's page; a page of 0 becomes "0", which the PDF viewer treats as its
        // first page. HTML and text files get the words to highlight. Other types go through
        // openDocumentFile without a bookmark.
        if (upper == QLatin1String("PDF"))
            showPdfDocument(file, QString::number(item->data(ResultPageRole).toInt()));
        else if (upper == QLatin1String("HTM") || upper == QLatin1String("HTML") ||
                 upper == QLatin1String("MHT"))
            showHtmlDocument(file, QString(), words);
        else if (upper == QLatin1String("TXT"))
            showPlainTextDocument(file, words);
        else
            openDocumentFile(file, type, QString());
    } catch (const std::exception& e) {
        // An error from extracting or showing is reported, and the window still activates and
        // focuses the list below.
        showException(e);
    }
    activateWindow();
    m_results->setFocus();
}

void MainLibForm::showEvent(QShowEvent* event)
{
    AbstractForm::showEvent(event);
    // Only the first show selects the root and focuses the tree; later shows keep the user's row.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_tree->setCurrentIndex(m_model->indexOf(m_root));
        m_tree->setFocus();
    }
}

QMap<QString, QString> MainLibForm::storedProperties() const
{
    // Only the tree pane's height is stored; value(0) gives 0 when the splitter reports no sizes.
    return {{QStringLiteral("Tree.Height"), QString::number(m_splitter->sizes().value(0))}};
}

void MainLibForm::restoreProperties(const QMap<QString, QString>& values)
{
    bool ok = false;
    const int height = values.value(QStringLiteral("Tree.Height")).toInt(&ok);
    // A value that does not parse, or is under 100 (the panes' minimum height), is ignored.
    if (ok && height >= 100) {
        // The display pane keeps at least 100. For a splitter 600 tall with a 5-pixel handle, a
        // stored 420 gives a total of 595 and sizes 420 and 175. A stored 700 gives a total of 800
        // and sizes 700 and 100.
        const int total = std::max(m_splitter->height() - m_splitter->handleWidth(), height + 100);
        m_splitter->setSizes({height, total - height});
    }
}

} // namespace zarvic::gui
