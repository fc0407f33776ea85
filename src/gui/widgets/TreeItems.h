#pragma once

#include <QList>

class QTreeWidgetItem;

namespace zarvic::gui {

// Frees trees of items that are no longer in a view, from the leaves up. Qt frees an item's
// children recursively, so a chain of many thousand nested items would overflow the stack;
// here every item is freed when it has no children left.
void freeTreeItems(const QList<QTreeWidgetItem*>& items);

} // namespace zarvic::gui
