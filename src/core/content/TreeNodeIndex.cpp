/*
 * Indexes tree nodes into hash buckets by tag and id, so a lookup scans only nodes sharing a key
 * instead of walking the tree. Ids that are Int, or whose text reads back as the same integer, go
 * to a map keyed by a packed 64-bit value; all others go to a map keyed by "tag:text". add appends
 * to a bucket, and find filters that bucket and keeps the candidate that precedes compares
 * earliest in pre-order.
 */
#include "TreeNodeIndex.h"

#include "TLiveTreeNode.h"
#include "Variants.h"

#include <vector>

namespace {
// Tag in the high 32 bits, value in the low; casting through quint32 keeps a negative value from
// sign-extending into the tag, e.g. tag 3, value -1 gives 0x00000003FFFFFFFF.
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
    // The round trip sends texts like "+5" or "007" to the text map, since QString::number(5)
    // gives "5".
    if (!ok || QString::number(v) != text)
        return false;
    value = v;
    return true;
}

// Never creates a bucket; the returned pointer stays valid only until the hash changes.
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

// Buckets keep insertion order, not tree order, which is why find ranks candidates with precedes.
void TreeNodeIndex::add(TLiveTreeNode* node)
{
    bucketFor(node->Tag(), node->Id()).append(node);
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
    // Running out of a's path means a lies on b's path, and pre-order visits ancestors first.
    if (ia == pathA.rend())
        return true; // a is an ancestor of b
    if (ib == pathB.rend())
        return false; // b is an ancestor of a
    // The paths first differ here, so the order of these two branches decides.
    return (*ia)->position() < (*ib)->position();
}

TLiveTreeNode* TreeNodeIndex::find(TLiveTreeNode* scope, int tag, const QVariant& id) const
{
    if (!scope)
        return nullptr;
    if (scope->Tag() == tag && Variants::equal(scope->Id(), id))
        return scope->Parent() ? scope : nullptr;
    const Bucket* candidates = bucket(tag, id);
    if (!candidates)
        return nullptr;
    TLiveTreeNode* best = nullptr;
    for (TLiveTreeNode* node : *candidates) {
        // One bucket can hold ids that share text but differ in type, e.g. Int 5 and "5".
        if (!Variants::equal(node->Id(), id) || node->Tag() != tag)
            continue;
        // For a root scope no ancestry check is made, so any indexed match qualifies.
        if (scope->Parent() && !node->HasAsParent(scope))
            continue;
        if (!best || precedes(node, best))
            best = node;
    }
    return best;
}
