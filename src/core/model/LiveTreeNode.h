#pragma once

#include "core/model/DataBinding.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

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

    const QVariant& id() const { return FId; }
    void setId(const QVariant& id) { FId = id; }
    int tag() const { return FTag; }
    void setTag(int tag) { FTag = tag; }
    const QString& text() const { return FText; }
    void setText(const QString& text) { FText = text; }
    double weight() const { return FWeight; }
    void setWeight(double weight) { FWeight = weight; }
    int level() const { return FLevel; }
    // position among the parent's children when added or last sorted; -1 if never added.
    int index() const { return FIndex; }
    LiveTree* tree() const { return FTree; }
    DataBinding& data() { return FData; }
    const DataBinding& data() const { return FData; }
    LiveTreeNode* parent() const { return FParent; }
    bool expanded() const { return FExpanded; }
    // True also expands every ancestor; false changes only this node.
    void setExpanded(bool value);
    bool used() const { return FUsed; }
    // True also marks every ancestor used; false changes only this node.
    void setUsed(bool value);
    int childrenCount() const { return int(FChildNodes.size()); }
    int descendantCount() const;
    bool hasChildren() const { return !FChildNodes.empty(); }

    // Appends a new child (empty text, unassigned id, tag 0, weight 0) and returns it.
    LiveTreeNode* addChild();
    // Removes and frees a direct child; nothing if `node` is not one.
    void deleteChild(LiveTreeNode* node);
    void clearChildrens();
    // Removes and frees every direct child for which `doomed` holds, in one pass.
    void deleteChildrenIf(const std::function<bool(LiveTreeNode*)>& doomed);

    // 0 <= index < childrenCount().
    LiveTreeNode* children(int index) const { return FChildNodes[size_t(index)].get(); }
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
    void fromRecord(const DataBinding& data) { FData.assign(data); }

    // position in the parent's child list (exact, unlike index after deletions); -1 for a root.
    int position() const;

private:
    friend class LiveTree;
    QVariant FId;
    int FTag = 0;
    QString FText;
    double FWeight = 0.0;
    int FLevel = 0;
    int FIndex = -1;
    LiveTree* FTree;
    DataBinding FData;
    LiveTreeNode* FParent;
    bool FExpanded = false;
    bool FUsed = false;
    std::vector<std::unique_ptr<LiveTreeNode>> FChildNodes;
    mutable int m_position = -1; // cached exact position, checked before use
};
