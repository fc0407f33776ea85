#include "gui/catalogue/CatalogueForm.h"

#include "core/model/LiveTree.h"
#include "core/package/ContentTypes.h"
#include "core/text/TextUtils.h"
#include "gui/web/HelpWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zarvic::gui {
using namespace zarvic::core;

CatalogueForm::CatalogueForm(const QString& treeHeader, const QString& detailsHeader,
                             QWidget* parent)
    : AbstractForm(parent)
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setHeaderLabels({treeHeader});
    m_tree->setIconSize(QSize(32, 32));
    m_tree->setWordWrap(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setStyleSheet(QStringLiteral("QTreeView::item { min-height: 32px; }"));
    QFont headerFont = m_tree->header()->font();
    headerFont.setBold(true);
    m_tree->header()->setFont(headerFont);
    m_details = new QTreeWidget(this);
    m_details->setObjectName(QStringLiteral("Details"));
    m_details->setHeaderLabels({detailsHeader});
    m_details->setIndentation(34);
    m_details->setWordWrap(true);
    m_details->setSelectionMode(QAbstractItemView::NoSelection);
    m_details->setFocusPolicy(Qt::NoFocus);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_details);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(5);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_tree->setMinimumHeight(100);
    m_details->setMinimumHeight(100);
    m_splitter->setSizes({217, 400});
    layout->addWidget(m_splitter, 1);

    m_buttonsPanel = new QWidget(this);
    m_buttonsPanel->setFixedHeight(67);
    auto* row = new QHBoxLayout(m_buttonsPanel);
    row->setContentsMargins(20, 12, 20, 12);
    row->addStretch(1);
    layout->addWidget(m_buttonsPanel);
    setCentralWidget(central);

    auto* help = new QAction(tr("Справка"), this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(help);
    connect(help, &QAction::triggered, this, [] { showHelp(1); });
    QPushButton* helpButton = addButton(tr("Справка"), false);
    connect(helpButton, &QPushButton::clicked, help, &QAction::trigger);
    m_begin = addButton(tr("Приступить"), true);
    m_begin->setObjectName(QStringLiteral("bnBeginProcess"));
    m_begin->setMinimumWidth(121);
    connect(m_begin, &QPushButton::clicked, this, [this] {
        if (const int id = focusedItemId())
            beginProcess(id);
        m_tree->setFocus();
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, KindRole).toInt() == kindItem)
            m_begin->click();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CatalogueForm::refreshDetails);
}

QPushButton* CatalogueForm::addButton(const QString& text, bool right)
{
    auto* button = new QPushButton(text, m_buttonsPanel);
    button->setMinimumSize(85, 37);
    auto* row = static_cast<QHBoxLayout*>(m_buttonsPanel->layout());
    if (right)
        row->addWidget(button);
    else
        row->insertWidget(row->count() - 1, button);
    return button;
}

void CatalogueForm::readScene(const LiveTree& tree)
{
    m_tree->clear();
    for (LiveTreeNode* node = tree.getFirst(); node; node = node->getNext()) {
        const int parentId =
            node->parent() && node->parent()->parent() ? node->parent()->id().toInt() : 0;
        if (node->tag() == tagFolder && parentId > 0)
            addFolder(parentId, node->id().toInt(), node->text());
        else if (node->tag() == tagItem)
            addItem(parentId, node->id().toInt(), node->text());
    }
}

QTreeWidgetItem* CatalogueForm::findFolder(int folderId) const
{
    QTreeWidgetItemIterator it(m_tree);
    for (; *it; ++it) {
        if ((*it)->data(0, KindRole).toInt() == kindFolder &&
            (*it)->data(0, FolderIdRole).toInt() == folderId)
            return *it;
    }
    return nullptr;
}

void CatalogueForm::addFolder(int parentId, int folderId, const QString& text)
{
    if (findFolder(folderId))
        return;
    auto* item = new QTreeWidgetItem(QStringList{oneLine(text)});
    item->setData(0, KindRole, kindFolder);
    item->setData(0, ParentIdRole, parentId);
    item->setData(0, FolderIdRole, folderId);
    item->setData(0, ItemIdRole, 0);
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    item->setForeground(0, QColor(0x1C, 0x38, 0xE2));
    if (QTreeWidgetItem* parent = findFolder(parentId)) {
        parent->addChild(item);
        parent->setExpanded(true);
    } else {
        m_tree->addTopLevelItem(item);
    }
}

void CatalogueForm::addItem(int folderId, int itemId, const QString& text)
{
    auto* item = new QTreeWidgetItem(QStringList{oneLine(text)});
    item->setData(0, KindRole, kindItem);
    item->setData(0, FolderIdRole, folderId);
    item->setData(0, ItemIdRole, itemId);
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    if (QTreeWidgetItem* parent = findFolder(folderId)) {
        parent->addChild(item);
        parent->setExpanded(true);
    } else {
        m_tree->addTopLevelItem(item);
    }
}

void CatalogueForm::addDetailGroup(const QString& text, DetailKind kind)
{
    auto* item = new QTreeWidgetItem(QStringList{oneLine(text)});
    item->setData(0, KindRole, int(kind));
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    item->setForeground(0, QColor(0xC0, 0x00, 0x00));
    static const QStyle::StandardPixmap icons[] = {
        QStyle::SP_FileIcon, QStyle::SP_MessageBoxInformation, QStyle::SP_FileDialogInfoView,
        QStyle::SP_DirIcon};
    if (kind >= dkConditions && kind <= dkStructure)
        item->setIcon(0, style()->standardIcon(icons[kind]));
    m_details->addTopLevelItem(item);
}

void CatalogueForm::addDetailItem(const QString& text)
{
    auto* item = new QTreeWidgetItem(QStringList{oneLine(text)});
    item->setData(0, KindRole, int(dkItem));
    item->setToolTip(0, oneLine(text, 4 * kLabelChars));
    const int groups = m_details->topLevelItemCount();
    if (groups > 0) {
        QTreeWidgetItem* group = m_details->topLevelItem(groups - 1);
        group->addChild(item);
        group->setExpanded(true);
    } else {
        m_details->addTopLevelItem(item);
    }
}

int CatalogueForm::focusedItemId() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    return item && item->data(0, KindRole).toInt() == kindItem ? item->data(0, ItemIdRole).toInt()
                                                               : 0;
}

QStringList CatalogueForm::detailLines() const
{
    QStringList lines;
    QTreeWidgetItemIterator it(m_details);
    for (; *it; ++it)
        lines.append(((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0));
    return lines;
}

void CatalogueForm::refreshDetails()
{
    m_details->clear();
    const int id = focusedItemId();
    m_begin->setEnabled(id != 0);
    if (id != 0)
        readDetails(id);
}

void CatalogueForm::showEvent(QShowEvent* event)
{
    AbstractForm::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_tree->topLevelItemCount() > 0)
            m_tree->setCurrentItem(m_tree->topLevelItem(0));
        refreshDetails();
        m_tree->setFocus();
    }
}

QMap<QString, QString> CatalogueForm::storedProperties() const
{
    return {{QStringLiteral("Tree.Height"), QString::number(m_splitter->sizes().value(0))}};
}

void CatalogueForm::restoreProperties(const QMap<QString, QString>& values)
{
    bool ok = false;
    const int height = values.value(QStringLiteral("Tree.Height")).toInt(&ok);
    if (ok && height >= 100)
        m_splitter->setSizes({height, std::max(100, m_splitter->height() - height)});
}

} // namespace zarvic::gui
