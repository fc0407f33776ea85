/*
 * Presents a tree held in one flat vector of entries as a single-column model. Each entry records
 * its parent, its row among its siblings, its depth and its children, and the internal id of each
 * model index is the entry's number. The tree is rebuilt between beginBuild and endBuild, which
 * wrap a model reset; add returns the entry number that later adds use as a parent. Per-kind looks
 * supply the font, colour and fallback icon.
 */
#include "gui/widgets/ItemTreeModel.h"

namespace zarvic::gui {

ItemTreeModel::ItemTreeModel(const QString& header, QObject* parent)
    : QAbstractItemModel(parent), m_header(header)
{
}

void ItemTreeModel::beginBuild()
{
    beginResetModel();
    m_entries.clear();
    m_top.clear();
}

int ItemTreeModel::add(int parent, int kind, int id, const QString& caption, const QIcon* icon)
{
    // `parent` must be kNone or an earlier entry. A parent already at depth kMaxDepth-1 is
    // replaced by its own parent, so the new entry becomes its sibling and no entry ever reaches
    // depth kMaxDepth.
    if (parent != kNone && m_entries[size_t(parent)].depth >= kMaxDepth - 1)
        parent = m_entries[size_t(parent)].parent;
    const int entry = int(m_entries.size());
    std::vector<int>& siblings = parent == kNone ? m_top : m_entries[size_t(parent)].children;
    const int depth = parent == kNone ? 0 : m_entries[size_t(parent)].depth + 1;
    // The row is the entry's position among its siblings before it is appended.
    m_entries.push_back({caption, kind, id, parent, int(siblings.size()), depth, icon, {}});
    // `siblings` may refer into m_entries, which push_back can move.
    (parent == kNone ? m_top : m_entries[size_t(parent)].children).push_back(entry);
    return entry;
}

void ItemTreeModel::endBuild()
{
    endResetModel();
}

// Walks the tree in pre-order. kNone starts at the first top-level entry. With top [A, B] and C
// under A, the order is A, C, B, then kNone.
int ItemTreeModel::nextInTreeOrder(int entry) const
{
    if (entry == kNone)
        return m_top.empty() ? kNone : m_top.front();
    if (!children(entry).empty())
        return children(entry).front();
    // With no children, climb until some ancestor has a next sibling; children(kNone) is the
    // top-level list, as index() and rowCount() also use it.
    for (int node = entry; node != kNone; node = parentOf(node)) {
        const std::vector<int>& siblings = children(parentOf(node));
        const size_t next = size_t(m_entries[size_t(node)].row) + 1;
        if (next < siblings.size())
            return siblings[next];
    }
    return kNone;
}

QModelIndex ItemTreeModel::indexOf(int entry) const
{
    if (entry < 0 || entry >= entryCount())
        return QModelIndex();
    // The stored row makes this lookup direct, with no search among the siblings.
    return createIndex(m_entries[size_t(entry)].row, 0, quintptr(entry));
}

int ItemTreeModel::entryOf(const QModelIndex& index) const
{
    // An invalid index, or one from another model, counts as the root.
    return index.isValid() && index.model() == this ? int(index.internalId()) : kNone;
}

QModelIndex ItemTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 exists, and only column-0 parents have children.
    if (column != 0 || row < 0 || (parent.isValid() && parent.column() != 0))
        return QModelIndex();
    const std::vector<int>& list = children(entryOf(parent));
    if (size_t(row) >= list.size())
        return QModelIndex();
    return createIndex(row, 0, quintptr(list[size_t(row)]));
}

QModelIndex ItemTreeModel::parent(const QModelIndex& index) const
{
    const int entry = entryOf(index);
    return entry == kNone ? QModelIndex() : indexOf(parentOf(entry));
}

int ItemTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(children(entryOf(parent)).size());
}

int ItemTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant ItemTreeModel::data(const QModelIndex& index, int role) const
{
    const int entry = entryOf(index);
    if (entry == kNone)
        return QVariant();
    const Entry& e = m_entries[size_t(entry)];
    switch (role) {
    case Qt::DisplayRole:
        return e.caption;
    case KindRole:
        return e.kind;
    case IdRole:
        return e.id;
    case Qt::DecorationRole:
        // An entry's own icon wins; without one, the case falls through to the icon of its kind's
        // look.
        if (e.icon)
            return *e.icon;
        [[fallthrough]];
    case Qt::FontRole:
    case Qt::ForegroundRole: {
        const auto look = m_looks.constFind(e.kind);
        if (look == m_looks.cend())
            return QVariant();
        if (role == Qt::DecorationRole)
            return look->icon.isNull() ? QVariant() : QVariant(look->icon);
        if (role == Qt::FontRole)
            return look->font ? QVariant(*look->font) : QVariant();
        return look->color.isValid() ? QVariant(look->color) : QVariant();
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags ItemTreeModel::flags(const QModelIndex& index) const
{
    const int entry = entryOf(index);
    if (entry == kNone)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Leaves are marked so that views draw no expand arrow for them.
    if (m_entries[size_t(entry)].children.empty())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant ItemTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The header names the only column.
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_header;
    return QVariant();
}

} // namespace zarvic::gui
