/*
 * Holds a TLiveTreeNode root built in the constructor with the given tag, text and id, and answers
 * walks and lookups by forwarding to the nodes while turning a root result into null.
 * MarkAllUnused clears FUsed, MarkBranchAsUsed sets it on a branch, and ClearUnUsed prunes by it;
 * the three sort methods each pass Sort a three-way comparator. FromRecords builds children from
 * TDataRecords entries, and GetTree prints one line per node reached by GetNext from GetFirst.
 */
#include "core/model/TLiveTree.h"

#include "core/base/Variants.h"
#include "core/model/TDataRecords.h"

#include <QHash>

TLiveTree::TLiveTree() : TLiveTree(0, QString(), QVariant(0)) {}

TLiveTree::TLiveTree(int rootTag, const QString& rootText, const QVariant& rootId)
    : FRoot(std::make_unique<TLiveTreeNode>(this, nullptr))
{
    FRoot->FTag = rootTag;
    FRoot->FText = rootText;
    FRoot->FId = rootId;
}

TLiveTreeNode* TLiveTree::AddChild(TLiveTreeNode* node)
{
    return (node ? node : FRoot.get())->AddChild();
}

void TLiveTree::Delete(TLiveTreeNode* node)
{
    if (!node || node == FRoot.get() || !node->Parent())
        return;
    node->Parent()->DeleteChild(node);
}

TLiveTreeNode* TLiveTree::GetLast() const
{
    TLiveTreeNode* last = FRoot->GetLast();
    return last == FRoot.get() ? nullptr : last;
}

TLiveTreeNode* TLiveTree::GetNext(TLiveTreeNode* node) const
{
    return node ? node->GetNext() : nullptr;
}

TLiveTreeNode* TLiveTree::GetPrev(TLiveTreeNode* node) const
{
    if (!node)
        return nullptr;
    TLiveTreeNode* prev = node->GetPrev();
    // A GetPrev result equal to FRoot is reported as null, so callers never get the root from
    // here.
    return prev == FRoot.get() ? nullptr : prev;
}

TLiveTreeNode* TLiveTree::GetFirstUsed() const
{
    TLiveTreeNode* node = GetFirst();
    while (node && !node->Used())
        node = node->GetNext();
    return node;
}

TLiveTreeNode* TLiveTree::GetLastUsed() const
{
    TLiveTreeNode* node = GetLast();
    // Going through the tree's GetPrev, not the node's, ends the loop at null rather than at the
    // root.
    while (node && !node->Used())
        node = GetPrev(node);
    return node;
}

TLiveTreeNode* TLiveTree::GetNextUsed(TLiveTreeNode* node) const
{
    return node ? node->GetNextUsed() : nullptr;
}

TLiveTreeNode* TLiveTree::GetPrevUsed(TLiveTreeNode* node) const
{
    if (!node)
        return nullptr;
    TLiveTreeNode* prev = node->GetPrevUsed();
    return prev == FRoot.get() ? nullptr : prev;
}

TLiveTreeNode* TLiveTree::Find(int tag, const QVariant& id) const
{
    TLiveTreeNode* node = FRoot->Find(tag, id);
    return node == FRoot.get() ? nullptr : node;
}

int TLiveTree::UsedNodeCount() const
{
    int count = 0;
    for (TLiveTreeNode* node = GetFirst(); node; node = node->GetNext())
        count += node->Used() ? 1 : 0;
    return count;
}

void TLiveTree::MarkAllUnused()
{
    for (TLiveTreeNode* node = GetFirst(); node; node = node->GetNext())
        node->FUsed = false;
}

void TLiveTree::MarkBranchAsUsed(TLiveTreeNode* branchNode)
{
    if (!branchNode)
        return;
    branchNode->SetUsed(true);
    // Marking runs from GetNext of branchNode up to the node GetNextSkippingChildren returns, or
    // to null when it returns none.
    TLiveTreeNode* end = branchNode->GetNextSkippingChildren();
    for (TLiveTreeNode* node = branchNode->GetNext(); node && node != end; node = node->GetNext())
        node->FUsed = true;
}

void TLiveTree::ClearUnUsed()
{
    std::vector<TLiveTreeNode*> stack{FRoot.get()};
    while (!stack.empty()) {
        TLiveTreeNode* node = stack.back();
        stack.pop_back();
        auto& children = node->FChildNodes;
        // FRoot itself is never tested. A child with FUsed false leaves FChildNodes and its own
        // children are never visited, while kept children are pushed for checking.
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [](const auto& c) { return !c->FUsed; }),
                       children.end());
        for (auto& child : children)
            stack.push_back(child.get());
    }
}

void TLiveTree::NamesSort()
{
    Sort([](const TLiveTreeNode* a, const TLiveTreeNode* b) {
        return QString::localeAwareCompare(a->Text(), b->Text());
    });
}

void TLiveTree::WeightSort()
{
    Sort([](const TLiveTreeNode* a, const TLiveTreeNode* b) {
        return a->Weight() < b->Weight() ? -1 : (a->Weight() > b->Weight() ? 1 : 0);
    });
}

void TLiveTree::ComplexSort()
{
    Sort([](const TLiveTreeNode* a, const TLiveTreeNode* b) {
        // Text in the user's locale decides first, and weight only when the texts compare equal:
        // of two "Intro" nodes with weights 2 and 1, the weight-1 node compares as less.
        const int byName = QString::localeAwareCompare(a->Text(), b->Text());
        if (byName != 0)
            return byName;
        return a->Weight() < b->Weight() ? -1 : (a->Weight() > b->Weight() ? 1 : 0);
    });
}

void TLiveTree::FromRecords(const TDataRecords& data, const QString& idField, int parentTag,
                            int tag, const QString& weightField, const QString& nameField,
                            const QString& parentField)
{
    std::vector<TDataBinding*> order;
    // With children already present, records go in data order, so one whose parent node comes from
    // a later record finds none and is skipped.
    if (FRoot->HasChildren()) {
        for (int i = 0; i < data.Count(); ++i)
            order.push_back(data.Items(i));
    } else {
        // Tree order: records under the root's id, each followed by its own descendants.
        QMultiHash<QString, int> byParent;
        for (int i = data.Count() - 1; i >= 0; --i)
            byParent.insert(Variants::toText(data.Items(i)->GetValue(parentField)), i);
        std::vector<bool> taken(size_t(data.Count()), false);
        auto children = [&](const QVariant& parent) {
            QList<int> list = byParent.values(Variants::toText(parent));
            // Sorting the indices gives data order among records with the same parent, whatever
            // order the hash yields.
            std::sort(list.begin(), list.end());
            return list;
        };
        std::vector<QList<int>> frames{children(FRoot->Id())};
        std::vector<int> cursor{0};
        while (!frames.empty()) {
            QList<int>& list = frames.back();
            int& at = cursor.back();
            // Each frame is one parent's child list, with its cursor in cursor; an exhausted frame
            // is popped to resume that parent's siblings, without recursion.
            if (at >= list.size()) {
                frames.pop_back();
                cursor.pop_back();
                continue;
            }
            const int i = list[at++];
            // taken stops repeats when records share an id, and stops a record that names its own
            // id as parent from looping forever.
            if (taken[size_t(i)])
                continue;
            TDataBinding* record = data.Items(i);
            taken[size_t(i)] = true;
            order.push_back(record);
            frames.push_back(children(record->GetValue(idField)));
            cursor.push_back(0);
        }
    }
    for (TDataBinding* record : order) {
        // Only nodes of tag parentTag with an id matching the parent value can be parents. Nodes
        // made here get `tag`, so records nest under each other only when the two tags agree.
        TLiveTreeNode* parent = FRoot->Find(parentTag, record->GetValue(parentField));
        if (!parent)
            continue;
        TLiveTreeNode* node = parent->AddChild();
        node->FTag = tag;
        node->FId = record->GetValue(idField);
        if (!nameField.isEmpty())
            node->FText = record->AsString(nameField);
        if (!weightField.isEmpty())
            node->FWeight = record->AsDouble(weightField);
        node->FData.Assign(record);
    }
}

QStringList TLiveTree::GetTree(bool withData) const
{
    QStringList lines;
    for (TLiveTreeNode* node = GetFirst(); node; node = node->GetNext()) {
        // The indent is Level() - 1 spaces with no cap: level 5 starts with four spaces, level 1
        // with none.
        QString line = QString(std::max(0, node->Level() - 1), QLatin1Char(' '));
        line += QStringLiteral(" [") + QString::number(node->Tag()) + QStringLiteral("]-[") +
                Variants::toText(node->Id()) + QStringLiteral("] \"") + node->Text() +
                QLatin1Char('"');
        if (withData)
            line += QStringLiteral("; {") + node->Data().GetAsReadableString(QStringLiteral(";")) +
                    QLatin1Char('}');
        lines.append(line);
    }
    return lines;
}
