#pragma once

#include <QHash>
#include <QVarLengthArray>
#include <QVariant>

class TLiveTreeNode;

// A lookup of tree nodes by (tag, id) that answers exactly as TLiveTreeNode::Find would
// (the first match in pre-order within a subtree) without walking the tree. Nodes are added
// by their owner as they are created; the index must not outlive a deletion of indexed nodes.
class TreeNodeIndex
{
public:
    void add(TLiveTreeNode* node);
    void clear() { m_nodes.clear(); }
    // The first node in pre-order of `scope`'s subtree (scope included) with this tag and id;
    // null if none. Like TLiveTree::Find, a scope without a parent (a tree root) that itself
    // matches gives null.
    TLiveTreeNode* find(TLiveTreeNode* scope, int tag, const QVariant& id) const;

    // True when `a` comes before `b` in pre-order of their common tree.
    static bool precedes(const TLiveTreeNode* a, const TLiveTreeNode* b);

private:
    static QString keyOf(int tag, const QVariant& id);
    QHash<QString, QVarLengthArray<TLiveTreeNode*, 1>> m_nodes;
};
