/*
 * Implements a node that owns its children through unique_ptr, so erasing a child frees its
 * subtree. Navigation is pre-order: getNext goes to the first child or climbs via
 * getNextSkippingChildren, and getPrev goes to the previous sibling's deepest last node or to the
 * parent. Sibling steps rely on position(), a cached slot checked against the parent's vector.
 * Freeing, search, counting and sorting use explicit stacks instead of recursion.
 */
#include "core/model/LiveTreeNode.h"

#include "core/base/Variants.h"

#include <algorithm>

namespace zarvic::core {

LiveTreeNode::LiveTreeNode(LiveTree* tree, LiveTreeNode* parent) : m_tree(tree), m_parent(parent) {}

LiveTreeNode::~LiveTreeNode()
{
    // Free deep trees without deep recursion.
    std::vector<std::unique_ptr<LiveTreeNode>> pending;
    // Taking the children out first leaves this vector empty. Each popped node hands its children
    // to pending before it is destroyed, so every destructor runs on a childless node and
    // recursion stays one level deep.
    pending.swap(m_childNodes);
    while (!pending.empty()) {
        std::unique_ptr<LiveTreeNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->m_childNodes)
            pending.push_back(std::move(child));
        node->m_childNodes.clear();
    }
}

void LiveTreeNode::setUsed(bool value)
{
    m_used = value;
    if (value) {
        // The root counts as an ancestor, so it becomes used too.
        for (LiveTreeNode* p = m_parent; p; p = p->m_parent)
            p->m_used = true;
    }
}

int LiveTreeNode::descendantCount() const
{
    int count = 0;
    std::vector<const LiveTreeNode*> stack{this};
    while (!stack.empty()) {
        const LiveTreeNode* node = stack.back();
        stack.pop_back();
        // Only children are counted at each level, so the node itself is excluded and a leaf gives
        // 0.
        count += int(node->m_childNodes.size());
        for (const auto& child : node->m_childNodes)
            stack.push_back(child.get());
    }
    return count;
}

LiveTreeNode* LiveTreeNode::addChild()
{
    auto node = std::make_unique<LiveTreeNode>(m_tree, this);
    node->m_level = m_level + 1;
    node->m_index = int(m_childNodes.size());
    node->m_position = node->m_index;
    m_childNodes.push_back(std::move(node));
    return m_childNodes.back().get();
}

void LiveTreeNode::deleteChild(LiveTreeNode* node)
{
    if (!node || node->m_parent != this)
        return;
    // position() checks or rebuilds the cached slot. Later siblings move down one and get fresh
    // caches at their next position() call, while index keeps the old number.
    const int pos = node->position();
    m_childNodes.erase(m_childNodes.begin() + pos);
}

void LiveTreeNode::clearChildrens()
{
    std::vector<std::unique_ptr<LiveTreeNode>> old;
    // The old children are freed when `old` leaves scope, after m_childNodes is already empty.
    old.swap(m_childNodes);
}

void LiveTreeNode::deleteChildrenIf(const std::function<bool(LiveTreeNode*)>& doomed)
{
    m_childNodes.erase(std::remove_if(m_childNodes.begin(), m_childNodes.end(),
                                      [&](const auto& child) { return doomed(child.get()); }),
                       m_childNodes.end());
}

int LiveTreeNode::position() const
{
    if (!m_parent)
        return -1;
    const auto& siblings = m_parent->m_childNodes;
    // Example: children [A, B, C] with A deleted; B still caches 1 but slot 1 now holds C, so all
    // siblings are renumbered, B to 0 and C to 1.
    if (m_position >= 0 && size_t(m_position) < siblings.size() &&
        siblings[size_t(m_position)].get() == this)
        return m_position;
    for (size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->m_position = int(i);
    return m_position;
}

LiveTreeNode* LiveTreeNode::getFirstChild() const
{
    return m_childNodes.empty() ? nullptr : m_childNodes.front().get();
}

LiveTreeNode* LiveTreeNode::getLastChild() const
{
    return m_childNodes.empty() ? nullptr : m_childNodes.back().get();
}

LiveTreeNode* LiveTreeNode::getNextChild(const LiveTreeNode* node) const
{
    if (!node || node->m_parent != this)
        return nullptr;
    const size_t pos = size_t(node->position()) + 1;
    return pos < m_childNodes.size() ? m_childNodes[pos].get() : nullptr;
}

LiveTreeNode* LiveTreeNode::getPrevChild(const LiveTreeNode* node) const
{
    if (!node || node->m_parent != this)
        return nullptr;
    const int pos = node->position();
    return pos > 0 ? m_childNodes[size_t(pos - 1)].get() : nullptr;
}

LiveTreeNode* LiveTreeNode::getNextSibling() const
{
    return m_parent ? m_parent->getNextChild(this) : nullptr;
}

LiveTreeNode* LiveTreeNode::getPrevSibling() const
{
    return m_parent ? m_parent->getPrevChild(this) : nullptr;
}

LiveTreeNode* LiveTreeNode::getLast()
{
    LiveTreeNode* node = this;
    while (!node->m_childNodes.empty())
        node = node->m_childNodes.back().get();
    return node;
}

LiveTreeNode* LiveTreeNode::getNextSkippingChildren()
{
    // Climbs through the ancestors and takes the first next sibling found; finding none up to the
    // top means this subtree ends the tree.
    for (LiveTreeNode* node = this; node; node = node->m_parent) {
        if (LiveTreeNode* sibling = node->getNextSibling())
            return sibling;
    }
    return nullptr;
}

LiveTreeNode* LiveTreeNode::getNext()
{
    if (!m_childNodes.empty())
        return m_childNodes.front().get();
    return getNextSkippingChildren();
}

LiveTreeNode* LiveTreeNode::getPrev()
{
    // Without a previous sibling the parent comes before this node, and for a top-level node that
    // is the tree's root.
    if (LiveTreeNode* sibling = getPrevSibling())
        return sibling->getLast();
    return m_parent;
}

LiveTreeNode* LiveTreeNode::getNextUsed()
{
    LiveTreeNode* node = getNext();
    // An unused node is skipped but its children are still visited, so a used node under an unused
    // parent is found.
    while (node && !node->m_used)
        node = node->getNext();
    return node;
}

LiveTreeNode* LiveTreeNode::getPrevUsed()
{
    LiveTreeNode* node = getPrev();
    while (node && !node->m_used)
        node = node->getPrev();
    return node;
}

bool LiveTreeNode::hasAsParent(const LiveTreeNode* node) const
{
    for (const LiveTreeNode* p = m_parent; p; p = p->m_parent) {
        if (p == node)
            return true;
    }
    return false;
}

bool LiveTreeNode::hasAsChildren(const LiveTreeNode* node) const
{
    return node && node != this && node->hasAsParent(this);
}

LiveTreeNode* LiveTreeNode::find(int tag, const QVariant& id)
{
    // Iterative pre-order walk of this subtree.
    std::vector<LiveTreeNode*> stack{this};
    while (!stack.empty()) {
        LiveTreeNode* node = stack.back();
        stack.pop_back();
        if (node->m_tag == tag && Variants::equal(node->m_id, id))
            return node;
        // Pushing children in reverse pops the first child first, which keeps pre-order.
        for (auto it = node->m_childNodes.rbegin(); it != node->m_childNodes.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

LiveTreeNode* LiveTreeNode::findChildren(int tag, const QVariant& id) const
{
    for (const auto& child : m_childNodes) {
        if (child->m_tag == tag && Variants::equal(child->m_id, id))
            return child.get();
    }
    return nullptr;
}

void LiveTreeNode::sort(const LiveTreeCompare& compare)
{
    // Walks the subtree with an explicit stack: a package can nest act items or folders
    // thousands of levels deep. A stable merge sort also stays within bounds when `compare` is
    // not a strict order (weights that are NaN, for one).
    std::vector<LiveTreeNode*> pending{this};
    while (!pending.empty()) {
        LiveTreeNode* node = pending.back();
        pending.pop_back();
        auto& children = node->m_childNodes;
        std::stable_sort(children.begin(), children.end(), [&](const auto& a, const auto& b) {
            return compare(a.get(), b.get()) < 0;
        });
        // Parents do not change, so level stays valid; only index and position are reset.
        for (size_t i = 0; i < children.size(); ++i) {
            children[i]->m_index = int(i);
            children[i]->m_position = int(i);
            pending.push_back(children[i].get());
        }
    }
}

} // namespace zarvic::core
