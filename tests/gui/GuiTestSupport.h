#pragma once

#include "gui/shell/ZarvicApplication.h"
#include "gui/widgets/MessageDialogs.h"

#include <QStringList>

#include <QTest>

namespace zarvic::gui {
class NavigatorFrame;
}

// GUI tests run the real windows offscreen. ZARVIC_GUI_TEST_MAIN prepares WebEngine and the
// program's application object, gives the run private temporary and data folders, and records
// instead of performing what the program hands to the desktop and the answers of message dialogs.
namespace GuiTestSupport {
void prepareProcess();
void prepareRun();
// What went to the desktop ("url:..." / "run:...") since the last clear.
QStringList& desktopRequests();
// Messages shown ("TITLE|TEXT") since the last clear; each is answered with the next queued
// answer, or OK/Yes when none is queued.
QStringList& shownMessages();
void queueAnswer(int modalResult);
// Installs the message recording above (done at the start of each run); a test that sets its
// own answer hook calls it to restore the recording.
void recordMessages();
void clearRecords();
// Clicks (or double-clicks) the element `selector` finds in the frame's page with a real mouse
// event, as a learner would, after scrolling it into view; inside the iframe `frameSelector`
// finds when that is given. False when there is no such element.
bool clickElement(zarvic::gui::NavigatorFrame* frame, const QString& selector,
                  const QString& frameSelector = QString(), bool doubleClick = false);
// The run's work folder (the program's private temporary folder and data folder lie inside it).
QString workDir();
} // namespace GuiTestSupport

#define ZARVIC_GUI_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        GuiTestSupport::prepareProcess();                                                          \
        zarvic::gui::ZarvicApplication app(argc, argv);                                            \
        GuiTestSupport::prepareRun();                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
