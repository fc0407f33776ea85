/*
 * Owns a root made in the constructor and keeps it from callers: walks and lookups go to
 * LiveTreeNode, and a root result becomes null. markBranchAsUsed and markAllUnused set the used
 * flags that clearUnUsed prunes by, and the sorts pass a comparator down the subtree. fromRecords
 * adds nodes from flat records by finding each parent's tag and id, and getTree prints the nodes
 * in pre-order.
 */
#include "core/model/LiveTree.h"

#include "core/base/Variants.h"
#include "core/model/DataRecords.h"

#include <QHash>

namespace zarvic::core {

LiveTree::LiveTree() : LiveTree(0, QString(), QVariant(0)) {}

LiveTree::LiveTree(int rootTag, const QString& rootText, const QVariant& rootId)
    : m_root(std::make_unique<LiveTreeNode>(this, nullptr))
{
    m_root->m_tag = rootTag;
    m_root->m_text = rootText;
    m_root->m_id = rootId;
}

LiveTreeNode* LiveTree::addChild(LiveTreeNode* node)
{
    return (node ? node : m_root.get())->addChild();
}

void LiveTree::deleteNode(LiveTreeNode* node)
{
    if (!node || node == m_root.get() || !node->parent())
        return;
    node->parent()->deleteChild(node);
}

LiveTreeNode* LiveTree::getLast() const
{
    LiveTreeNode* last = m_root->getLast();
    return last == m_root.get() ? nullptr : last;
}

LiveTreeNode* LiveTree::getNext(LiveTreeNode* node) const
{
    return node ? node->getNext() : nullptr;
}

LiveTreeNode* LiveTree::getPrev(LiveTreeNode* node) const
{
    if (!node)
        return nullptr;
    LiveTreeNode* prev = node->getPrev();
    // The predecessor of the first top-level node is the root, which is reported as null.
    return prev == m_root.get() ? nullptr : prev;
}

LiveTreeNode* LiveTree::getFirstUsed() const
{
    LiveTreeNode* node = getFirst();
    while (node && !node->used())
        node = node->getNext();
    return node;
}

LiveTreeNode* LiveTree::getLastUsed() const
{
    LiveTreeNode* node = getLast();
    // Stepping with the tree's getPrev rather than the node's stops at null instead of at the
    // root.
    while (node && !node->used())
        node = getPrev(node);
    return node;
}

LiveTreeNode* LiveTree::getNextUsed(LiveTreeNode* node) const
{
    return node ? node->getNextUsed() : nullptr;
}

LiveTreeNode* LiveTree::getPrevUsed(LiveTreeNode* node) const
{
    if (!node)
        return nullptr;
    LiveTreeNode* prev = node->getPrevUsed();
    // setUsed(true) on any node also marks the root used, so the node walk can end on the root.
    return prev == m_root.get() ? nullptr : prev;
}

LiveTreeNode* LiveTree::find(int tag, const QVariant& id) const
{
    LiveTreeNode* node = m_root->find(tag, id);
    // The root is checked first, so when it matches the result is null even if a descendant has
    // the same tag and id.
    return node == m_root.get() ? nullptr : node;
}

int LiveTree::usedNodeCount() const
{
    int count = 0;
    for (LiveTreeNode* node = getFirst(); node; node = node->getNext())
        count += node->used() ? 1 : 0;
    return count;
}

void LiveTree::markAllUnused()
{
    for (LiveTreeNode* node = getFirst(); node; node = node->getNext())
        node->m_used = false;
}

void LiveTree::markBranchAsUsed(LiveTreeNode* branchNode)
{
    if (!branchNode)
        return;
    branchNode->setUsed(true);
    // The nodes between branchNode and end in pre-order are exactly its descendants; end is null
    // when the subtree runs to the tree's end.
    LiveTreeNode* end = branchNode->getNextSkippingChildren();
    for (LiveTreeNode* node = branchNode->getNext(); node && node != end; node = node->getNext())
        node->m_used = true;
}

void LiveTree::clearUnUsed()
{
    // An unused node is erased with its whole subtree, used descendants included, and only
    // survivors are pushed. The root itself is never tested, and index values are not renumbered.
    std::vector<LiveTreeNode*> stack{m_root.get()};
    while (!stack.empty()) {
        LiveTreeNode* node = stack.back();
        stack.pop_back();
        auto& children = node->m_childNodes;
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [](const auto& c) { return !c->m_used; }),
                       children.end());
        for (auto& child : children)
            stack.push_back(child.get());
    }
}

void LiveTree::namesSort()
{
    sort([](const LiveTreeNode* a, const LiveTreeNode* b) {
        return QString::localeAwareCompare(a->text(), b->text());
    });
}

void LiveTree::weightSort()
{
    sort([](const LiveTreeNode* a, const LiveTreeNode* b) {
        return a->weight() < b->weight() ? -1 : (a->weight() > b->weight() ? 1 : 0);
    });
}

void LiveTree::fromRecords(const DataRecords& data, const QString& idField, int parentTag, int tag,
                           const QString& weightField, const QString& nameField,
                           const QString& parentField)
{
    std::vector<DataBinding*> order;
    // With nodes already present, records go in data order, so one whose parent node comes from a
    // later record finds no parent and is skipped.
    if (m_root->hasChildren()) {
        for (int i = 0; i < data.count(); ++i)
            order.push_back(data.items(i));
    } else {
        // tree order: records under the root's id, each followed by its own descendants.
        QMultiHash<QString, int> byParent;
        for (int i = data.count() - 1; i >= 0; --i)
            byParent.insert(Variants::toText(data.items(i)->getValue(parentField)), i);
        std::vector<bool> taken(size_t(data.count()), false);
        auto children = [&](const QVariant& parent) {
            QList<int> list = byParent.values(Variants::toText(parent));
            std::sort(list.begin(), list.end());
            return list;
        };
        std::vector<QList<int>> frames{children(m_root->id())};
        std::vector<int> cursor{0};
        // Example, root id 0, records 0 {id 5, parent 0}, 1 {id 7, parent 5}, 2 {id 9, parent 0}:
        // frames start [0, 2]; 0 pushes [1]; 1 pushes []; both frames pop; then 2, so the order is
        // 0, 1, 2.
        while (!frames.empty()) {
            QList<int>& list = frames.back();
            int& at = cursor.back();
            if (at >= list.size()) {
                frames.pop_back();
                cursor.pop_back();
                continue;
            }
            const int i = list[at++];
            // taken stops a record from being emitted twice when two records share an id, and
            // stops endless looping when a record names its own id as parent.
            if (taken[size_t(i)])
                continue;
            DataBinding* record = data.items(i);
            taken[size_t(i)] = true;
            order.push_back(record);
            frames.push_back(children(record->getValue(idField)));
            cursor.push_back(0);
        }
    }
    for (DataBinding* record : order) {
        // Only nodes of tag parentTag can be parents, so records nest under ones made here only
        // when parentTag equals tag.
        LiveTreeNode* parent = m_root->find(parentTag, record->getValue(parentField));
        if (!parent)
            continue;
        LiveTreeNode* node = parent->addChild();
        node->m_tag = tag;
        node->m_id = record->getValue(idField);
        if (!nameField.isEmpty())
            node->m_text = record->asString(nameField);
        if (!weightField.isEmpty())
            node->m_weight = record->asDouble(weightField);
        node->m_data.assign(record);
    }
}

QStringList LiveTree::getTree(bool withData) const
{
    QStringList lines;
    for (LiveTreeNode* node = getFirst(); node; node = node->getNext()) {
        // One blank per level, up to kMaxIndent; deeper lines carry their depth as a number, so
        // a chain of 100,000 folders prints in linear size.
        const int depth = std::max(0, node->level() - 1);
        // Example: level 41 gives depth 40, so the line has 32 spaces then "(40)"; a top-level
        // node at level 1 gets no spaces.
        QString line = QString(std::min(depth, kMaxIndent), QLatin1Char(' '));
        if (depth > kMaxIndent)
            line += QLatin1Char('(') + QString::number(depth) + QLatin1Char(')');
        line += QStringLiteral(" [") + QString::number(node->tag()) + QStringLiteral("]-[") +
                Variants::toText(node->id()) + QStringLiteral("] \"") + node->text() +
                QLatin1Char('"');
        if (withData)
            line += QStringLiteral("; {") + node->data().getAsReadableString(QStringLiteral(";")) +
                    QLatin1Char('}');
        lines.append(line);
    }
    return lines;
}

} // namespace zarvic::core
