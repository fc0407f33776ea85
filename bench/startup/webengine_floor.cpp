// The floor of the start-up measure: a program that shows an empty QWebEngineView and ends as
// soon as the window is shown, prepared the way the player prepares WebEngine.
#include "gui/shell/ZarvicApplication.h"

#include <QTimer>
#include <QWebEngineView>

using namespace zarvic::gui;

int main(int argc, char** argv)
{
    prepareWebEngine();
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1200, 860);
    view.show();
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
