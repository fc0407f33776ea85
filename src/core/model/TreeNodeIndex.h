#pragma once

#include <QHash>
#include <QVarLengthArray>
#include <QVariant>

namespace zarvic::core {

class LiveTreeNode;

// A lookup of tree nodes by (tag, id) that answers exactly as LiveTreeNode::find would
// (the first match in pre-order within a subtree) without walking the tree. Nodes are added
// by their owner as they are created; the index must not outlive a deletion of indexed nodes.
class TreeNodeIndex
{
public:
    void add(LiveTreeNode* node);
    void clear()
    {
        m_byInteger.clear();
        m_byText.clear();
    }
    // The first node in pre-order of `scope`'s subtree (scope included) with this tag and id;
    // null if none. Like LiveTree::find, a scope without a parent (a tree root) that itself
    // matches gives null.
    LiveTreeNode* find(LiveTreeNode* scope, int tag, const QVariant& id) const;

    // True when `a` comes before `b` in pre-order of their common tree.
    static bool precedes(const LiveTreeNode* a, const LiveTreeNode* b);

private:
    using Bucket = QVarLengthArray<LiveTreeNode*, 1>;
    // Nodes are grouped by tag and the id's text (Variants::toText), each group in pre-order of
    // the tree (nodes are only ever added, so the order holds); a bucket may hold nodes whose
    // ids are not equal, so every candidate is confirmed with Variants::equal. Ids whose
    // text is an integer in canonical decimal, which is every id of a content tree, are keyed
    // by that integer without building the text.
    const Bucket* bucket(int tag, const QVariant& id) const;
    Bucket& bucketFor(int tag, const QVariant& id);
    static bool integerKey(const QVariant& id, int& value);

    QHash<quint64, Bucket> m_byInteger;
    QHash<QString, Bucket> m_byText;
};

} // namespace zarvic::core
