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

    const QVariant& Id() const { return FId; }
    void SetId(const QVariant& id) { FId = id; }
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }
    const QString& Text() const { return FText; }
    void SetText(const QString& text) { FText = text; }
    double Weight() const { return FWeight; }
    void SetWeight(double weight) { FWeight = weight; }
    int Level() const { return FLevel; }
    // Position among the parent's children when added or last sorted; -1 if never added.
    int Index() const { return FIndex; }
    LiveTree* Tree() const { return FTree; }
    DataBinding& Data() { return FData; }
    const DataBinding& Data() const { return FData; }
    LiveTreeNode* Parent() const { return FParent; }
    bool Expanded() const { return FExpanded; }
    // True also expands every ancestor; false changes only this node.
    void SetExpanded(bool value);
    bool Used() const { return FUsed; }
    // True also marks every ancestor used; false changes only this node.
    void SetUsed(bool value);
    int ChildrenCount() const { return int(FChildNodes.size()); }
    int DescendantCount() const;
    bool HasChildren() const { return !FChildNodes.empty(); }

    // Appends a new child (empty text, unassigned id, tag 0, weight 0) and returns it.
    LiveTreeNode* AddChild();
    // Removes and frees a direct child; nothing if `node` is not one.
    void DeleteChild(LiveTreeNode* node);
    void ClearChildrens();
    // Removes and frees every direct child for which `doomed` holds, in one pass.
    void DeleteChildrenIf(const std::function<bool(LiveTreeNode*)>& doomed);

    // 0 <= index < ChildrenCount().
    LiveTreeNode* Children(int index) const { return FChildNodes[size_t(index)].get(); }
    LiveTreeNode* GetFirstChild() const;
    LiveTreeNode* GetLastChild() const;
    // The sibling after / before a direct child; null at the ends or for a non-child.
    LiveTreeNode* GetNextChild(const LiveTreeNode* node) const;
    LiveTreeNode* GetPrevChild(const LiveTreeNode* node) const;
    LiveTreeNode* GetNextSibling() const;
    LiveTreeNode* GetPrevSibling() const;

    // The last node of the subtree in pre-order (this node when it has no children).
    LiveTreeNode* GetLast();
    // Pre-order successor / predecessor (may reach the tree's root for GetPrev).
    LiveTreeNode* GetNext();
    LiveTreeNode* GetPrev();
    LiveTreeNode* GetNextUsed();
    LiveTreeNode* GetPrevUsed();
    // The next node in pre-order after this node's whole subtree, or null.
    LiveTreeNode* GetNextSkippingChildren();

    bool HasAsParent(const LiveTreeNode* node) const;
    bool HasAsChildren(const LiveTreeNode* node) const;

    // The first node of the subtree in pre-order, this node included, with this tag and an
    // id equal as a variant; null if none. FindChildren: among direct children only.
    LiveTreeNode* Find(int tag, const QVariant& id);
    LiveTreeNode* FindChildren(int tag, const QVariant& id) const;

    // Sorts the children, renumbers their Index from 0, and does the same in the whole subtree.
    // Children that compare equal keep their order; any depth of tree is fine.
    void Sort(const LiveTreeCompare& compare);
    // Merges `data`'s entries into this node's record.
    void FromRecord(const DataBinding& data) { FData.Assign(data); }

    // Position in the parent's child list (exact, unlike Index after deletions); -1 for a root.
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
