#include "core/model/LiveTreeNode.h"

#include "core/base/Variants.h"

#include <algorithm>

LiveTreeNode::LiveTreeNode(LiveTree* tree, LiveTreeNode* parent) : FTree(tree), FParent(parent) {}

LiveTreeNode::~LiveTreeNode()
{
    // Free deep trees without deep recursion.
    std::vector<std::unique_ptr<LiveTreeNode>> pending;
    pending.swap(FChildNodes);
    while (!pending.empty()) {
        std::unique_ptr<LiveTreeNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->FChildNodes)
            pending.push_back(std::move(child));
        node->FChildNodes.clear();
    }
}

void LiveTreeNode::setExpanded(bool value)
{
    FExpanded = value;
    if (value) {
        for (LiveTreeNode* p = FParent; p; p = p->FParent)
            p->FExpanded = true;
    }
}

void LiveTreeNode::setUsed(bool value)
{
    FUsed = value;
    if (value) {
        for (LiveTreeNode* p = FParent; p; p = p->FParent)
            p->FUsed = true;
    }
}

int LiveTreeNode::descendantCount() const
{
    int count = 0;
    std::vector<const LiveTreeNode*> stack{this};
    while (!stack.empty()) {
        const LiveTreeNode* node = stack.back();
        stack.pop_back();
        count += int(node->FChildNodes.size());
        for (const auto& child : node->FChildNodes)
            stack.push_back(child.get());
    }
    return count;
}

LiveTreeNode* LiveTreeNode::addChild()
{
    auto node = std::make_unique<LiveTreeNode>(FTree, this);
    node->FLevel = FLevel + 1;
    node->FIndex = int(FChildNodes.size());
    node->m_position = node->FIndex;
    FChildNodes.push_back(std::move(node));
    return FChildNodes.back().get();
}

void LiveTreeNode::deleteChild(LiveTreeNode* node)
{
    if (!node || node->FParent != this)
        return;
    const int pos = node->position();
    FChildNodes.erase(FChildNodes.begin() + pos);
}

void LiveTreeNode::clearChildrens()
{
    std::vector<std::unique_ptr<LiveTreeNode>> old;
    old.swap(FChildNodes);
}

void LiveTreeNode::deleteChildrenIf(const std::function<bool(LiveTreeNode*)>& doomed)
{
    FChildNodes.erase(std::remove_if(FChildNodes.begin(), FChildNodes.end(),
                                     [&](const auto& child) { return doomed(child.get()); }),
                      FChildNodes.end());
}

int LiveTreeNode::position() const
{
    if (!FParent)
        return -1;
    const auto& siblings = FParent->FChildNodes;
    if (m_position >= 0 && size_t(m_position) < siblings.size() &&
        siblings[size_t(m_position)].get() == this)
        return m_position;
    for (size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->m_position = int(i);
    return m_position;
}

LiveTreeNode* LiveTreeNode::getFirstChild() const
{
    return FChildNodes.empty() ? nullptr : FChildNodes.front().get();
}

LiveTreeNode* LiveTreeNode::getLastChild() const
{
    return FChildNodes.empty() ? nullptr : FChildNodes.back().get();
}

LiveTreeNode* LiveTreeNode::getNextChild(const LiveTreeNode* node) const
{
    if (!node || node->FParent != this)
        return nullptr;
    const size_t pos = size_t(node->position()) + 1;
    return pos < FChildNodes.size() ? FChildNodes[pos].get() : nullptr;
}

LiveTreeNode* LiveTreeNode::getPrevChild(const LiveTreeNode* node) const
{
    if (!node || node->FParent != this)
        return nullptr;
    const int pos = node->position();
    return pos > 0 ? FChildNodes[size_t(pos - 1)].get() : nullptr;
}

LiveTreeNode* LiveTreeNode::getNextSibling() const
{
    return FParent ? FParent->getNextChild(this) : nullptr;
}

LiveTreeNode* LiveTreeNode::getPrevSibling() const
{
    return FParent ? FParent->getPrevChild(this) : nullptr;
}

LiveTreeNode* LiveTreeNode::getLast()
{
    LiveTreeNode* node = this;
    while (!node->FChildNodes.empty())
        node = node->FChildNodes.back().get();
    return node;
}

LiveTreeNode* LiveTreeNode::getNextSkippingChildren()
{
    for (LiveTreeNode* node = this; node; node = node->FParent) {
        if (LiveTreeNode* sibling = node->getNextSibling())
            return sibling;
    }
    return nullptr;
}

LiveTreeNode* LiveTreeNode::getNext()
{
    if (!FChildNodes.empty())
        return FChildNodes.front().get();
    return getNextSkippingChildren();
}

LiveTreeNode* LiveTreeNode::getPrev()
{
    if (LiveTreeNode* sibling = getPrevSibling())
        return sibling->getLast();
    return FParent;
}

LiveTreeNode* LiveTreeNode::getNextUsed()
{
    LiveTreeNode* node = getNext();
    while (node && !node->FUsed)
        node = node->getNext();
    return node;
}

LiveTreeNode* LiveTreeNode::getPrevUsed()
{
    LiveTreeNode* node = getPrev();
    while (node && !node->FUsed)
        node = node->getPrev();
    return node;
}

bool LiveTreeNode::hasAsParent(const LiveTreeNode* node) const
{
    for (const LiveTreeNode* p = FParent; p; p = p->FParent) {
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
        if (node->FTag == tag && Variants::equal(node->FId, id))
            return node;
        for (auto it = node->FChildNodes.rbegin(); it != node->FChildNodes.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

LiveTreeNode* LiveTreeNode::findChildren(int tag, const QVariant& id) const
{
    for (const auto& child : FChildNodes) {
        if (child->FTag == tag && Variants::equal(child->FId, id))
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
        auto& children = node->FChildNodes;
        std::stable_sort(children.begin(), children.end(), [&](const auto& a, const auto& b) {
            return compare(a.get(), b.get()) < 0;
        });
        for (size_t i = 0; i < children.size(); ++i) {
            children[i]->FIndex = int(i);
            children[i]->m_position = int(i);
            pending.push_back(children[i].get());
        }
    }
}
