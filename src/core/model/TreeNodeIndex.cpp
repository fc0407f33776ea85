#include "core/model/TreeNodeIndex.h"

#include "core/base/Variants.h"
#include "core/model/LiveTreeNode.h"

#include <algorithm>

namespace zarvic::core {

namespace {
quint64 packed(int tag, int value)
{
    return (quint64(quint32(tag)) << 32) | quint32(value);
}

QString textKey(int tag, const QVariant& id)
{
    return QString::number(tag) + QLatin1Char(':') + Variants::toText(id);
}
} // namespace

bool TreeNodeIndex::integerKey(const QVariant& id, int& value)
{
    if (id.typeId() == QMetaType::Int) {
        value = id.toInt();
        return true;
    }
    // Any other id whose text reads back as the same integer shares the integer's bucket, so the
    // buckets are exactly the groups of equal (tag, text).
    const QString text = Variants::toText(id);
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || QString::number(v) != text)
        return false;
    value = v;
    return true;
}

const TreeNodeIndex::Bucket* TreeNodeIndex::bucket(int tag, const QVariant& id) const
{
    int value = 0;
    if (integerKey(id, value)) {
        const auto it = m_byInteger.constFind(packed(tag, value));
        return it == m_byInteger.constEnd() ? nullptr : &*it;
    }
    const auto it = m_byText.constFind(textKey(tag, id));
    return it == m_byText.constEnd() ? nullptr : &*it;
}

TreeNodeIndex::Bucket& TreeNodeIndex::bucketFor(int tag, const QVariant& id)
{
    int value = 0;
    if (integerKey(id, value))
        return m_byInteger[packed(tag, value)];
    return m_byText[textKey(tag, id)];
}

void TreeNodeIndex::add(LiveTreeNode* node)
{
    // Buckets are kept in pre-order. A node the loader adds usually comes after every other of
    // its bucket; otherwise its place is found by halving.
    Bucket& b = bucketFor(node->tag(), node->id());
    if (b.isEmpty() || precedes(b.last(), node)) {
        b.append(node);
        return;
    }
    const auto at = std::upper_bound(
        b.begin(), b.end(), node,
        [](const LiveTreeNode* x, const LiveTreeNode* y) { return precedes(x, y); });
    b.insert(at, node);
}

bool TreeNodeIndex::precedes(const LiveTreeNode* a, const LiveTreeNode* b)
{
    if (a == b)
        return false;
    // Up to the same depth: when one is the other's ancestor, the ancestor comes first.
    const LiveTreeNode* x = a;
    const LiveTreeNode* y = b;
    while (x->level() > y->level())
        x = x->parent();
    while (y->level() > x->level())
        y = y->parent();
    if (x == y)
        return x == a;
    // Then up to the children of the closest common ancestor.
    while (x->parent() != y->parent()) {
        x = x->parent();
        y = y->parent();
    }
    return x->position() < y->position();
}

LiveTreeNode* TreeNodeIndex::find(LiveTreeNode* scope, int tag, const QVariant& id) const
{
    if (!scope)
        return nullptr;
    if (scope->tag() == tag && Variants::equal(scope->id(), id))
        return scope->parent() ? scope : nullptr;
    const Bucket* candidates = bucket(tag, id);
    if (!candidates)
        return nullptr;
    // The subtree of a scope is one run of the pre-order, starting right after the scope: the
    // first candidate of that run that matches is the answer. So a lookup costs a halving and
    // the candidates it passes, however many records share an id (a hostile index can give
    // thousands the same one).
    auto it = candidates->begin();
    if (scope->parent())
        it = std::partition_point(candidates->begin(), candidates->end(),
                                  [&](const LiveTreeNode* node) { return precedes(node, scope); });
    for (; it != candidates->end(); ++it) {
        LiveTreeNode* node = *it;
        if (node == scope)
            continue; // in the bucket, but its id is not equal
        if (scope->parent() && !node->hasAsParent(scope))
            return nullptr; // past the scope's run
        if (node->tag() == tag && Variants::equal(node->id(), id))
            return node;
    }
    return nullptr;
}

} // namespace zarvic::core
