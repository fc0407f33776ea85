#pragma once

#include "core/model/LiveTreeNode.h"

#include <QStringList>

namespace zarvic::core {

class DataRecords;

// An ordered tree of content nodes under a root that always exists and is never returned by
// searches or walks. The tree owns its root; copies made by queries belong to the caller.
class LiveTree
{
public:
    // root with tag 0, id 0 and empty text.
    LiveTree();
    LiveTree(int rootTag, const QString& rootText, const QVariant& rootId);
    virtual ~LiveTree() = default;
    LiveTree(const LiveTree&) = delete;
    LiveTree& operator=(const LiveTree&) = delete;

    LiveTreeNode* root() const { return m_root.get(); }

    // Removes all nodes but the root.
    void clear() { m_root->clearChildrens(); }
    // node->addChild(), or a new top-level node when `node` is null.
    LiveTreeNode* addChild(LiveTreeNode* node);
    // Removes and frees the node with its subtree; the root cannot be deleted.
    void deleteNode(LiveTreeNode* node);

    LiveTreeNode* getFirst() const { return m_root->getFirstChild(); }
    // Last node in pre-order; null for an empty tree.
    LiveTreeNode* getLast() const;
    // As for nodes, but the root is never returned.
    LiveTreeNode* getNext(LiveTreeNode* node) const;
    LiveTreeNode* getPrev(LiveTreeNode* node) const;
    LiveTreeNode* getFirstUsed() const;
    LiveTreeNode* getLastUsed() const;
    LiveTreeNode* getNextUsed(LiveTreeNode* node) const;
    LiveTreeNode* getPrevUsed(LiveTreeNode* node) const;

    // root->find, except that a match of the root itself gives null.
    LiveTreeNode* find(int tag, const QVariant& id) const;

    int nodeCount() const { return m_root->descendantCount(); }
    int usedNodeCount() const;

    virtual void markAllUnused();
    // Marks the node, its ancestors and all its descendants used.
    void markBranchAsUsed(LiveTreeNode* branchNode);
    // Deletes every node whose used is false, with its subtree.
    void clearUnUsed();

    // By text, case-sensitive in the user's locale / by weight / by text then weight.
    void namesSort();
    void weightSort();
    void sort(const LiveTreeCompare& compare) { m_root->sort(compare); }

    // Builds nodes of tag `tag` from records: id from `idField`, text from `nameField`, weight
    // from `weightField` (both when not empty), all entries into the node's record; the parent
    // is root->find(parentTag, record's parentField value), and records without one are
    // skipped. An empty tree takes the records in tree order starting from the root's id.
    void fromRecords(const DataRecords& data, const QString& idField, int parentTag, int tag,
                     const QString& weightField, const QString& nameField,
                     const QString& parentField);

    // One line per node in pre-order: (level - 1) spaces, " [tag]-[id] \"text\"", and with
    // `withData` "; {" + the record readable with ";" + "}". Past kMaxIndent levels the line has
    // kMaxIndent spaces and the depth in brackets ("(40)") before the rest.
    virtual QStringList getTree(bool withData) const;
    static constexpr int kMaxIndent = 32;

protected:
    std::unique_ptr<LiveTreeNode> m_root;
};

} // namespace zarvic::core
