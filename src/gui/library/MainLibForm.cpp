#include "gui/library/MainLibForm.h"

#include "core/html/PageFonts.h"
#include "core/learning/FormatCount.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/library/DocumentIcons.h"
#include "gui/web/HelpWindow.h"
#include "gui/web/NavigatorFrame.h"
#include "gui/widgets/MessageDialogs.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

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

    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels({tr("Выберите материал")});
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

    m_display = new NavigatorFrame(this);
    m_display->setObjectName(QStringLiteral("Display"));
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_display);
    m_splitter->setHandleWidth(5);
    m_splitter->setChildrenCollapsible(false);
    m_tree->setMinimumHeight(100);
    m_display->setMinimumHeight(100);
    // The tree takes the window's height; the card below keeps what it needs.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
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
    connect(go, &QLabel::linkActivated, this, [this] { fastFind(m_findText->text()); });
    connect(m_findText, &QLineEdit::returnPressed, this, [this] { fastFind(m_findText->text()); });
    bottomLayout->addWidget(findLabel);
    bottomLayout->addWidget(m_findText, 1);
    bottomLayout->addWidget(go);
    layout->addWidget(bottom);

    m_beginProcess = new QAction(tr("Читать"), this);
    m_help = new QAction(tr("Справка"), this);
    m_help->setShortcut(QKeySequence(Qt::Key_F1));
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
    connect(m_beginProcess, &QAction::enabledChanged, readButton, &QPushButton::setEnabled);
    buttonsLayout->addWidget(helpButton);
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(readButton);
    layout->addWidget(buttons);
    setCentralWidget(central);

    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        showCard();
        actionsUpdate();
    });
    // A double click or Enter on a document opens it.
    connect(m_tree, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (index.data(KindRole).toInt() == kindDocument)
            m_beginProcess->trigger();
    });
    m_tree->setExpandsOnDoubleClick(true);
    readScene();
    actionsUpdate();
}

void MainLibForm::readScene()
{
    m_model->removeRows(0, m_model->rowCount());
    auto* root = new QStandardItem(tr("Библиотека"));
    root->setData(kindFolder, KindRole);
    root->setData(-1, ParentIdRole);
    root->setData(0, FolderIdRole);
    root->setData(0, DocIdRole);
    QFont bold = m_tree->font();
    bold.setBold(true);
    root->setFont(bold);
    root->setForeground(QColor(0x1C, 0x38, 0xE2));
    m_model->appendRow(root);
    if (!g_content)
        return;
    const std::unique_ptr<LiveTree> catalogue = g_content->getCatalogue();
    for (LiveTreeNode* node = catalogue->getFirst(); node; node = node->getNext()) {
        const int parentId =
            node->parent() && node->parent()->parent() ? node->parent()->id().toInt() : 0;
        if (node->tag() == tagFolder) {
            if (parentId > 0) {
                int count = 0;
                for (int i = 0; i < node->childrenCount(); ++i)
                    count += node->children(i)->tag() == tagItem ? 1 : 0;
                addFolder(parentId, node->id().toInt(), node->text(), count);
            }
        } else if (node->tag() == tagItem) {
            // The record of the content itself, so the description stays with the document.
            if (LiveTreeNode* doc = g_content->getDoc(node->id().toInt()))
                addDoc(parentId, node->id().toInt(), doc->data());
        }
    }
    m_tree->expand(root->index());
}

QStandardItem* MainLibForm::findFolder(int folderId) const
{
    if (folderId == 1 || folderId == 2)
        return m_model->item(0);
    for (QStandardItem* item = m_model->item(0); item; item = nextInTreeOrder(item)) {
        if (item->data(KindRole).toInt() == kindFolder &&
            item->data(FolderIdRole).toInt() == folderId)
            return item;
    }
    return nullptr;
}

void MainLibForm::addFolder(int parentId, int folderId, const QString& text, int count)
{
    if (findFolder(folderId))
        return;
    QString caption = oneLine(text);
    if (count != 0)
        caption += QStringLiteral(" -- ") +
                   formatCount(count, tr("документ"), tr("документа"), tr("документов"));
    auto* item = new QStandardItem(caption);
    item->setData(kindFolder, KindRole);
    item->setData(parentId, ParentIdRole);
    item->setData(folderId, FolderIdRole);
    item->setData(0, DocIdRole);
    QFont bold = m_tree->font();
    bold.setBold(true);
    item->setFont(bold);
    item->setForeground(QColor(0x1C, 0x38, 0xE2));
    if (QStandardItem* parent = findFolder(parentId))
        parent->appendRow(item);
    else
        m_model->appendRow(item);
}

void MainLibForm::addDoc(int folderId, int docId, DataBinding& data)
{
    auto* item = new QStandardItem(documentIcon(data.asString(QStringLiteral("FILETYPE"))),
                                   oneLine(describeDoc(data)));
    item->setData(kindDocument, KindRole);
    item->setData(folderId, FolderIdRole);
    item->setData(docId, DocIdRole);
    QStandardItem* parent = findFolder(folderId);
    if (parent) {
        parent->appendRow(item);
        m_tree->collapse(parent->index());
    } else {
        m_model->appendRow(item);
    }
}

QStandardItem* MainLibForm::nextInTreeOrder(QStandardItem* item) const
{
    if (item->hasChildren())
        return item->child(0);
    for (QStandardItem* node = item; node;) {
        QStandardItem* parent = node->parent();
        const int row = node->row();
        const int count = parent ? parent->rowCount() : m_model->rowCount();
        if (row + 1 < count)
            return parent ? parent->child(row + 1) : m_model->item(row + 1);
        node = parent;
    }
    return nullptr;
}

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
    lines.append(QStringLiteral("<h1>") +
                 describeDoc(data).replace(QStringLiteral("--"), QStringLiteral("<br>")) +
                 QStringLiteral("</h1>"));
    const QString annotation = data.asString(QStringLiteral("ANNOTATION"));
    lines.append(QStringLiteral("<p>") +
                 textToHtml(annotation.trimmed().isEmpty()
                                ? data.asString(QStringLiteral("PANNOTATION"))
                                : annotation) +
                 QStringLiteral("</p>"));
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
    if (!index.isValid() || index.data(KindRole).toInt() != kindDocument || !g_content)
        return;
    LiveTreeNode* doc = g_content->getDoc(index.data(DocIdRole).toInt());
    if (!doc)
        return;
    m_display->loadStrings(cardLines(doc->data()));
}

void MainLibForm::actionsUpdate()
{
    const QModelIndex index = m_tree->currentIndex();
    m_beginProcess->setEnabled(index.isValid() && index.data(KindRole).toInt() == kindDocument);
}

void MainLibForm::beginProcessActionExecute()
{
    const QModelIndex index = m_tree->currentIndex();
    if (!index.isValid() || index.data(KindRole).toInt() != kindDocument || !g_content)
        return;
    const int docId = index.data(DocIdRole).toInt();
    if (!g_content->hasDocFile(docId)) {
        informUser(tr("Документ «%1» нельзя открыть: его файла нет в этом пакете.")
                       .arg(index.data(Qt::DisplayRole).toString()),
                   mkInformation);
        return;
    }
    g_content->openDoc(docId, QString());
    activateWindow();
    m_tree->setFocus();
}

void MainLibForm::fastFind(const QString& text)
{
    for (;;) {
        if (text.isEmpty())
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QStandardItem* found = nullptr;
        {
            const QString needle = text.toUpper();
            QStandardItem* start = m_model->itemFromIndex(m_tree->currentIndex());
            if (!start)
                start = m_model->item(0);
            for (QStandardItem* item = start ? nextInTreeOrder(start) : nullptr; item;
                 item = nextInTreeOrder(item)) {
                if (item->text().toUpper().contains(needle)) {
                    found = item;
                    break;
                }
            }
        }
        QApplication::restoreOverrideCursor();
        if (found) {
            for (QStandardItem* p = found->parent(); p; p = p->parent())
                m_tree->expand(p->index());
            m_tree->setCurrentIndex(found->index());
            m_tree->scrollTo(found->index(), QAbstractItemView::EnsureVisible);
            return;
        }
        if (askUser(tr("Текст не найден. Возобновить поиск с начала списка?")) != mrYes)
            return;
        m_tree->setCurrentIndex(m_model->item(0)->index());
    }
}

void MainLibForm::showEvent(QShowEvent* event)
{
    AbstractForm::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_tree->setCurrentIndex(m_model->index(0, 0));
        m_tree->setFocus();
    }
}

QMap<QString, QString> MainLibForm::storedProperties() const
{
    return {{QStringLiteral("Tree.Height"), QString::number(m_splitter->sizes().value(0))}};
}

void MainLibForm::restoreProperties(const QMap<QString, QString>& values)
{
    bool ok = false;
    const int height = values.value(QStringLiteral("Tree.Height")).toInt(&ok);
    if (ok && height >= 100) {
        const int total = std::max(m_splitter->height() - m_splitter->handleWidth(), height + 100);
        m_splitter->setSizes({height, total - height});
    }
}

} // namespace zarvic::gui
