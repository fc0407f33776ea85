#pragma once

#include "core/model/DataBinding.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace zarvic::core {

class LiveTree;
class LiveTreeNode;

// Negative, zero or positive as a sorts before, with or after b.
using LiveTreeCompare = std::function<int(const LiveTreeNode* a, const LiveTreeNode* b)>;

// A node of a content tree: kind (tag), id, caption, weight, marks and an owned record.
// Every node owns its children; deleting a node frees its whole subtree, and references
// other code still holds to it dangle.
class LiveTreeNode
{
public:
    LiveTreeNode(LiveTree* tree, LiveTreeNode* parent);
    ~LiveTreeNode();
    LiveTreeNode(const LiveTreeNode&) = delete;
    LiveTreeNode& operator=(const LiveTreeNode&) = delete;

    const QVariant& id() const { return m_id; }
    void setId(const QVariant& id) { m_id = id; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const QString& text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    double weight() const { return m_weight; }
    void setWeight(double weight) { m_weight = weight; }
    int level() const { return m_level; }
    // position among the parent's children when added or last sorted; -1 if never added.
    int index() const { return m_index; }
    LiveTree* tree() const { return m_tree; }
    DataBinding& data() { return m_data; }
    const DataBinding& data() const { return m_data; }
    LiveTreeNode* parent() const { return m_parent; }
    bool used() const { return m_used; }
    // True also marks every ancestor used; false changes only this node.
    void setUsed(bool value);
    int childrenCount() const { return int(m_childNodes.size()); }
    int descendantCount() const;
    bool hasChildren() const { return !m_childNodes.empty(); }

    // Appends a new child (empty text, unassigned id, tag 0, weight 0) and returns it.
    LiveTreeNode* addChild();
    // Removes and frees a direct child; nothing if `node` is not one.
    void deleteChild(LiveTreeNode* node);
    void clearChildrens();
    // Removes and frees every direct child for which `doomed` holds, in one pass.
    void deleteChildrenIf(const std::function<bool(LiveTreeNode*)>& doomed);

    // 0 <= index < childrenCount().
    LiveTreeNode* children(int index) const { return m_childNodes[size_t(index)].get(); }
    LiveTreeNode* getFirstChild() const;
    LiveTreeNode* getLastChild() const;
    // The sibling after / before a direct child; null at the ends or for a non-child.
    LiveTreeNode* getNextChild(const LiveTreeNode* node) const;
    LiveTreeNode* getPrevChild(const LiveTreeNode* node) const;
    LiveTreeNode* getNextSibling() const;
    LiveTreeNode* getPrevSibling() const;

    // The last node of the subtree in pre-order (this node when it has no children).
    LiveTreeNode* getLast();
    // Pre-order successor / predecessor (may reach the tree's root for getPrev).
    LiveTreeNode* getNext();
    LiveTreeNode* getPrev();
    LiveTreeNode* getNextUsed();
    LiveTreeNode* getPrevUsed();
    // The next node in pre-order after this node's whole subtree, or null.
    LiveTreeNode* getNextSkippingChildren();

    bool hasAsParent(const LiveTreeNode* node) const;
    bool hasAsChildren(const LiveTreeNode* node) const;

    // The first node of the subtree in pre-order, this node included, with this tag and an
    // id equal as a variant; null if none. findChildren: among direct children only.
    LiveTreeNode* find(int tag, const QVariant& id);
    LiveTreeNode* findChildren(int tag, const QVariant& id) const;

    // Sorts the children, renumbers their index from 0, and does the same in the whole subtree.
    // children that compare equal keep their order; any depth of tree is fine.
    void sort(const LiveTreeCompare& compare);
    // Merges `data`'s entries into this node's record.
    void fromRecord(const DataBinding& data) { m_data.assign(data); }

    // position in the parent's child list (exact, unlike index after deletions); -1 for a root.
    int position() const;

private:
    friend class LiveTree;
    QVariant m_id;
    int m_tag = 0;
    QString m_text;
    double m_weight = 0.0;
    int m_level = 0;
    int m_index = -1;
    LiveTree* m_tree;
    DataBinding m_data;
    LiveTreeNode* m_parent;
    bool m_used = false;
    std::vector<std::unique_ptr<LiveTreeNode>> m_childNodes;
    mutable int m_position = -1; // cached exact position, checked before use
};

} // namespace zarvic::core
