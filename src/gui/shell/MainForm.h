#pragma once

#include "gui/widgets/AbstractForm.h"

#include <functional>

class QLabel;
class QProgressBar;
class QTabWidget;

namespace zarvic::gui {

class LibrarySearch;

// The main window: one tab per kind of content the package offers, in the order training,
// testing, library, each holding that kind's catalogue window.
class MainForm : public AbstractForm
{
    Q_OBJECT
public:
    explicit MainForm(QWidget* parent = nullptr);

    // Builds the tabs, lets the splash window go, warns about old content or about a package
    // without content. Runs once, on the first show.
    void formShow();
    QTabWidget* tabs() const { return m_tabs; }
    // The full-text search started after the tabs are shown (null without content, or when
    // left out).
    LibrarySearch* search() const { return m_search; }
    // Leaves the full-text search out: no index is built and the library has no search field.
    // Call before the window is shown.
    void leaveOutSearch() { m_searchLeftOut = true; }
    // Goes to the library tab and into its search field (Ctrl+Shift+F).
    void focusSearch();
    QStringList tabCaptions() const;

signals:
    // The tabs are shown (after formShow).
    void tabsShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void tabsChange();
    void startSearch();
    QTabWidget* m_tabs;
    LibrarySearch* m_search = nullptr;
    QLabel* m_indexLabel = nullptr;
    QProgressBar* m_indexProgress = nullptr;
    bool m_formShown = false;
    bool m_searchLeftOut = false;
};

} // namespace zarvic::gui
