#pragma once

#include <QObject>

class QSocketNotifier;

namespace zarvic::gui {

// A run of the player driven by a script, for automatic checks of the learning windows: lines
// read from standard input are the learner's actions, lines written to standard output say what
// the program did. Every action goes through the windows' own handling (key events reach the
// question page's key handling as a keyboard's do); only the dialogs are answered by the run.
//
// Input lines:   test ID | course ID    take a catalogue test / a course's final test
//                key NAME               press and release a key in the test window
//                                       (1..6, Return, Escape, Left, Right)
// Output lines:  ready                  the main window's tabs are shown
//                message TITLE|TEXT     a message box, answered "OK" or "Да"
//                page N                 question N is on screen
//                answer STEP QUESTION CHOICE   an answer is recorded and journaled
//                resumed ORDER ANSWERS  an interrupted attempt continues
//                result RATE STATUS     a result view (rate in percent, 6 or 7: completed or
//                                       timed out)
// The run ends at the end of the input.
class ScriptedRun : public QObject
{
    Q_OBJECT
public:
    explicit ScriptedRun(QObject* parent = nullptr);
    ~ScriptedRun() override;
    // Writes one output line at once.
    static void say(const QString& line);

private:
    void readCommands();
    void run(const QString& command);

    QSocketNotifier* m_input;
    QByteArray m_pending;
};

} // namespace zarvic::gui
