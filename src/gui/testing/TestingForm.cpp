/*
 * Runs one test or course test in a window. A TestingProcess holds the questions, and
 * NavigatorFrame shows each question page; the learner's choice is read from the page by
 * JavaScript, then answerSteps records it and moves on. Each attempt writes a journal, so
 * recoverInterruptedAttempts can resume or grade an attempt whose program died. A one-second timer
 * ends the attempt at the deadline. complete shows and saves the result, then may start another
 * attempt. setTest, setCourse or resumeAttempt must come before the modal show. m_pageSerial,
 * m_asking and m_completing keep late page replies and reentrant dialogs from acting twice.
 */
#include "gui/testing/TestingForm.h"

#include "core/base/ZarvicError.h"
#include "core/learning/AttemptJournal.h"
#include "core/learning/AttemptLog.h"
#include "core/learning/TestResults.h"
#include "core/learning/TestingPages.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/testing/ViewTestingResultForm.h"
#include "gui/web/HelpWindow.h"
#include "gui/web/NavigatorFrame.h"
#include "gui/widgets/InfoPanel.h"
#include "gui/widgets/MessageDialogs.h"
#include "gui/widgets/StepBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace zarvic::gui {
using namespace zarvic::core;
namespace {
// Journal problems are logged at warning level and above by default.
Q_LOGGING_CATEGORY(lcJournal, "zarvic.journal", QtWarningMsg)

std::function<void(const QString&)>& observer()
{
    // Empty unless setObserver was called, in which case tell reports events as short text lines.
    static std::function<void(const QString&)> o;
    return o;
}

void tell(const QString& event)
{
    if (observer())
        observer()(event);
}
} // namespace

void TestingForm::setObserver(std::function<void(const QString& event)> o)
{
    observer() = std::move(o);
}

TestingForm::TestingForm(QWidget* parent) : AbstractForm(parent)
{
    setObjectName(QStringLiteral("TestingForm"));
    setWindowTitle(tr("Zarvic - тестирование"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_navigator = new NavigatorFrame(this);
    m_navigator->setObjectName(QStringLiteral("Navigator"));
    layout->addWidget(m_navigator, 1);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFixedHeight(2);
    layout->addWidget(bevel);
    m_info = new InfoPanel(this);
    layout->addWidget(m_info);
    auto* buttons = new StepBar(this, 16);
    m_prev = buttons->prevButton();
    m_next = buttons->nextButton();
    m_help = buttons->helpButton();
    m_goNext = buttons->goNextButton();
    m_close = buttons->closeButton();
    for (QPushButton* b : {m_help, m_goNext, m_close})
        b->setFixedSize(99, 33);
    layout->addWidget(buttons);
    setCentralWidget(central);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TestingForm::tick);
    // Esc stops the test also when a button has the focus.
    closeAction()->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(closeAction());
    connect(m_prev, &QToolButton::clicked, this, &TestingForm::prev);
    connect(m_next, &QToolButton::clicked, this, &TestingForm::next);
    connect(m_goNext, &QPushButton::clicked, this, &TestingForm::answer);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_help, &QPushButton::clicked, this, [] { showHelp(3); });
    connect(m_navigator, &NavigatorFrame::choiceChanged, this, [this](int choice) {
        m_choice = choice;
        updateCommands();
    });
    connect(m_navigator, &NavigatorFrame::loadFinished, this, [this] {
        // After a load the choice is the step's stored choice, so a revisited answered question
        // keeps it; with no step it is 0.
        m_choice = m_process && m_process->currentStep() ? m_process->currentStep()->choice : 0;
        updateCommands();
        updateInfo();
        // The page event is reported only while the attempt runs, not for pages loaded after it
        // ended.
        if (m_process && m_process->status() == psRunning)
            tell(QStringLiteral("page %1").arg(m_process->stepNo()));
    });
    // A link the learner follows in the question, or a double click on an option, answers it.
    connect(m_navigator, &NavigatorFrame::linkActivated, this, &TestingForm::answer);
    connect(m_navigator, &NavigatorFrame::formDoubleClicked, this, &TestingForm::answer);
    // Documents stay closed during a test.
    connect(m_navigator, &NavigatorFrame::docLinkActivated, this, [] {});
    connect(m_navigator, &NavigatorFrame::keyPressed, this, [this](QKeyEvent* event) {
        // handleKey returns true for every key except F1 and Alt+F4, so the page itself gets those
        // keys only.
        if (handleKey(event))
            event->accept();
    });
    resize(1000, 760);
}

TestingForm::~TestingForm()
{
    // The window closes or the program ends normally: nothing is left to recover.
    dropJournal();
    // Runs after dropJournal, so a normal destruction never leaves a journal to recover.
    saveBeforeDestruction();
}

namespace {
// Gives the content ids in step order joined by commas, for example "12,7,30", so an observer sees
// the order this attempt uses.
QString questionOrder(const TestingProcess& process)
{
    QStringList order;
    for (int i = 0; i < process.stepCount(); ++i)
        order.append(QString::number(process.stepAt(i)->contentId));
    return order.join(QLatin1Char(','));
}
} // namespace

void TestingForm::startAttempt()
{
    // The journal is written after start, so it holds this attempt's question order; the first
    // page loads last.
    m_process->start();
    writeJournal();
    tell(QStringLiteral("started ") + questionOrder(*m_process));
    refreshPage();
}

void TestingForm::writeJournal()
{
    // The test goes on without a journal when none can be written; only a crash would lose it.
    QString error;
    const JournalStart start = m_process->journalStart();
    // A later attempt restarts the existing journal; if that fails, the journal file is removed
    // and the test goes on without one.
    if (m_journal && !m_journal->restart(start, &error)) {
        qCWarning(lcJournal) << "attempt journal:" << error;
        m_journal->remove();
        m_journal.reset();
    } else if (!m_journal) {
        // The first attempt creates the journal; on failure m_journal stays null and answers are
        // not journaled.
        m_journal = AttemptJournal::create(start, &error);
        if (!m_journal)
            qCWarning(lcJournal) << "attempt journal:" << error;
    }
}

void TestingForm::dropJournal()
{
    if (m_journal)
        m_journal->remove();
    m_journal.reset();
}

bool TestingForm::resumeAttempt(std::unique_ptr<AttemptJournal> journal,
                                const JournalContents& contents)
{
    QString why;
    // Returns false with the reason logged when the journal no longer fits the loaded content.
    std::unique_ptr<TestingProcess> process = TestingProcess::resume(*g_content, contents, &why);
    if (!process) {
        qCWarning(lcJournal) << "attempt journal not resumed:" << why;
        return false;
    }
    m_process = std::move(process);
    m_testId = contents.start.testId;
    m_courseId = contents.start.courseId;
    m_journal = std::move(journal);
    // TTL is compared with nowDays, the same clock that answerSteps and tick use for the deadline.
    if (nowDays() > m_process->TTL) {
        // Time ran on while no program did: the answers journaled are graded, nothing else.
        m_process->stop(psTimedOut, m_process->TTL);
        // Prevents complete from starting another attempt for a late recovered attempt.
        m_lastAttempt = true;
        // complete is deferred until the event loop runs under the caller's showModal, since it
        // hides and closes the form.
        QTimer::singleShot(0, this, &TestingForm::complete);
        return true;
    }
    // Lists answered steps as index:choice, for example "0:2,3:1", for the observer.
    QStringList answers;
    for (int i = 0; i < m_process->stepCount(); ++i)
        if (m_process->stepAt(i)->status == ssCompleted)
            answers.append(QStringLiteral("%1:%2").arg(i).arg(m_process->stepAt(i)->choice));
    tell(QStringLiteral("resumed %1 %2")
             .arg(questionOrder(*m_process), answers.join(QLatin1Char(','))));
    // canStop is used here for the case where every question already has an answer.
    if (m_process->canStop()) {
        // Every question was answered before the run died: the attempt ends as it would have.
        m_process->stop(psCompleted);
        QTimer::singleShot(0, this, &TestingForm::complete);
        return true;
    }
    refreshPage();
    return true;
}

void TestingForm::setTest(int testId)
{
    m_courseId = 0;
    m_testId = testId;
    m_process = TestingProcess::createTest(*g_content, testId);
    // With no questions the error goes up before any attempt or journal starts.
    if (m_process->stepCount() == 0)
        throw ZarvicError(
            tr("К сожалению, тестирование невозможно. Обратитесь к разработчикам курса"));
    startAttempt();
}

void TestingForm::setCourse(int courseId)
{
    m_courseId = courseId;
    m_testId = 0;
    m_process = TestingProcess::create(*g_content, courseId);
    if (m_process->stepCount() == 0) {
        informUser(
            tr("К сожалению, тестирование по вопросам этого курса не предусмотрено разработчиком"),
            tr("Информация"), mkInformation);
        // The user was already informed, so this exception only aborts the operation without a
        // second message.
        throw EBreakSignaledException();
    }
    startAttempt();
}

void TestingForm::refreshPage()
{
    if (!m_process || !m_process->currentStep())
        return;
    m_choice = m_process->currentStep()->choice;
    // Each page gets a new serial, so JavaScript replies for an older page are ignored; m_asking
    // is cleared so an answer can be asked of the new page.
    ++m_pageSerial;
    m_asking = false;
    m_navigator->loadHtml(buildQuestionPage(*m_process));
    updateCommands();
    updateInfo();
}

namespace {
// The sum of the values of the checked options of the page's form.
const char* kChoiceScript =
    "(function(){var f=document.forms[0],s=0;if(!f)return 0;for(var i=0;i<f.elements.length;++i){"
    "var e=f.elements[i];if(e.checked){var v=parseInt(e.value,10);if(!isNaN(v))s+=v;}}return "
    "s;})()";
} // namespace

int TestingForm::getChoice()
{
    return m_choice;
}

void TestingForm::selectOption(int option)
{
    // Digit keys do nothing on a question that is already answered.
    const ProcessStep* step = m_process ? m_process->currentStep() : nullptr;
    if (step && step->status == ssCompleted)
        return; // an answered question keeps its choice
    const int page = m_pageSerial;
    // Checks every enabled element whose value equals the digit, then returns the sum of all
    // checked values; with value 1 already checked, pressing 2 on a checkbox page gives 3.
    m_navigator->evaluate(
        QStringLiteral(
            "(function(n){var f=document.forms[0];if(f){for(var i=0;i<f.elements.length;++i){"
            "var e=f.elements[i];if(!e.disabled&&parseInt(e.value,10)===n)e.checked=true;}}return "
            "%2;})(%1)")
            .arg(option)
            .arg(QString::fromLatin1(kChoiceScript)),
        [this, page](const QVariant& sum) {
            // A reply for a page that was replaced meanwhile is dropped.
            if (page != m_pageSerial)
                return;
            m_choice = sum.toInt();
            updateCommands();
        });
}

void TestingForm::answerSteps()
{
    ProcessStep* step = m_process->currentStep();
    // An answered step is not answered again; only a nonzero choice is journaled, with the step
    // index, content id and choice.
    if (step && step->status != ssCompleted) {
        m_process->answer(*step, m_choice);
        if (m_journal && m_choice > 0) {
            QString error;
            const int index = m_process->position();
            if (m_journal->append({index, step->contentId, m_choice}, &error))
                tell(QStringLiteral("answer %1 %2 %3")
                         .arg(index)
                         .arg(step->contentId)
                         .arg(m_choice));
            else
                qCWarning(lcJournal) << "attempt journal:" << error;
        }
    }
    // The order of checks is: all answered, then deadline passed, then a later open step, then the
    // skipped steps before this one.
    if (m_process->canStop()) {
        m_process->stop(psCompleted);
        complete();
    } else if (nowDays() > m_process->TTL) {
        m_process->stop(psTimedOut);
        informUser(tr("Истекло время, отведенное для прохождения теста!"), mkWarning);
        complete();
    } else if (ProcessStep* next = m_process->nextOpenStep()) {
        m_process->setCurrentStep(next);
        refreshPage();
    } else {
        // The questions left open lie before this one (skipped): the learner is told which,
        // over the question just answered, and then taken to the first of them.
        const QList<int> open = m_process->openStepNumbers();
        QStringList numbers;
        for (int number : open)
            numbers.append(QString::number(number));
        const int attempt = m_process->attempts;
        informUser(open.size() == 1
                       ? tr("Остался без ответа вопрос %1. Ответьте на него, чтобы завершить "
                            "тестирование.")
                             .arg(numbers.first())
                       : tr("Остались без ответа вопросы %1. Ответьте на них, чтобы завершить "
                            "тестирование.")
                             .arg(numbers.join(QStringLiteral(", "))),
                   tr("Информация"), mkInformation);
        // informUser is modal and events run meanwhile; the attempt counter, status and
        // m_completing show whether the timer ended or restarted the attempt.
        if (m_process->attempts != attempt || m_process->status() != psRunning || m_completing)
            return; // the time ran out meanwhile
        // The numbers are 1-based and stepAt is 0-based: open question 3 is stepAt(2).
        m_process->setCurrentStep(m_process->stepAt(open.first() - 1));
        refreshPage();
    }
}

void TestingForm::answer()
{
    // Ignored while no attempt runs, a result is being completed, a choice query is pending, or
    // the page is still loading.
    if (!m_process || m_process->status() != psRunning || m_completing || m_asking ||
        m_navigator->isLoading())
        return;
    // The exact choice is asked from the page before acting; the answer counts only for the
    // page it was asked from.
    m_asking = true;
    const int page = m_pageSerial;
    m_navigator->evaluate(QString::fromLatin1(kChoiceScript), [this, page](const QVariant& sum) {
        m_asking = false;
        if (page != m_pageSerial || !m_process || m_process->status() != psRunning || m_completing)
            return;
        m_choice = sum.toInt();
        // A sum of 0 means nothing is checked: only the buttons are updated and nothing is
        // answered.
        if (m_choice == 0) {
            updateCommands();
            return;
        }
        answerSteps();
    });
}

void TestingForm::next()
{
    // Moving without answering requires the skipping condition as well as a step to move to.
    if (!m_process || !g_content->testingConditions.skipping || !m_process->canMoveNext())
        return;
    m_process->nextStep();
    refreshPage();
}

void TestingForm::prev()
{
    if (!m_process || !g_content->testingConditions.skipping || !m_process->canMovePrev())
        return;
    m_process->prevStep();
    refreshPage();
}

void TestingForm::tick()
{
    updateInfo();
    // Once the deadline has passed, answerSteps records the current choice, even 0, and then ends
    // the attempt through its completed or timed-out branch.
    if (m_process && m_process->status() == psRunning && !m_completing &&
        nowDays() > m_process->TTL)
        answerSteps();
}

void TestingForm::complete()
{
    // Set for the whole result and save phase, so answer, tick and the skipped-questions prompt do
    // nothing during its modal dialogs.
    m_completing = true;
    m_timer->stop();
    hide();
    // The result is shown before it is saved; a failed save is reported but does not hide or undo
    // the result.
    showTestingResult(*m_process);
    try {
        const AttemptRecord attempt =
            AttemptRecord::of(*m_process, QFileInfo(g_content->packageFile()).completeBaseName());
        saveTestResult(m_testId, m_courseId, m_process->rate, &attempt);
    } catch (const std::exception& error) {
        // The result was shown; the learner is told the history could not be written.
        showException(error);
    }
    m_completing = false;
    const int allowed = g_content->testingConditions.attempts;
    // A rate below the poor threshold allows a retry unless the attempt was a late recovery. With
    // 3 allowed, a failed second attempt starts a third; a failed third gets the message. An
    // allowed value of 0 or below means no limit.
    if (float(g_content->scale.poor) > m_process->rate && !m_lastAttempt) {
        if (allowed <= 0 || m_process->attempts < allowed) {
            // startAttempt restarts the journal for the new attempt; show starts the timer again
            // through showEvent.
            startAttempt();
            show();
            m_timer->start();
            return;
        }
        informUser(tr("Исчерпаны все попытки, но тестирование не пройдено"), tr("Результат"));
    }
    dropJournal();
    m_ok = true;
    // These flags make closeEvent skip the confirmation and let closedWithOk report success.
    m_closeConfirmed = true;
    close();
}

void TestingForm::updateCommands()
{
    const bool skipping = g_content && g_content->testingConditions.skipping;
    // The arrows appear only under the skipping condition, and only when there is a step to move
    // to.
    m_next->setVisible(m_process && skipping && m_process->canMoveNext());
    m_prev->setVisible(m_process && skipping && m_process->canMovePrev());
    m_goNext->setEnabled(m_choice != 0);
}

void TestingForm::updateInfo()
{
    if (!m_process)
        return;
    m_info->setRows(
        {{tr("Вопрос"), tr("%1 из %2").arg(m_process->stepNo()).arg(m_process->stepCount())},
         {tr("Тест"), m_process->courseName()},
         {tr("Время"),
          testingTimeText(*m_process, g_content->testingConditions.timeLimit, nowDays())}});
}

bool TestingForm::handleKey(QKeyEvent* event)
{
    // Releases of the handled keys are swallowed too, so the page never sees half of a key.
    const bool press = event->type() == QEvent::KeyPress;
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (press)
            answer();
        return true;
    }
    if (key == Qt::Key_Escape) {
        if (press)
            close();
        return true;
    }
    // Digits 1 to 6 without Ctrl or Alt choose option key minus Key_0; for example, Key_3 selects
    // 3.
    if (key >= Qt::Key_1 && key <= Qt::Key_6 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (press)
            selectOption(key - Qt::Key_0);
        return true;
    }
    // F1 and Alt+F4 are left to the frame.
    if (key == Qt::Key_F1 || (key == Qt::Key_F4 && event->modifiers() & Qt::AltModifier))
        return false; // the frame's own handling
    return true;      // the page itself gets no keyboard input
}

void TestingForm::showEvent(QShowEvent* event)
{
    AbstractForm::showEvent(event);
    // The timer starts on every show, including the show after complete starts a new attempt.
    m_timer->start();
    // The question takes the keys at once: digits choose, Enter answers, Esc stops.
    QTimer::singleShot(0, m_navigator->navigator(),
                       [view = m_navigator->navigator()] { view->setFocus(Qt::OtherFocusReason); });
}

void TestingForm::closeEvent(QCloseEvent* event)
{
    // The user is asked to confirm only while an attempt runs and the close was not confirmed by
    // complete; any answer but Yes keeps the window open.
    if (!m_closeConfirmed && m_process && m_process->status() == psRunning &&
        askUser(tr("Вы желаете прекратить тестирование?"), tr("Подтверждение")) != mrYes) {
        event->ignore();
        return;
    }
    m_timer->stop();
    // A test the learner stops is neither counted nor recorded, and not offered again.
    dropJournal();
    AbstractForm::closeEvent(event);
}

bool runTest(int testId)
{
    // The form is a separate top-level window over the active one and lives on the stack until
    // showModal returns.
    TestingForm form(QApplication::activeWindow());
    form.setWindowFlag(Qt::Window, true);
    form.setTest(testId);
    form.showModal(true);
    return form.closedWithOk();
}

bool runCourseTest(int courseId, float* rate)
{
    TestingForm form(QApplication::activeWindow());
    form.setWindowFlag(Qt::Window, true);
    form.setCourse(courseId);
    form.showModal(true);
    // The rate is taken from the process even when the learner closed the form without finishing.
    if (rate)
        *rate = form.currentProcess()->rate;
    return form.closedWithOk();
}

void recoverInterruptedAttempts()
{
    if (!g_content)
        return;
    // Each orphan is a journal from an attempt that never closed, together with the answers it
    // holds.
    std::vector<AttemptJournal::Orphan> orphans = AttemptJournal::takeOrphans();
    for (AttemptJournal::Orphan& orphan : orphans) {
        // Another package's test, or one that changed since: the journal stays for that package.
        if (!TestingProcess::resume(*g_content, orphan.contents)) {
            orphan.journal->release();
            continue;
        }
        const JournalStart& start = orphan.contents.start;
        const QString started =
            dateTimeToText(dateTimeToDays(QDateTime::fromMSecsSinceEpoch(start.started)));
        const int answered = int(orphan.contents.answers.size());
        const int total = int(start.questions.size());
        // The deadline is compared with the current time in milliseconds; a late attempt skips the
        // question and is graded at once.
        const bool late = QDateTime::currentMSecsSinceEpoch() > start.deadline;
        if (!late) {
            const QString text =
                QCoreApplication::translate(
                    "TestingForm",
                    "Тестирование «%1», начатое %2, было прервано: программа завершилась, не "
                    "закончив его. Дано ответов: %3 из %4.\r\nПродолжить тестирование с теми же "
                    "вопросами и ответами? Время продолжает отсчитываться от начала попытки.\r\n"
                    "При отказе попытка не засчитывается.")
                    .arg(start.name, started)
                    .arg(answered)
                    .arg(total);
            if (askUser(text, QCoreApplication::translate("TestingForm", "Прерванное тестирование"),
                        mkConfirmation) != mrYes) {
                // A refusal removes the journal, so that attempt is not offered again.
                orphan.journal->remove();
                continue;
            }
        }
        TestingForm form(QApplication::activeWindow());
        form.setWindowFlag(Qt::Window, true);
        // A resume that fails here skips this orphan and goes on to the next.
        if (!form.resumeAttempt(std::move(orphan.journal), orphan.contents))
            continue;
        if (late)
            informUser(
                QCoreApplication::translate(
                    "TestingForm",
                    "Тестирование «%1», начатое %2, было прервано: программа завершилась, не "
                    "закончив его. Отведенное время истекло, поэтому попытка оценена по данным "
                    "ответам (%3 из %4) и записана в историю результатов.")
                    .arg(start.name, started)
                    .arg(answered)
                    .arg(total),
                QCoreApplication::translate("TestingForm", "Прерванное тестирование"), mkWarning);
        // For a late attempt the deferred complete runs once this modal loop starts, grading and
        // closing the form.
        form.showModal(true);
    }
}
} // namespace zarvic::gui
