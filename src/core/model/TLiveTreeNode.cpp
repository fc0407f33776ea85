/*
 * Implements the content tree's nodes, with pre-order navigation, marking, search and sorting.
 * Each node holds its children as unique_ptr entries, so erasing an entry frees that whole
 * subtree. A node's place among its siblings is found lazily: m_position is a cached slot that
 * position() checks against the parent's vector and rebuilds for all siblings when it is stale.
 * FIndex changes only in AddChild and Sort. The destructor, DescendantCount, Find and Sort use
 * explicit stacks, so they work at any depth of tree.
 */
#include "core/model/TLiveTreeNode.h"

#include "core/base/Variants.h"

#include <algorithm>

TLiveTreeNode::TLiveTreeNode(TLiveTree* tree, TLiveTreeNode* parent) : FTree(tree), FParent(parent)
{
}

TLiveTreeNode::~TLiveTreeNode()
{
    // Free deep trees without deep recursion.
    std::vector<std::unique_ptr<TLiveTreeNode>> pending;
    pending.swap(FChildNodes);
    while (!pending.empty()) {
        std::unique_ptr<TLiveTreeNode> node = std::move(pending.back());
        pending.pop_back();
        // Each popped node's children are moved onto the list before it dies, so its own
        // destructor finds an empty vector and never recurses.
        for (auto& child : node->FChildNodes)
            pending.push_back(std::move(child));
        node->FChildNodes.clear();
    }
}

void TLiveTreeNode::SetExpanded(bool value)
{
    FExpanded = value;
    if (value) {
        // Walks up to the root, so expanding a deep node opens the whole path down to it.
        for (TLiveTreeNode* p = FParent; p; p = p->FParent)
            p->FExpanded = true;
    }
}

void TLiveTreeNode::SetUsed(bool value)
{
    FUsed = value;
    if (value) {
        for (TLiveTreeNode* p = FParent; p; p = p->FParent)
            p->FUsed = true;
    }
}

int TLiveTreeNode::DescendantCount() const
{
    int count = 0;
    std::vector<const TLiveTreeNode*> stack{this};
    while (!stack.empty()) {
        const TLiveTreeNode* node = stack.back();
        stack.pop_back();
        // Children are counted as their parent is popped, so the starting node itself is never
        // counted and a leaf gives 0.
        count += int(node->FChildNodes.size());
        for (const auto& child : node->FChildNodes)
            stack.push_back(child.get());
    }
    return count;
}

TLiveTreeNode* TLiveTreeNode::AddChild()
{
    auto node = std::make_unique<TLiveTreeNode>(FTree, this);
    node->FLevel = FLevel + 1;
    // The slot is the size before the push, so a fourth child gets 3. m_position starts out exact.
    node->FIndex = int(FChildNodes.size());
    node->m_position = node->FIndex;
    FChildNodes.push_back(std::move(node));
    return FChildNodes.back().get();
}

void TLiveTreeNode::DeleteChild(TLiveTreeNode* node)
{
    if (!node || node->FParent != this)
        return;
    // position() renumbers stale caches before the erase. Later siblings keep caches one too high
    // until their next lookup.
    const int pos = node->position();
    FChildNodes.erase(FChildNodes.begin() + pos);
}

void TLiveTreeNode::ClearChildrens()
{
    std::vector<std::unique_ptr<TLiveTreeNode>> old;
    // Swapping into a local vector empties FChildNodes before any child is destroyed. The subtree
    // is freed when old goes out of scope.
    old.swap(FChildNodes);
}

void TLiveTreeNode::DeleteChildrenIf(const std::function<bool(TLiveTreeNode*)>& doomed)
{
    // Survivors move forward, so their cached positions go stale and are rebuilt on the next
    // lookup. Their FIndex keeps its old value.
    FChildNodes.erase(std::remove_if(FChildNodes.begin(), FChildNodes.end(),
                                     [&](const auto& child) { return doomed(child.get()); }),
                      FChildNodes.end());
}

int TLiveTreeNode::position() const
{
    if (!FParent)
        return -1;
    const auto& siblings = FParent->FChildNodes;
    // The cache is used only if that slot still holds this node. Example: after the child at 0 is
    // erased, a node cached at 2 now sits at 1. The check fails, and every sibling is renumbered.
    if (m_position >= 0 && size_t(m_position) < siblings.size() &&
        siblings[size_t(m_position)].get() == this)
        return m_position;
    for (size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->m_position = int(i);
    return m_position;
}

TLiveTreeNode* TLiveTreeNode::GetFirstChild() const
{
    return FChildNodes.empty() ? nullptr : FChildNodes.front().get();
}

TLiveTreeNode* TLiveTreeNode::GetLastChild() const
{
    return FChildNodes.empty() ? nullptr : FChildNodes.back().get();
}

TLiveTreeNode* TLiveTreeNode::GetNextChild(const TLiveTreeNode* node) const
{
    if (!node || node->FParent != this)
        return nullptr;
    // The node is a child of this, so its position is at least 0.
    const size_t pos = size_t(node->position()) + 1;
    return pos < FChildNodes.size() ? FChildNodes[pos].get() : nullptr;
}

TLiveTreeNode* TLiveTreeNode::GetPrevChild(const TLiveTreeNode* node) const
{
    if (!node || node->FParent != this)
        return nullptr;
    const int pos = node->position();
    return pos > 0 ? FChildNodes[size_t(pos - 1)].get() : nullptr;
}

TLiveTreeNode* TLiveTreeNode::GetNextSibling() const
{
    return FParent ? FParent->GetNextChild(this) : nullptr;
}

TLiveTreeNode* TLiveTreeNode::GetPrevSibling() const
{
    return FParent ? FParent->GetPrevChild(this) : nullptr;
}

TLiveTreeNode* TLiveTreeNode::GetLast()
{
    TLiveTreeNode* node = this;
    while (!node->FChildNodes.empty())
        node = node->FChildNodes.back().get();
    return node;
}

TLiveTreeNode* TLiveTreeNode::GetNextSkippingChildren()
{
    // Climbs through the ancestors until one has a next sibling. When none has one, for example
    // after the last leaf, the result is null.
    for (TLiveTreeNode* node = this; node; node = node->FParent) {
        if (TLiveTreeNode* sibling = node->GetNextSibling())
            return sibling;
    }
    return nullptr;
}

TLiveTreeNode* TLiveTreeNode::GetNext()
{
    if (!FChildNodes.empty())
        return FChildNodes.front().get();
    return GetNextSkippingChildren();
}

TLiveTreeNode* TLiveTreeNode::GetPrev()
{
    // The predecessor is the previous sibling's last pre-order descendant. For a first child it is
    // the parent, which may be the tree's root.
    if (TLiveTreeNode* sibling = GetPrevSibling())
        return sibling->GetLast();
    return FParent;
}

TLiveTreeNode* TLiveTreeNode::GetNextUsed()
{
    TLiveTreeNode* node = GetNext();
    while (node && !node->FUsed)
        node = node->GetNext();
    return node;
}

TLiveTreeNode* TLiveTreeNode::GetPrevUsed()
{
    TLiveTreeNode* node = GetPrev();
    while (node && !node->FUsed)
        node = node->GetPrev();
    return node;
}

bool TLiveTreeNode::HasAsParent(const TLiveTreeNode* node) const
{
    for (const TLiveTreeNode* p = FParent; p; p = p->FParent) {
        if (p == node)
            return true;
    }
    return false;
}

bool TLiveTreeNode::HasAsChildren(const TLiveTreeNode* node) const
{
    // A node is not its own child, and null gives false.
    return node && node != this && node->HasAsParent(this);
}

TLiveTreeNode* TLiveTreeNode::Find(int tag, const QVariant& id)
{
    // Iterative pre-order walk of this subtree.
    std::vector<TLiveTreeNode*> stack{this};
    while (!stack.empty()) {
        TLiveTreeNode* node = stack.back();
        stack.pop_back();
        if (node->FTag == tag && Variants::equal(node->FId, id))
            return node;
        // Children are pushed in reverse so that the first child is popped next, which keeps
        // pre-order and makes the first match found the earliest one.
        for (auto it = node->FChildNodes.rbegin(); it != node->FChildNodes.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

TLiveTreeNode* TLiveTreeNode::FindChildren(int tag, const QVariant& id) const
{
    for (const auto& child : FChildNodes) {
        if (child->FTag == tag && Variants::equal(child->FId, id))
            return child.get();
    }
    return nullptr;
}

void TLiveTreeNode::Sort(const TLiveTreeCompare& compare)
{
    // Walks the subtree with an explicit stack: a package can nest act items or folders
    // thousands of levels deep. A stable merge sort also stays within bounds when `compare` is
    // not a strict order (weights that are NaN, for one).
    std::vector<TLiveTreeNode*> pending{this};
    while (!pending.empty()) {
        TLiveTreeNode* node = pending.back();
        pending.pop_back();
        auto& children = node->FChildNodes;
        std::stable_sort(children.begin(), children.end(), [&](const auto& a, const auto& b) {
            return compare(a.get(), b.get()) < 0;
        });
        // Every child is queued after its siblings are ordered, so each level is sorted exactly
        // once. Both FIndex and the cache take the new slot.
        for (size_t i = 0; i < children.size(); ++i) {
            children[i]->FIndex = int(i);
            children[i]->m_position = int(i);
            pending.push_back(children[i].get());
        }
    }
}
