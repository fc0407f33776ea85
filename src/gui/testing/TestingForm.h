#pragma once

#include "gui/widgets/AbstractForm.h"

#include <functional>
#include <memory>

class QPushButton;
class QTimer;
class QToolButton;

namespace zarvic::core {
class AttemptJournal;
struct JournalContents;
class TestingProcess;
} // namespace zarvic::core

namespace zarvic::gui {
using namespace zarvic::core;

class InfoPanel;
class NavigatorFrame;

// The window in which a learner takes a test: one question at a time, the clock, the result
// view after each attempt, new attempts while allowed.
class TestingForm : public AbstractForm
{
    Q_OBJECT
public:
    explicit TestingForm(QWidget* parent = nullptr);
    ~TestingForm() override;
    int helpTopic() const override { return 3; }

    // A catalogue test. Throws ZarvicError "К сожалению, тестирование невозможно..." when it has
    // no question with answer options.
    void setTest(int testId);
    // The final test of a course. Without questions: tells the learner and stops silently
    // (EBreakSignaledException).
    void setCourse(int courseId);
    void refreshPage();
    // Continues an attempt of a run that died, from its journal (taken over by this window):
    // the same questions in the same order with the answers given, on the journal's clock.
    // When its deadline has passed it is graded with those answers and recorded, and the
    // window closes. False, the journal left alone, when the content does not hold the test
    // as journaled.
    bool resumeAttempt(std::unique_ptr<AttemptJournal> journal, const JournalContents& contents);
    // The journal of the running attempt; null when none could be written.
    AttemptJournal* journal() const { return m_journal.get(); }

    // For scripted runs of the player: told "page N" when question N is on screen and
    // "answer STEP QUESTION CHOICE" when an answer is recorded and journaled.
    static void setObserver(std::function<void(const QString& event)> observer);

    // The number of the checked option as the page last reported it (0 for none).
    int getChoice();
    // Checks the option with value `option` in the page; the choice follows once the page answers.
    // Nothing on a question already answered, whose choice is fixed.
    void selectOption(int option);
    // Asks the page for the checked option, then records it for the current question (an answered
    // one keeps its choice) and ends the attempt when every question is answered, else moves on
    // to the next open question; when the open ones all lie before (skipped), tells the learner
    // their numbers and shows the first of them. Nothing while a page loads or when no option is
    // checked.
    void answer();
    void next();
    void prev();
    // Shows the result, records it, and starts another attempt or closes.
    void complete();
    // Every second: the clock, and the deadline.
    void tick();

    TestingProcess* currentProcess() const { return m_process.get(); }
    bool closedWithOk() const { return m_ok; }
    NavigatorFrame* navigator() const { return m_navigator; }
    InfoPanel* infoPanel() const { return m_info; }
    QPushButton* goNextButton() const { return m_goNext; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* prevButton() const { return m_prev; }
    int knownChoice() const { return m_choice; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startAttempt();
    void writeJournal();
    void dropJournal();
    void answerSteps();
    void updateCommands();
    void updateInfo();
    bool handleKey(QKeyEvent* event);

    std::unique_ptr<TestingProcess> m_process;
    int m_courseId = 0;
    int m_testId = 0;
    int m_choice = 0;
    int m_pageSerial = 0;  // the question page shown; answers of an earlier page are dropped
    bool m_asking = false; // the page is being asked for the choice
    bool m_ok = false;
    bool m_completing = false;
    bool m_closeConfirmed = false;
    bool m_lastAttempt = false; // a recovered attempt that ran out of time: no new one follows
    std::unique_ptr<AttemptJournal> m_journal;
    NavigatorFrame* m_navigator;
    InfoPanel* m_info;
    QToolButton* m_prev;
    QToolButton* m_next;
    QPushButton* m_help;
    QPushButton* m_goNext;
    QPushButton* m_close;
    QTimer* m_timer;
};

// Looks for attempts of runs that died and offers to continue each that the loaded content
// holds; one whose time ran out meanwhile is graded and recorded.
void recoverInterruptedAttempts();

// Takes catalogue test `testId`; true when the window closed with OK (passed, or attempts used up).
bool runTest(int testId);
// Takes the final test of course `courseId`; `rate` receives the last attempt's rate.
bool runCourseTest(int courseId, float* rate = nullptr);

} // namespace zarvic::gui
