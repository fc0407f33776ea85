#include "gui/widgets/TreeItems.h"

#include <QTreeWidgetItem>
#include <vector>

namespace zarvic::gui {

namespace {
// Every item of the trees in pre-order, walked with an explicit stack.
template <typename Item, typename Children>
std::vector<Item*> preOrder(const QList<Item*>& items, Children children)
{
    std::vector<Item*> order;
    std::vector<Item*> stack(items.rbegin(), items.rend());
    while (!stack.empty()) {
        Item* item = stack.back();
        stack.pop_back();
        if (!item)
            continue;
        order.push_back(item);
        const int count = children(item);
        for (int i = count - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return order;
}
} // namespace

void freeTreeItems(const QList<QTreeWidgetItem*>& items)
{
    const std::vector<QTreeWidgetItem*> order =
        preOrder(items, [](QTreeWidgetItem* item) { return item->childCount(); });
    // In reverse pre-order every descendant of an item comes before it: its children are
    // leaves by the time it lets them go.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const QList<QTreeWidgetItem*> children = (*it)->takeChildren();
        qDeleteAll(children);
    }
    for (QTreeWidgetItem* item : items)
        delete item;
}

} // namespace zarvic::gui
