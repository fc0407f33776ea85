#pragma once

#include "core/model/LiveTreeNode.h"

#include <QStringList>

class DataRecords;

// An ordered tree of content nodes under a root that always exists and is never returned by
// searches or walks. The tree owns its root; copies made by queries belong to the caller.
class LiveTree
{
public:
    // Root with tag 0, id 0 and empty text.
    LiveTree();
    LiveTree(int rootTag, const QString& rootText, const QVariant& rootId);
    virtual ~LiveTree() = default;
    LiveTree(const LiveTree&) = delete;
    LiveTree& operator=(const LiveTree&) = delete;

    LiveTreeNode* Root() const { return FRoot.get(); }

    // Removes all nodes but the root.
    void Clear() { FRoot->ClearChildrens(); }
    // node->AddChild(), or a new top-level node when `node` is null.
    LiveTreeNode* AddChild(LiveTreeNode* node);
    // Removes and frees the node with its subtree; the root cannot be deleted.
    void Delete(LiveTreeNode* node);

    LiveTreeNode* GetFirst() const { return FRoot->GetFirstChild(); }
    // Last node in pre-order; null for an empty tree.
    LiveTreeNode* GetLast() const;
    // As for nodes, but the root is never returned.
    LiveTreeNode* GetNext(LiveTreeNode* node) const;
    LiveTreeNode* GetPrev(LiveTreeNode* node) const;
    LiveTreeNode* GetFirstUsed() const;
    LiveTreeNode* GetLastUsed() const;
    LiveTreeNode* GetNextUsed(LiveTreeNode* node) const;
    LiveTreeNode* GetPrevUsed(LiveTreeNode* node) const;

    // Root->Find, except that a match of the root itself gives null.
    LiveTreeNode* Find(int tag, const QVariant& id) const;

    int NodeCount() const { return FRoot->DescendantCount(); }
    int UsedNodeCount() const;

    virtual void MarkAllUnused();
    // Marks the node, its ancestors and all its descendants used.
    void MarkBranchAsUsed(LiveTreeNode* branchNode);
    // Deletes every node whose Used is false, with its subtree.
    void ClearUnUsed();

    // By Text, case-sensitive in the user's locale / by Weight / by Text then Weight.
    void NamesSort();
    void WeightSort();
    void ComplexSort();
    void Sort(const LiveTreeCompare& compare) { FRoot->Sort(compare); }

    // Builds nodes of tag `tag` from records: id from `idField`, text from `nameField`, weight
    // from `weightField` (both when not empty), all entries into the node's record; the parent
    // is Root->Find(parentTag, record's parentField value), and records without one are
    // skipped. An empty tree takes the records in tree order starting from the root's id.
    void FromRecords(const DataRecords& data, const QString& idField, int parentTag, int tag,
                     const QString& weightField, const QString& nameField,
                     const QString& parentField);

    // One line per node in pre-order: (Level - 1) spaces, " [tag]-[id] \"text\"", and with
    // `withData` "; {" + the record readable with ";" + "}".
    virtual QStringList GetTree(bool withData) const;

protected:
    std::unique_ptr<LiveTreeNode> FRoot;
};
