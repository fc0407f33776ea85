#pragma once

#include <QMainWindow>
#include <QMap>
#include <functional>

class QAction;
class QEventLoop;

namespace zarvic::core {
class IniFile;
}

namespace zarvic::gui {
using namespace zarvic::core;

// The base of the program's windows: a close action, and the window's placement (state,
// normal position) and listed properties kept between runs in the program's settings file
// (<program name>.cfg in the user's local data folder), one section per window class.
class AbstractForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit AbstractForm(QWidget* parent = nullptr);
    ~AbstractForm() override;
    // Saves the placement now (a window that lives inside another one saves when that closes).
    void savePlacement();

    // The settings file of window placements.
    static QString settingsFileName();

    // Shows the window modally over its owner (ownerWindow()) and returns when it is closed. It
    // opens centred on that window (on the screen when there is none) unless a stored placement
    // says otherwise; a window whose placement is not stored is centred at every show.
    void showModal(bool maximized = false);
    // For tests and scripted runs: when set, called with each window instead of the modal show;
    // the hook may drive the window and close it.
    using ModalHook = std::function<void(AbstractForm& form)>;
    static void setModalHook(ModalHook hook);
    QAction* closeAction() const { return m_closeAction; }
    // Help topic of the window (F1); -1 for none.
    virtual int helpTopic() const { return -1; }

protected:
    // Whether placement is stored for this window class.
    void setStorageActive(bool active) { m_storageActive = active; }
    // The properties a window lists, by name ("Tree.Height"), written and read with the placement.
    virtual QMap<QString, QString> storedProperties() const { return {}; }
    virtual void restoreProperties(const QMap<QString, QString>& values) { Q_UNUSED(values); }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    void restorePlacement();
    // For destructors of windows that list properties: the base destructor no longer sees them.
    void saveBeforeDestruction()
    {
        if (m_restored && !m_saved)
            savePlacement();
    }

private:
    QAction* m_closeAction;
    bool m_storageActive = true;
    bool m_restored = false;
    bool m_saved = false;
    QEventLoop* m_modalLoop = nullptr;
};

// The window a new dialog belongs to: the modal window in front, else the active window, else a
// main window on the screen (the desktop may have activated none); never `except`. Null when
// there is none.
QWidget* ownerWindow(const QWidget* except = nullptr);
// Moves `window`, not yet shown, so that it is centred on `owner`, or on the primary screen when
// there is no owner, and lies within the available area of that screen.
void centreOnOwner(QWidget* window, const QWidget* owner);

} // namespace zarvic::gui
