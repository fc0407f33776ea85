#pragma once

#include "core/model/TLiveTreeNode.h"

#include <QStringList>

class TDataRecords;

// An ordered tree of content nodes under a root that always exists and is never returned by
// searches or walks. The tree owns its root; copies made by queries belong to the caller.
class TLiveTree
{
public:
    // Root with tag 0, id 0 and empty text.
    TLiveTree();
    TLiveTree(int rootTag, const QString& rootText, const QVariant& rootId);
    virtual ~TLiveTree() = default;
    TLiveTree(const TLiveTree&) = delete;
    TLiveTree& operator=(const TLiveTree&) = delete;

    TLiveTreeNode* Root() const { return FRoot.get(); }

    // Removes all nodes but the root.
    void Clear() { FRoot->ClearChildrens(); }
    // node->AddChild(), or a new top-level node when `node` is null.
    TLiveTreeNode* AddChild(TLiveTreeNode* node);
    // Removes and frees the node with its subtree; the root cannot be deleted.
    void Delete(TLiveTreeNode* node);

    TLiveTreeNode* GetFirst() const { return FRoot->GetFirstChild(); }
    // Last node in pre-order; null for an empty tree.
    TLiveTreeNode* GetLast() const;
    // As for nodes, but the root is never returned.
    TLiveTreeNode* GetNext(TLiveTreeNode* node) const;
    TLiveTreeNode* GetPrev(TLiveTreeNode* node) const;
    TLiveTreeNode* GetFirstUsed() const;
    TLiveTreeNode* GetLastUsed() const;
    TLiveTreeNode* GetNextUsed(TLiveTreeNode* node) const;
    TLiveTreeNode* GetPrevUsed(TLiveTreeNode* node) const;

    // Root->Find, except that a match of the root itself gives null.
    TLiveTreeNode* Find(int tag, const QVariant& id) const;

    int NodeCount() const { return FRoot->DescendantCount(); }
    int UsedNodeCount() const;

    virtual void MarkAllUnused();
    // Marks the node, its ancestors and all its descendants used.
    void MarkBranchAsUsed(TLiveTreeNode* branchNode);
    // Deletes every node whose Used is false, with its subtree.
    void ClearUnUsed();

    // By Text, case-sensitive in the user's locale / by Weight / by Text then Weight.
    void NamesSort();
    void WeightSort();
    void ComplexSort();
    void Sort(const TLiveTreeCompare& compare) { FRoot->Sort(compare); }

    // Builds nodes of tag `tag` from records: id from `idField`, text from `nameField`, weight
    // from `weightField` (both when not empty), all entries into the node's record; the parent
    // is Root->Find(parentTag, record's parentField value), and records without one are
    // skipped. An empty tree takes the records in tree order starting from the root's id.
    void FromRecords(const TDataRecords& data, const QString& idField, int parentTag, int tag,
                     const QString& weightField, const QString& nameField,
                     const QString& parentField);

    // One line per node in pre-order: (Level - 1) spaces, " [tag]-[id] \"text\"", and with
    // `withData` "; {" + the record readable with ";" + "}".
    virtual QStringList GetTree(bool withData) const;

protected:
    std::unique_ptr<TLiveTreeNode> FRoot;
};
