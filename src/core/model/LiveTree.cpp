#include "core/model/LiveTree.h"

#include "core/base/Variants.h"
#include "core/model/DataRecords.h"

#include <QHash>

LiveTree::LiveTree() : LiveTree(0, QString(), QVariant(0)) {}

LiveTree::LiveTree(int rootTag, const QString& rootText, const QVariant& rootId)
    : FRoot(std::make_unique<LiveTreeNode>(this, nullptr))
{
    FRoot->FTag = rootTag;
    FRoot->FText = rootText;
    FRoot->FId = rootId;
}

LiveTreeNode* LiveTree::AddChild(LiveTreeNode* node)
{
    return (node ? node : FRoot.get())->AddChild();
}

void LiveTree::Delete(LiveTreeNode* node)
{
    if (!node || node == FRoot.get() || !node->Parent())
        return;
    node->Parent()->DeleteChild(node);
}

LiveTreeNode* LiveTree::GetLast() const
{
    LiveTreeNode* last = FRoot->GetLast();
    return last == FRoot.get() ? nullptr : last;
}

LiveTreeNode* LiveTree::GetNext(LiveTreeNode* node) const
{
    return node ? node->GetNext() : nullptr;
}

LiveTreeNode* LiveTree::GetPrev(LiveTreeNode* node) const
{
    if (!node)
        return nullptr;
    LiveTreeNode* prev = node->GetPrev();
    return prev == FRoot.get() ? nullptr : prev;
}

LiveTreeNode* LiveTree::GetFirstUsed() const
{
    LiveTreeNode* node = GetFirst();
    while (node && !node->Used())
        node = node->GetNext();
    return node;
}

LiveTreeNode* LiveTree::GetLastUsed() const
{
    LiveTreeNode* node = GetLast();
    while (node && !node->Used())
        node = GetPrev(node);
    return node;
}

LiveTreeNode* LiveTree::GetNextUsed(LiveTreeNode* node) const
{
    return node ? node->GetNextUsed() : nullptr;
}

LiveTreeNode* LiveTree::GetPrevUsed(LiveTreeNode* node) const
{
    if (!node)
        return nullptr;
    LiveTreeNode* prev = node->GetPrevUsed();
    return prev == FRoot.get() ? nullptr : prev;
}

LiveTreeNode* LiveTree::Find(int tag, const QVariant& id) const
{
    LiveTreeNode* node = FRoot->Find(tag, id);
    return node == FRoot.get() ? nullptr : node;
}

int LiveTree::UsedNodeCount() const
{
    int count = 0;
    for (LiveTreeNode* node = GetFirst(); node; node = node->GetNext())
        count += node->Used() ? 1 : 0;
    return count;
}

void LiveTree::MarkAllUnused()
{
    for (LiveTreeNode* node = GetFirst(); node; node = node->GetNext())
        node->FUsed = false;
}

void LiveTree::MarkBranchAsUsed(LiveTreeNode* branchNode)
{
    if (!branchNode)
        return;
    branchNode->SetUsed(true);
    LiveTreeNode* end = branchNode->GetNextSkippingChildren();
    for (LiveTreeNode* node = branchNode->GetNext(); node && node != end; node = node->GetNext())
        node->FUsed = true;
}

void LiveTree::ClearUnUsed()
{
    std::vector<LiveTreeNode*> stack{FRoot.get()};
    while (!stack.empty()) {
        LiveTreeNode* node = stack.back();
        stack.pop_back();
        auto& children = node->FChildNodes;
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [](const auto& c) { return !c->FUsed; }),
                       children.end());
        for (auto& child : children)
            stack.push_back(child.get());
    }
}

void LiveTree::NamesSort()
{
    Sort([](const LiveTreeNode* a, const LiveTreeNode* b) {
        return QString::localeAwareCompare(a->Text(), b->Text());
    });
}

void LiveTree::WeightSort()
{
    Sort([](const LiveTreeNode* a, const LiveTreeNode* b) {
        return a->Weight() < b->Weight() ? -1 : (a->Weight() > b->Weight() ? 1 : 0);
    });
}

void LiveTree::ComplexSort()
{
    Sort([](const LiveTreeNode* a, const LiveTreeNode* b) {
        const int byName = QString::localeAwareCompare(a->Text(), b->Text());
        if (byName != 0)
            return byName;
        return a->Weight() < b->Weight() ? -1 : (a->Weight() > b->Weight() ? 1 : 0);
    });
}

void LiveTree::FromRecords(const DataRecords& data, const QString& idField, int parentTag, int tag,
                           const QString& weightField, const QString& nameField,
                           const QString& parentField)
{
    std::vector<DataBinding*> order;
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
            std::sort(list.begin(), list.end());
            return list;
        };
        std::vector<QList<int>> frames{children(FRoot->Id())};
        std::vector<int> cursor{0};
        while (!frames.empty()) {
            QList<int>& list = frames.back();
            int& at = cursor.back();
            if (at >= list.size()) {
                frames.pop_back();
                cursor.pop_back();
                continue;
            }
            const int i = list[at++];
            if (taken[size_t(i)])
                continue;
            DataBinding* record = data.Items(i);
            taken[size_t(i)] = true;
            order.push_back(record);
            frames.push_back(children(record->GetValue(idField)));
            cursor.push_back(0);
        }
    }
    for (DataBinding* record : order) {
        LiveTreeNode* parent = FRoot->Find(parentTag, record->GetValue(parentField));
        if (!parent)
            continue;
        LiveTreeNode* node = parent->AddChild();
        node->FTag = tag;
        node->FId = record->GetValue(idField);
        if (!nameField.isEmpty())
            node->FText = record->AsString(nameField);
        if (!weightField.isEmpty())
            node->FWeight = record->AsDouble(weightField);
        node->FData.Assign(record);
    }
}

QStringList LiveTree::GetTree(bool withData) const
{
    QStringList lines;
    for (LiveTreeNode* node = GetFirst(); node; node = node->GetNext()) {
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
