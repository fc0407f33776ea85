#pragma once

#include "gui/widgets/AbstractForm.h"
#include "gui/widgets/ItemTreeModel.h"

#include <QHash>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QModelIndex;
class QSplitter;
class QTreeView;

namespace zarvic::core {
class DataBinding;
}

namespace zarvic::gui {
using namespace zarvic::core;

class LibrarySearch;

class NavigatorFrame;

// The library: categories and documents as one tree under "Библиотека", the card of the
// focused document, fast find, "Читать" to open a document in its viewer, and the search in
// the texts of the documents and courses, whose results take the tree's place until the
// learner goes back to the catalogue.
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

    // --- search in the texts ---
    enum ResultRole
    {
        ResultKindRole = Qt::UserRole + 1, // SearchItem::Kind
        ResultIdRole,                      // document or course id
        ResultStepRole,
        ResultPageRole,
        ResultKeyRole,
        ResultTextRole // the result as plain text: title, path, page, snippet
    };
    // What opens a training step found by the search: set by the main window, which knows the
    // training window. Gets the course id and the one-based step number.
    using StepOpener = std::function<void(int courseId, int step)>;
    static void setStepOpener(StepOpener opener);
    // The search whose index this window queries (the window follows its progress).
    void setSearch(LibrarySearch* search);
    // Puts the keyboard focus into the search field, its text selected.
    void focusSearch();
    // Searches the texts and shows the results in place of the tree; an empty query goes back
    // to the tree.
    void runSearch(const QString& query);
    // Opens a result: a document in its viewer at the hit (a PDF at its page, an HTML page
    // with the found words highlighted), a step in the training window.
    void openResult(QListWidgetItem* item);
    void showCatalogue();
    QLineEdit* searchEdit() const { return m_searchEdit; }
    QListWidget* results() const { return m_results; }
    QLabel* resultsStatus() const { return m_resultsStatus; }
    bool resultsShown() const;
    // The card's lines for a document record (for tests and printing).
    static QStringList cardLines(DataBinding& data);

protected:
    void showEvent(QShowEvent* event) override;
    QMap<QString, QString> storedProperties() const override;
    void restoreProperties(const QMap<QString, QString>& values) override;

private:
    void actionsUpdate();
    void updateResultsStatus();

    QTreeView* m_tree;
    ItemTreeModel* m_model;
    int m_root = -1;
    // Folder id -> its entry in the model.
    QHash<int, int> m_folders;
    QSplitter* m_splitter;
    NavigatorFrame* m_display;
    QLineEdit* m_findText;
    QStackedWidget* m_stack;
    QLineEdit* m_searchEdit;
    QListWidget* m_results;
    QLabel* m_resultsStatus;
    QString m_lastQuery;
    LibrarySearch* m_search = nullptr;
    QAction* m_beginProcess;
    QAction* m_help;
    bool m_shownOnce = false;
};

} // namespace zarvic::gui
