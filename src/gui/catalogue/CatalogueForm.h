#pragma once

#include "gui/widgets/AbstractForm.h"
#include "gui/widgets/ItemTreeModel.h"

#include <QHash>
#include <QModelIndex>

class QPushButton;
class QSplitter;
class QTreeView;
class QTreeWidget;

namespace zarvic::core {
class LiveTree;
}

namespace zarvic::gui {
using namespace zarvic::core;

// The common frame of the course and test catalogues: folders and items in the upper tree,
// the details of the focused item below, the commands at the bottom. The tree's height is kept
// between runs ("Tree.Height").
class CatalogueForm : public AbstractForm
{
    Q_OBJECT
public:
    enum Kind
    {
        kindFolder = 1,
        kindItem = 2
    };
    enum DetailKind
    {
        dkEmpty,
        dkConditions,
        dkInfo,
        dkStructure,
        dkList,
        dkItem
    };

    CatalogueForm(const QString& treeHeader, const QString& detailsHeader, QWidget* parent);
    // Subclasses save their placement in their own destructor (saveBeforeDestruction).
    int helpTopic() const override { return 1; }

    // Folders nested deeper than this are shown collapsed.
    static constexpr int kExpandedLevels = 32;

    // The shown folder with this id, or an invalid index.
    QModelIndex findFolder(int folderId) const;
    void addDetailGroup(const QString& text, DetailKind kind);
    void addDetailItem(const QString& text);
    // The id of the focused item, or 0 when a folder or nothing is focused.
    int focusedItemId() const;
    // The texts of the details: groups as they are, items indented by two blanks.
    QStringList detailLines() const;

    QTreeView* tree() const { return m_tree; }
    ItemTreeModel* model() const { return m_model; }
    QTreeWidget* details() const { return m_details; }
    QPushButton* beginButton() const { return m_begin; }

protected:
    // Fills the details for the focused item (the details are empty when called).
    virtual void readDetails(int itemId) = 0;
    virtual void beginProcess(int itemId) = 0;
    // Builds the tree from the content's folder tree: top folders are not shown, items of a
    // folder that is not shown are at the top.
    void readScene(const LiveTree& tree);
    QPushButton* addButton(const QString& text, bool right);
    void showEvent(QShowEvent* event) override;
    QMap<QString, QString> storedProperties() const override;
    void restoreProperties(const QMap<QString, QString>& values) override;
    void refreshDetails();

private:
    QTreeView* m_tree;
    ItemTreeModel* m_model;
    // Folder id -> its entry in the model.
    QHash<int, int> m_folders;
    QTreeWidget* m_details;
    QSplitter* m_splitter;
    QWidget* m_buttonsPanel;
    QPushButton* m_begin;
    bool m_shownOnce = false;
};

} // namespace zarvic::gui
