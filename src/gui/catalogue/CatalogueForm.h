#pragma once

#include "gui/widgets/AbstractForm.h"

class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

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
    enum Role
    {
        KindRole = Qt::UserRole + 1,
        ParentIdRole,
        FolderIdRole,
        ItemIdRole
    };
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

    QTreeWidgetItem* findFolder(int folderId) const;
    void addFolder(int parentId, int folderId, const QString& text);
    void addItem(int folderId, int itemId, const QString& text);
    void addDetailGroup(const QString& text, DetailKind kind);
    void addDetailItem(const QString& text);
    // The id of the focused item, or 0 when a folder or nothing is focused.
    int focusedItemId() const;
    // The texts of the details: groups as they are, items indented by two blanks.
    QStringList detailLines() const;

    QTreeWidget* tree() const { return m_tree; }
    QTreeWidget* details() const { return m_details; }
    QPushButton* beginButton() const { return m_begin; }

protected:
    // Fills the details for the focused item (the details are empty when called).
    virtual void readDetails(int itemId) = 0;
    virtual void beginProcess(int itemId) = 0;
    // Builds the tree from the content's folder tree: top folders are not shown.
    void readScene(const LiveTree& tree);
    QPushButton* addButton(const QString& text, bool right);
    void showEvent(QShowEvent* event) override;
    QMap<QString, QString> storedProperties() const override;
    void restoreProperties(const QMap<QString, QString>& values) override;
    void refreshDetails();

private:
    QTreeWidget* m_tree;
    QTreeWidget* m_details;
    QSplitter* m_splitter;
    QWidget* m_buttonsPanel;
    QPushButton* m_begin;
    bool m_shownOnce = false;
};

} // namespace zarvic::gui
