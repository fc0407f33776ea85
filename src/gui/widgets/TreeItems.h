#pragma once

#include <QList>

class QStandardItem;
class QTreeWidgetItem;

// Free trees of items that are no longer in a view or a model, from the leaves up. Qt frees an
// item's children recursively (and a standard item walks its whole subtree for every child it
// gives up), so a chain of many thousand nested folders would overflow the stack or take
// quadratic time; here every item is freed when it has no children left.
void freeTreeItems(const QList<QTreeWidgetItem*>& items);
void freeStandardItems(const QList<QStandardItem*>& items);
