#pragma once

#include "core/model/TDataBinding.h"

#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TLiveTree;
class TLiveTreeNode;

// Negative, zero or positive as a sorts before, with or after b.
using TLiveTreeCompare = std::function<int(const TLiveTreeNode* a, const TLiveTreeNode* b)>;

// A node of a content tree: kind (tag), id, caption, weight, marks and an owned record.
// Every node owns its children; deleting a node frees its whole subtree, and references
// other code still holds to it dangle.
class TLiveTreeNode
{
public:
    TLiveTreeNode(TLiveTree* tree, TLiveTreeNode* parent);
    ~TLiveTreeNode();
    TLiveTreeNode(const TLiveTreeNode&) = delete;
    TLiveTreeNode& operator=(const TLiveTreeNode&) = delete;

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
    TLiveTree* Tree() const { return FTree; }
    TDataBinding& Data() { return FData; }
    const TDataBinding& Data() const { return FData; }
    TLiveTreeNode* Parent() const { return FParent; }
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
    TLiveTreeNode* AddChild();
    // Removes and frees a direct child; nothing if `node` is not one.
    void DeleteChild(TLiveTreeNode* node);
    void ClearChildrens();
    // Removes and frees every direct child for which `doomed` holds, in one pass.
    void DeleteChildrenIf(const std::function<bool(TLiveTreeNode*)>& doomed);

    // 0 <= index < ChildrenCount().
    TLiveTreeNode* Children(int index) const { return FChildNodes[size_t(index)].get(); }
    TLiveTreeNode* GetFirstChild() const;
    TLiveTreeNode* GetLastChild() const;
    // The sibling after / before a direct child; null at the ends or for a non-child.
    TLiveTreeNode* GetNextChild(const TLiveTreeNode* node) const;
    TLiveTreeNode* GetPrevChild(const TLiveTreeNode* node) const;
    TLiveTreeNode* GetNextSibling() const;
    TLiveTreeNode* GetPrevSibling() const;

    // The last node of the subtree in pre-order (this node when it has no children).
    TLiveTreeNode* GetLast();
    // Pre-order successor / predecessor (may reach the tree's root for GetPrev).
    TLiveTreeNode* GetNext();
    TLiveTreeNode* GetPrev();
    TLiveTreeNode* GetNextUsed();
    TLiveTreeNode* GetPrevUsed();
    // The next node in pre-order after this node's whole subtree, or null.
    TLiveTreeNode* GetNextSkippingChildren();

    bool HasAsParent(const TLiveTreeNode* node) const;
    bool HasAsChildren(const TLiveTreeNode* node) const;

    // The first node of the subtree in pre-order, this node included, with this tag and an
    // id equal as a variant; null if none. FindChildren: among direct children only.
    TLiveTreeNode* Find(int tag, const QVariant& id);
    TLiveTreeNode* FindChildren(int tag, const QVariant& id) const;

    // Sorts the children, renumbers their Index from 0, and does the same in the whole subtree.
    // Children that compare equal keep their order; any depth of tree is fine.
    void Sort(const TLiveTreeCompare& compare);
    // Merges `data`'s entries into this node's record.
    void FromRecord(const TDataBinding& data) { FData.Assign(data); }

    // Position in the parent's child list (exact, unlike Index after deletions); -1 for a root.
    int position() const;

private:
    friend class TLiveTree;
    QVariant FId;
    int FTag = 0;
    QString FText;
    double FWeight = 0.0;
    int FLevel = 0;
    int FIndex = -1;
    TLiveTree* FTree;
    TDataBinding FData;
    TLiveTreeNode* FParent;
    bool FExpanded = false;
    bool FUsed = false;
    std::vector<std::unique_ptr<TLiveTreeNode>> FChildNodes;
    mutable int m_position = -1; // cached exact position, checked before use
};
