#include "gui/library/MainLibForm.h"

#include "core/html/PageFonts.h"
#include "core/learning/FormatCount.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/library/DocumentIcons.h"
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
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>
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
        if (index.data(ItemTreeModel::KindRole).toInt() == kindDocument)
            m_beginProcess->trigger();
    });
    m_tree->setExpandsOnDoubleClick(true);
    readScene();
    actionsUpdate();
}

void MainLibForm::readScene()
{
    QFont bold = m_tree->font();
    bold.setBold(true);
    m_model->setKindFont(kindFolder, bold);
    m_model->setKindColor(kindFolder, QColor(0x1C, 0x38, 0xE2));
    m_folders.clear();
    m_model->beginBuild();
    m_root = m_model->add(ItemTreeModel::kNone, kindFolder, 0, tr("Библиотека"));
    if (g_content) {
        for (LiveTreeNode* node = g_content->docs.getFirst(); node;) {
            const int parentId =
                node->parent() && node->parent()->parent() ? node->parent()->id().toInt() : 0;
            if (node->tag() == tagFolder) {
                const int folderId = node->id().toInt();
                if (parentId > 0 && findFolder(folderId) == ItemTreeModel::kNone) {
                    int count = 0;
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
                node = node->getNextSkippingChildren();
                continue;
            }
            node = node->getNext();
        }
    }
    m_model->endBuild();
    m_tree->expand(m_model->indexOf(m_root));
}

int MainLibForm::findFolder(int folderId) const
{
    // Folders 0, 1 and 2 are the library's own top: their documents are at its root.
    if (folderId == 0 || folderId == 1 || folderId == 2)
        return m_root;
    return m_folders.value(folderId, ItemTreeModel::kNone);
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
        int found = ItemTreeModel::kNone;
        {
            const QString needle = text.toUpper();
            int start = m_model->entryOf(m_tree->currentIndex());
            if (start == ItemTreeModel::kNone)
                start = m_root;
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
        m_tree->setCurrentIndex(m_model->indexOf(m_root));
    }
}

void MainLibForm::showEvent(QShowEvent* event)
{
    AbstractForm::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_tree->setCurrentIndex(m_model->indexOf(m_root));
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
