/*
 * Builds the catalogue frame shared by subclasses: a tree of folders and items over ItemTreeModel,
 * a details list under it in a vertical splitter, and a row of buttons. readScene fills the model
 * from a LiveTree. Moving the current index calls refreshDetails, which clears the details and
 * asks the subclass's readDetails to fill them through addDetailGroup and addDetailItem. The Begin
 * button, and a double-click on an item, pass the focused item's id to beginProcess. The
 * splitter's upper height is saved and restored as a property.
 */
#include "gui/catalogue/CatalogueForm.h"

#include "core/model/LiveTree.h"
#include "core/package/ContentTypes.h"
#include "core/text/TextUtils.h"
#include "gui/web/HelpWindow.h"
#include "gui/widgets/ItemTreeModel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

namespace {
// The kind of a line of the details (DetailKind).
constexpr int kDetailKindRole = Qt::UserRole + 1;
} // namespace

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
    m_model = new ItemTreeModel(treeHeader, this);
    m_model->setKindIcon(kindItem, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    QFont folderFont;
    folderFont.setBold(true);
    m_model->setKindFont(kindFolder, folderFont);
    m_model->setKindColor(kindFolder, QColor(0x1C, 0x38, 0xE2));
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("Tree"));
    m_tree->setModel(m_model);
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
    // Only the details pane has a stretch factor, so it takes any extra height; 217 and 400 are
    // the starting heights of the two panes.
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
    // The stretch keeps left buttons apart from right ones; see addButton.
    row->addStretch(1);
    layout->addWidget(m_buttonsPanel);
    setCentralWidget(central);

    auto* help = new QAction(tr("Справка"), this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 fires only while focus is inside this form, so several open forms do not compete for the
    // key.
    help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(help);
    connect(help, &QAction::triggered, this, [] { showHelp(1); });
    QPushButton* helpButton = addButton(tr("Справка"), false);
    // The Help button triggers the action, so the button and the key share one path.
    connect(helpButton, &QPushButton::clicked, help, &QAction::trigger);
    m_begin = addButton(tr("Приступить"), true);
    m_begin->setObjectName(QStringLiteral("bnBeginProcess"));
    m_begin->setMinimumWidth(121);
    // Nothing starts when a folder or nothing is current; focus then goes back to the tree in
    // every case.
    connect(m_begin, &QPushButton::clicked, this, [this] {
        if (const int id = focusedItemId())
            beginProcess(id);
        m_tree->setFocus();
    });
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // Double-clicking a folder does not start anything.
        if (index.data(ItemTreeModel::KindRole).toInt() == kindItem)
            m_begin->click();
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CatalogueForm::refreshDetails);
}

QPushButton* CatalogueForm::addButton(const QString& text, bool right)
{
    auto* button = new QPushButton(text, m_buttonsPanel);
    button->setMinimumSize(85, 37);
    auto* row = static_cast<QHBoxLayout*>(m_buttonsPanel->layout());
    // Right-hand buttons go after the stretch. Left-hand ones are inserted just before it (count()
    // - 1 is the stretch's place), so adding Help and then Begin gives [Help] stretch [Begin].
    if (right)
        row->addWidget(button);
    else
        row->insertWidget(row->count() - 1, button);
    return button;
}

void CatalogueForm::readScene(const LiveTree& tree)
{
    m_folders.clear();
    m_model->beginBuild();
    std::vector<int> expandable;
    for (LiveTreeNode* node = tree.getFirst(); node;) {
        // A node whose parent is the root, or one with no parent at all, gets parentId 0. Because
        // of this, folders directly under the root are never added, and their contents land at the
        // top level of the model.
        const int parentId =
            node->parent() && node->parent()->parent() ? node->parent()->id().toInt() : 0;
        // A parent that is not shown maps to kNone, which places the entry at the top level.
        const int parent = m_folders.value(parentId, ItemTreeModel::kNone);
        if (node->tag() == tagFolder && parentId > 0) {
            const int folderId = node->id().toInt();
            // A folder id that has been seen before is skipped, so the first folder with that id
            // keeps its entry.
            if (!m_folders.contains(folderId)) {
                // A parent is recorded only when it gets its first child, so each one is listed
                // once to be expanded.
                if (parent != ItemTreeModel::kNone && m_model->childCount(parent) == 0)
                    expandable.push_back(parent);
                m_folders.insert(folderId,
                                 m_model->add(parent, kindFolder, folderId, oneLine(node->text())));
            }
        } else if (node->tag() == tagItem) {
            if (parent != ItemTreeModel::kNone && m_model->childCount(parent) == 0)
                expandable.push_back(parent);
            m_model->add(parent, kindItem, node->id().toInt(), oneLine(node->text()));
            // What an item holds (themes, questions) is not part of the catalogue.
            node = node->getNextSkippingChildren();
            continue;
        }
        node = node->getNext();
    }
    m_model->endBuild();
    // Folders open as far down as anyone reads; a deeper chain opens a level at a click.
    for (const int folder : expandable) {
        if (m_model->depth(folder) < kExpandedLevels)
            m_tree->expand(m_model->indexOf(folder));
    }
}

QModelIndex CatalogueForm::findFolder(int folderId) const
{
    return m_model->indexOf(m_folders.value(folderId, ItemTreeModel::kNone));
}

void CatalogueForm::addDetailGroup(const QString& text, DetailKind kind)
{
    auto* item = new QTreeWidgetItem(QStringList{oneLine(text)});
    item->setData(0, kDetailKindRole, int(kind));
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    item->setForeground(0, QColor(0xC0, 0x00, 0x00));
    static const QStyle::StandardPixmap icons[] = {
        QStyle::SP_FileIcon, QStyle::SP_MessageBoxInformation, QStyle::SP_FileDialogInfoView,
        QStyle::SP_DirIcon};
    // The range check keeps the index inside the four-entry table: dkConditions to dkStructure get
    // their icons, and dkEmpty, dkList and dkItem get none.
    if (kind >= dkConditions && kind <= dkStructure)
        item->setIcon(0, style()->standardIcon(icons[kind]));
    m_details->addTopLevelItem(item);
}

void CatalogueForm::addDetailItem(const QString& text)
{
    auto* item = new QTreeWidgetItem(QStringList{oneLine(text)});
    item->setData(0, kDetailKindRole, int(dkItem));
    // The label stops at kLabelChars (256) characters, while the tooltip shows up to 1024.
    item->setToolTip(0, oneLine(text, 4 * kLabelChars));
    const int groups = m_details->topLevelItemCount();
    // The item goes under the most recently added group, which opens to show it; with no group
    // yet, it becomes a top-level line.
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
    const int entry = m_model->entryOf(m_tree->currentIndex());
    // Gives 0 both when no entry matches the current index and when that entry is a folder.
    return entry != ItemTreeModel::kNone && m_model->kind(entry) == kindItem ? m_model->id(entry)
                                                                             : 0;
}

QStringList CatalogueForm::detailLines() const
{
    QStringList lines;
    QTreeWidgetItemIterator it(m_details);
    // The iterator visits items depth-first in order, so each item follows its own group.
    for (; *it; ++it)
        lines.append(((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0));
    return lines;
}

void CatalogueForm::refreshDetails()
{
    // Clearing first satisfies readDetails' rule that the details are empty when it is called.
    m_details->clear();
    const int id = focusedItemId();
    m_begin->setEnabled(id != 0);
    if (id != 0)
        readDetails(id);
}

void CatalogueForm::showEvent(QShowEvent* event)
{
    AbstractForm::showEvent(event);
    // Runs on the first show only, so later shows keep the user's selection. Details are refreshed
    // even for an empty tree, which leaves Begin disabled.
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_model->rowCount() > 0)
            m_tree->setCurrentIndex(m_model->index(0, 0));
        refreshDetails();
        m_tree->setFocus();
    }
}

QMap<QString, QString> CatalogueForm::storedProperties() const
{
    // Stores the height of the tree pane, the first pane of the splitter.
    return {{QStringLiteral("Tree.Height"), QString::number(m_splitter->sizes().value(0))}};
}

void CatalogueForm::restoreProperties(const QMap<QString, QString>& values)
{
    bool ok = false;
    const int height = values.value(QStringLiteral("Tree.Height")).toInt(&ok);
    // Values that are not numbers, or are below the tree's 100-pixel minimum, are ignored. The
    // details pane gets the rest, but never less than 100: with a 350-pixel splitter, 300 becomes
    // {300, 100}.
    if (ok && height >= 100)
        m_splitter->setSizes({height, std::max(100, m_splitter->height() - height)});
}

} // namespace zarvic::gui
