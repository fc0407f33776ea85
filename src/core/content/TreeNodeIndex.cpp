#include "TreeNodeIndex.h"

#include "TLiveTreeNode.h"
#include "Variants.h"

#include <vector>

QString TreeNodeIndex::keyOf(int tag, const QVariant& id)
{
    // Integer ids, the only kind content trees hold, key by value; other kinds by text and are
    // confirmed with Variants::equal.
    return QString::number(tag) + QLatin1Char(':') + Variants::toText(id);
}

void TreeNodeIndex::add(TLiveTreeNode* node)
{
    m_nodes[keyOf(node->Tag(), node->Id())].append(node);
}

bool TreeNodeIndex::precedes(const TLiveTreeNode* a, const TLiveTreeNode* b)
{
    if (a == b)
        return false;
    std::vector<const TLiveTreeNode*> pathA, pathB;
    for (const TLiveTreeNode* n = a; n; n = n->Parent())
        pathA.push_back(n);
    for (const TLiveTreeNode* n = b; n; n = n->Parent())
        pathB.push_back(n);
    // Walk down from the root while the paths agree.
    auto ia = pathA.rbegin();
    auto ib = pathB.rbegin();
    while (ia != pathA.rend() && ib != pathB.rend() && *ia == *ib) {
        ++ia;
        ++ib;
    }
    if (ia == pathA.rend())
        return true; // a is an ancestor of b
    if (ib == pathB.rend())
        return false; // b is an ancestor of a
    return (*ia)->position() < (*ib)->position();
}

TLiveTreeNode* TreeNodeIndex::find(TLiveTreeNode* scope, int tag, const QVariant& id) const
{
    if (!scope)
        return nullptr;
    if (scope->Tag() == tag && Variants::equal(scope->Id(), id))
        return scope->Parent() ? scope : nullptr;
    const auto it = m_nodes.constFind(keyOf(tag, id));
    if (it == m_nodes.constEnd())
        return nullptr;
    TLiveTreeNode* best = nullptr;
    for (TLiveTreeNode* node : *it) {
        if (!Variants::equal(node->Id(), id) || node->Tag() != tag)
            continue;
        if (scope->Parent() && !node->HasAsParent(scope))
            continue;
        if (!best || precedes(node, best))
            best = node;
    }
    return best;
}
