#pragma once

#include <QApplication>

namespace zarvic::gui {

// The application object: every error that reaches the event loop is shown in the program's
// error dialog (an operation that has already told the user why it stops is ignored), so no
// exception crosses the event loop.
class ZarvicApplication : public QApplication
{
    Q_OBJECT
public:
    ZarvicApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's own dialogs and buttons (print, preview, files, message buttons) in the program's
// language: the system's when Qt has a translation for it, else Russian.
void installQtTranslations(QCoreApplication& app);

// Prepares Qt WebEngine for this process (before the application object exists): registers the
// program's page scheme; the browser sandbox is turned off only for root, where it cannot run
// (said once on the log); GPU use is off for offscreen and virtual displays.
void prepareWebEngine();

} // namespace zarvic::gui
