#pragma once

#include "gui/widgets/AbstractForm.h"
#include "gui/widgets/ItemTreeModel.h"

#include <QHash>

class QLabel;
class QLineEdit;
class QModelIndex;
class QSplitter;
class QTreeView;

namespace zarvic::core {
class DataBinding;
}

namespace zarvic::gui {
using namespace zarvic::core;

class NavigatorFrame;

// The library: categories and documents as one tree under "Библиотека", the card of the
// focused document, fast find, and "Читать" to open a document in its viewer.
class MainLibForm : public AbstractForm
{
    Q_OBJECT
public:
    enum Kind
    {
        kindFolder = 1,
        kindDocument = 2
    };

    explicit MainLibForm(QWidget* parent = nullptr);
    ~MainLibForm() override { saveBeforeDestruction(); }
    int helpTopic() const override { return 1; }

    void readScene();
    // The entry of the shown folder with this id (the library's root for its own top
    // folders), or ItemTreeModel::kNone.
    int findFolder(int folderId) const;
    // Renders the card of the focused document; other nodes leave the card as it is.
    void showCard();
    // Finds the next node after the focused one whose caption holds `text` (any case).
    void fastFind(const QString& text);
    void beginProcessActionExecute();

    QTreeView* tree() const { return m_tree; }
    ItemTreeModel* model() const { return m_model; }
    NavigatorFrame* display() const { return m_display; }
    QLineEdit* fastFindEdit() const { return m_findText; }
    QAction* beginProcessAction() const { return m_beginProcess; }
    // The card's lines for a document record (for tests and printing).
    static QStringList cardLines(DataBinding& data);

protected:
    void showEvent(QShowEvent* event) override;
    QMap<QString, QString> storedProperties() const override;
    void restoreProperties(const QMap<QString, QString>& values) override;

private:
    void actionsUpdate();

    QTreeView* m_tree;
    ItemTreeModel* m_model;
    int m_root = -1;
    // Folder id -> its entry in the model.
    QHash<int, int> m_folders;
    QSplitter* m_splitter;
    NavigatorFrame* m_display;
    QLineEdit* m_findText;
    QAction* m_beginProcess;
    QAction* m_help;
    bool m_shownOnce = false;
};

} // namespace zarvic::gui
