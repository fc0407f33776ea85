#pragma once

#include "gui/widgets/AbstractForm.h"

class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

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

    QTreeWidgetItem* FindFolder(int folderId) const;
    void AddFolder(int parentId, int folderId, const QString& text);
    void AddItem(int folderId, int itemId, const QString& text);
    void AddDetailGroup(const QString& text, DetailKind kind);
    void AddDetailItem(const QString& text);
    // The id of the focused item, or 0 when a folder or nothing is focused.
    int FocusedItemId() const;
    // The texts of the details: groups as they are, items indented by two blanks.
    QStringList DetailLines() const;

    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidget* Details() const { return m_details; }
    QPushButton* BeginButton() const { return m_begin; }

protected:
    // Fills the details for the focused item (the details are empty when called).
    virtual void ReadDetails(int itemId) = 0;
    virtual void BeginProcess(int itemId) = 0;
    // Builds the tree from the content's folder tree: top folders are not shown.
    void ReadScene(const class LiveTree& tree);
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
