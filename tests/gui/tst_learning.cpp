/*
 * Drives the training and testing windows end to end against a packed fixture course, checking
 * what the learner sees, which messages appear and which results are stored. initTestCase opens
 * the fixture once, publishes it through g_content and installs a modal hook. The hook turns each
 * modally opened result view into one line of m_results, and it shows and correctly answers each
 * modally opened testing window, so a course's final test runs without a learner. init resets the
 * conditions on the shared content and deletes the results and progress files before every slot,
 * so no slot sees another's history. The helpers answer questions through the page, find tree
 * nodes and read the page state by script.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "core/codec/ContentCipher.h"
#include "core/learning/AttemptLog.h"
#include "core/learning/CourseProgress.h"
#include "core/learning/TestResults.h"
#include "core/learning/TestingPages.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "core/settings/ContentKeys.h"
#include "core/text/TextUtils.h"
#include "gui/desktop/DesktopServices.h"
#include "gui/testing/MainTestingForm.h"
#include "gui/testing/ReportTestCardWindow.h"
#include "gui/testing/TestingForm.h"
#include "gui/testing/ViewTestingResultForm.h"
#include "gui/training/SelectTrainingStepForm.h"
#include "gui/training/TrainingForm.h"
#include "gui/web/NavigatorFrame.h"
#include "gui/widgets/InfoPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QWebEngineView>

using namespace zarvic::core;
using namespace zarvic::gui;

using namespace GuiTestSupport;

namespace {
// Answers every question of the running attempt, rightly or wrongly, through the page.
void answerAll(TestingForm& form, bool right)
{
    // The attempt counter taken at entry lets the loop stop when a failed attempt has made the
    // window start another one, so the new attempt is not answered too.
    const int attempt = form.currentProcess()->attempts;
    // At most 100 questions are answered; the loop also stops once the process leaves psRunning or
    // the window hides.
    for (int guard = 0; guard < 100 && form.currentProcess()->attempts == attempt &&
                        form.currentProcess()->status() == psRunning && form.isVisible();
         ++guard) {
        // A failing QVERIFY here returns from this helper only; the calling test goes on and fails
        // at its own later checks.
        QVERIFY(form.navigator()->waitLoaded());
        const ProcessStep* step = form.currentProcess()->currentStep();
        // step->mask is used as the right option. The wrong one is mask % 3 + 1, which maps 1 to
        // 2, 2 to 3 and 3 to 1, so it lies in 1..3 and differs from any mask in that range.
        const int option = right ? step->mask : step->mask % 3 + 1;
        form.selectOption(option);
        // Selection goes through the page, so the form's choice is polled until the page reports
        // it; answering earlier could submit the old choice.
        QTRY_COMPARE(form.getChoice(), option);
        // The step number is taken before answering so the wait below can see the move to another
        // step.
        const int stepNo = form.currentProcess()->stepNo();
        form.answer();
        // The page is asked for the choice first: the answer lands a moment later.
        QTRY_VERIFY(form.currentProcess()->stepNo() != stepNo ||
                    form.currentProcess()->attempts != attempt ||
                    form.currentProcess()->status() != psRunning || !form.isVisible());
    }
}

// Walks every item of the tree and returns the first whose data under role UserRole+3 is 2 and
// under UserRole+1 equals stepIndex, or nullptr if none matches. stepIndex counts from zero while
// stepNo() counts from one: the node for index 1 leads to step 2.
QTreeWidgetItem* stepNode(QTreeWidget* tree, int stepIndex)
{
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole + 3).toInt() == 2 &&
            (*it)->data(0, Qt::UserRole + 1).toInt() == stepIndex)
            return *it;
    }
    return nullptr;
}

// The learner's keys on the question page: a digit chooses option `option`, Enter answers.
// True once the window has moved on (another question, a message or the end of the attempt).
bool answerWithKeys(TestingForm& form, int option)
{
    // Each stage returns false instead of failing, so the caller's QVERIFY reports the failed
    // call.
    if (!form.navigator()->waitLoaded())
        return false;
    // Keys go to the web view's focus proxy, the widget that receives input for the page.
    QWidget* page = form.navigator()->navigator()->focusProxy();
    if (!page)
        return false;
    // Qt::Key_0 + option gives the digit key for the option: option 2 sends Key_2.
    QTest::keyClick(page, Qt::Key(Qt::Key_0 + option));
    // qWaitFor polls until the page has passed the choice back, or until its default timeout ends.
    if (!QTest::qWaitFor([&] { return form.getChoice() == option; }))
        return false;
    const int stepNo = form.currentProcess()->stepNo();
    // Step number and message count are taken before Enter; a change in either, or the window
    // hiding, means the answer was taken.
    const qsizetype messages = shownMessages().size();
    QTest::keyClick(page, Qt::Key_Return);
    return QTest::qWaitFor([&] {
        return form.currentProcess()->stepNo() != stepNo || shownMessages().size() != messages ||
               !form.isVisible();
    });
}

// The checked option of the question page and whether every option is disabled.
QString pageChoice(TestingForm& form)
{
    // The script reads the first form of the page: c keeps the value of the last checked element,
    // or 0 when none is checked, and d stays true only if every element is disabled. The result is
    // that value, then " fixed" if all are disabled and " note" if an element of class fixed-note
    // exists, for example "2 fixed note". A form with no elements yields "0 fixed".
    return form.navigator()
        ->evaluateScript(QStringLiteral(
            "(function(){var c=0,d=true,f=document.forms[0];for(var i=0;i<f.elements.length;++i)"
            "{var e=f.elements[i];if(e.checked)c=e.value;d=d&&e.disabled;}return c+(d?' fixed':'')"
            "+(document.querySelector('.fixed-note')?' note':'');})()"))
        .toString();
}
} // namespace

// Each slot runs after init(); the fixture content, the modal hook and g_content live from
// initTestCase to cleanupTestCase.
class TestLearning : public QObject
{
    Q_OBJECT
    std::unique_ptr<Content> m_global;
    QStringList m_results; // one line per result view shown: its pages and the value of "Результат"
    QList<TestingForm*> m_testForms;

private slots:
    // Runs once before all slots; forms built later read the content through g_content, so it must
    // be set before any of them exists.
    void initTestCase()
    {
        m_global = std::make_unique<Content>();
        // The fixture named course is packed into the work directory and opened from there.
        m_global->open(TestSupport::packFixture(QStringLiteral("course"), workDir()));
        g_content = m_global.get();
        // With the hook set, the slots check results through m_results instead of closing result
        // views by hand.
        AbstractForm::setModalHook([this](AbstractForm& form) {
            if (auto* view = qobject_cast<ViewTestingResultForm*>(&form)) {
                QString result;
                // Only rows labelled Результат or Причина завершения under each top-level group
                // are kept, in tree order, each value followed by a semicolon.
                for (int i = 0; i < view->results()->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* group = view->results()->topLevelItem(i);
                    for (int k = 0; k < group->childCount(); ++k)
                        if (group->child(k)->text(0) == QStringLiteral("Результат") ||
                            group->child(k)->text(0) == QStringLiteral("Причина завершения"))
                            result += group->child(k)->text(1) + QLatin1Char(';');
                }
                // Visible pages joined by commas, a bar, the kept values, a bar, the window title;
                // so a check such as startsWith("Результаты,Анализ|100% (зачет)") fixes both the
                // page list and the first kept value.
                m_results.append(view->visiblePages().join(QLatin1Char(',')) + QLatin1Char('|') +
                                 result + QLatin1Char('|') + view->windowTitle());
            } else if (auto* testing = qobject_cast<TestingForm*>(&form)) {
                // A nested testing window, such as the final test started from a course, is shown
                // and answered correctly at once, which is why the course slots expect 100%.
                testing->show();
                answerAll(*testing, true);
            }
        });
    }
    void cleanupTestCase()
    {
        // The hook captures this; it is removed together with g_content before the test object and
        // m_global go away.
        AbstractForm::setModalHook({});
        g_content = nullptr;
    }
    // Runs before every slot.
    void init()
    {
        // The recorded state and the result lines are cleared so each slot counts messages and
        // results from zero.
        clearRecords();
        m_results.clear();
        // Defaults that slots change field by field: the exam method, training and testing
        // conditions and the scale. Slots such as testFailedUntilAttemptsAreUsed set single fields
        // like attempts, timeLimit or skipping on top of them.
        m_global->examMethod = etCourse;
        m_global->trainingConditions = TrainingConditions{false, true};
        m_global->testingConditions = TestingConditions{0, 0, 3, false, false};
        m_global->scale = Scale{2, 50, 0, 0};
        // Deleting the results and course progress files makes stored history empty and means no
        // resume prompt at a first start.
        QFile::remove(resultsFileName());
        QFile::remove(courseProgressFileName());
    }

    void courseWalkWithoutSkipping()
    {
        // Course 40 has 12 steps, as the info panel row shows.
        TrainingForm form;
        form.setCourse(40);
        form.show();
        QVERIFY(form.canTest());
        QVERIFY(form.display()->waitLoaded());
        QVERIFY(!form.prevButton()->isVisible());
        QCOMPARE(form.infoPanel()->rows().value(2).second,
                 QStringLiteral("1 из 12. Вводное слово"));
        // A step not shown yet cannot be reached through the tree, and the learner is told why.
        form.tree()->setCurrentItem(stepNode(form.tree(), 5));
        // Index 5 is step 6, beyond any step shown so far, so the move is refused and the process
        // stays at step 1.
        QCOMPARE(form.currentProcess()->stepNo(), 1);
        QTRY_VERIFY(QToolTip::text().contains(QStringLiteral("Этот шаг откроется")));
        // Two steps forward from step 1 reach step 3, whose title the info panel shows.
        form.next();
        form.next();
        QCOMPARE(form.infoPanel()->rows().value(2).second, QStringLiteral("3 из 12. Вопрос N 4.1"));
        QVERIFY(form.solutionButton()->isVisible());
        form.next();
        QVERIFY(!form.solutionButton()->isVisible()); // a solution of tags and blanks only
        // Back through the tree to a step already shown.
        form.tree()->setCurrentItem(stepNode(form.tree(), 1));
        // Index 1 is step 2, already shown, so this jump is allowed.
        QCOMPARE(form.currentProcess()->stepNo(), 2);
        // Walks to the last step, where the button turns into the entry to testing.
        while (form.currentProcess()->canMoveNext())
            form.next();
        QCOMPARE(form.goNextButton()->text(), QStringLiteral("Тестирование"));
        QVERIFY(!form.nextButton()->isVisible());
        QVERIFY(form.display()->waitLoaded());
        QVERIFY(form.display()->getContents().contains(
            QStringLiteral("Тестирование по следующим темам")));
        // Finishing runs the course's final test and closes the window.
        form.goNextButton()->click();
        // The modal hook answers the final test, so the window closes with exactly one recorded
        // result view, including the certificate page.
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(m_results.size(), 1);
        QVERIFY(m_results.first().startsWith(
            QStringLiteral("Результаты,Анализ,Сертификат|100% (зачет)")));
        QVERIFY(m_results.first().endsWith(QStringLiteral("Просмотр результата обучения")));
        // loadTestResult takes a test and a course, as in the CSV export below; 0 and 40 read the
        // history of the course's final test: one attempt, best 100.
        const TestResult history = loadTestResult(0, 40);
        QCOMPARE(history.count, 1);
        QCOMPARE(history.best, 100.0f);
    }

    // The course is offered from where the learner left it; the steps passed before are marked
    // and may be reached through the tree with skipping off.
    void courseResumed()
    {
        {
            // The first window lives in its own block so it is destroyed before the second opens;
            // the second window's prompt to resume at step 4 shows that the progress was stored.
            TrainingForm form;
            form.setCourse(40);
            form.show();
            // Three steps forward from step 1 end at step 4.
            for (int i = 0; i < 3; ++i)
                form.next();
            QCOMPARE(form.currentProcess()->stepNo(), 4);
            QVERIFY(form.display()->waitLoaded());
        }
        QVERIFY(shownMessages().isEmpty()); // nothing stored at the first start
        TrainingForm form;
        form.setCourse(40);
        form.show();
        QCOMPARE(shownMessages(), QStringList{QStringLiteral(
                                      "Продолжение обучения|Продолжить с шага 4 «Вопрос N 4.2»?")});
        // Here the course goes on at step 4, so tree index 3 is current.
        QCOMPARE(form.currentProcess()->stepNo(), 4);
        QCOMPARE(form.tree()->currentItem(), stepNode(form.tree(), 3));
        // Index 2 (step 3) was passed before and carries an icon; index 4 (step 5) was never shown
        // and has none.
        QVERIFY(!stepNode(form.tree(), 2)->icon(0).isNull());
        QVERIFY(stepNode(form.tree(), 4)->icon(0).isNull());
        form.tree()->setCurrentItem(stepNode(form.tree(), 1)); // passed in the earlier run
        QCOMPARE(form.currentProcess()->stepNo(), 2);
        // Index 6 is step 7, never shown; with skipping off the process stays at step 2.
        form.tree()->setCurrentItem(stepNode(form.tree(), 6)); // never shown: skipping is off
        QCOMPARE(form.currentProcess()->stepNo(), 2);

        // Declined: the first step, the passed steps still marked.
        clearRecords();
        // Records are cleared just above so the single message counted is this window's prompt,
        // answered with mrNo.
        queueAnswer(mrNo);
        TrainingForm again;
        again.setCourse(40);
        QCOMPARE(shownMessages().size(), 1);
        QCOMPARE(again.currentProcess()->stepNo(), 1);
        QVERIFY(!stepNode(again.tree(), 3)->icon(0).isNull());
    }

    void courseWalkWithSkippingAndCompactView()
    {
        // With skipping on, a jump to any step through the tree is allowed: index 9 leads to step
        // 10.
        m_global->trainingConditions.skipping = true;
        TrainingForm form;
        form.setCourse(40);
        form.show();
        form.tree()->setCurrentItem(stepNode(form.tree(), 9));
        QCOMPARE(form.currentProcess()->stepNo(), 10);
        // Compact view hides both the tree and the info panel; a second toggle brings them back.
        form.toggleCompact();
        QVERIFY(!form.tree()->isVisible());
        QVERIFY(!form.infoPanel()->isVisible());
        form.toggleCompact();
        QVERIFY(form.tree()->isVisible());
        // The course map jumps to the step picked there.
        SelectTrainingStepForm::setExecuteHook([](SelectTrainingStepForm& map) {
            map.tree()->setCurrentItem(map.tree()->topLevelItem(0)->child(0));
            return true;
        });
        form.courseMap();
        SelectTrainingStepForm::setExecuteHook({});
        // That first child is step 1.
        QCOMPARE(form.currentProcess()->stepNo(), 1);
        // Keys of the page: Right moves on, Left back.
        QVERIFY(form.display()->waitLoaded());
        QWidget* page = form.display()->navigator()->focusProxy();
        QVERIFY(page);
        // The step number is checked without a wait, so the move must happen while the key event
        // is handled.
        QTest::keyClick(page, Qt::Key_Right);
        QCOMPARE(form.currentProcess()->stepNo(), 2);
        // The page reloads for step 2, so its focus proxy is fetched again before Left is sent.
        QVERIFY(form.display()->waitLoaded());
        QTest::keyClick(form.display()->navigator()->focusProxy(), Qt::Key_Left);
        QCOMPARE(form.currentProcess()->stepNo(), 1);
    }

    void verbalExamination()
    {
        // With verbal examination, completing the course only shows a message and keeps the window
        // open.
        m_global->examMethod = etVerbal;
        TrainingForm form;
        form.setCourse(40);
        form.show();
        form.completeCourse();
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY(shownMessages().first().contains(
            QStringLiteral("Сейчас Вы должны пройти собеседование")));
        QVERIFY(form.isVisible());
        // With no exam method and a mrNo answer queued, completing closes the window.
        m_global->examMethod = etNone;
        queueAnswer(mrNo);
        form.completeCourse();
        QVERIFY(!form.isVisible());
    }

    // A new test window takes keys at once: a digit chooses without a click into the page,
    // and Esc asks to stop also when a button has the focus.
    void keysAtOnce()
    {
        // Test 30 is the catalogue test used by most testing slots.
        TestingForm form;
        form.setTest(30);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(form.navigator()->waitLoaded());
        QWebEngineView* view = form.navigator()->navigator();
        // The page's focus proxy must hold focus without any click, so the digit below reaches it
        // through the application's focus widget.
        QTRY_VERIFY(view->focusProxy() && view->focusProxy()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
        QTRY_COMPARE(form.getChoice(), 2);
        // Messages are cleared so only the stop prompt is counted.
        shownMessages().clear();
        form.goNextButton()->setFocus();
        queueAnswer(mrNo);
        // Esc goes to the button, not the page, and still brings the stop prompt; mrNo keeps the
        // window open.
        QTest::keyClick(form.goNextButton(), Qt::Key_Escape);
        QCOMPARE(shownMessages().size(), 1);
        QVERIFY(shownMessages().first().contains(
            QStringLiteral("Вы желаете прекратить тестирование?")));
        QVERIFY(form.isVisible());
    }

    // The whole answer box chooses its option, not only its text.
    void answerBoxChooses()
    {
        TestingForm form;
        form.setTest(30);
        form.show();
        QVERIFY(form.navigator()->waitLoaded());
        // The script returns three numbers for option C2: a point 12 pixels inside the right edge
        // of its box at half its height, and the right edge of its label text.
        const QVariantList at =
            form.navigator()
                ->evaluateScript(QStringLiteral(
                    "(function(){var r=document.getElementById('C2').parentNode"
                    ".getBoundingClientRect(); var g=document.createRange(); "
                    "g.selectNodeContents(document.querySelector('label[for=C2]')); "
                    "var t=g.getBoundingClientRect(); return [Math.round(r.right-12), "
                    "Math.round(r.top+r.height/2), Math.round(t.right)];})()"))
                .toList();
        QCOMPARE(at.size(), 3);
        // The point must lie more than 50 pixels right of the text, so the click below hits the
        // box and not the text.
        QVERIFY(at[0].toInt() > at[2].toInt() + 50); // well right of the option's text
        // The page coordinates are used directly as widget coordinates of the focus proxy.
        QTest::mouseClick(form.navigator()->navigator()->focusProxy(), Qt::LeftButton, {},
                          QPoint(at[0].toInt(), at[1].toInt()));
        QTRY_COMPARE(form.getChoice(), 2);
        // Once an option is chosen the answer button is enabled.
        QVERIFY(form.goNextButton()->isEnabled());
    }

    // With skipping on, answering the last open question while skipped ones remain names them
    // and shows the first; an answered question shows its choice fixed, and neither a digit nor
    // a click changes it. Real keys and clicks.
    void skippedQuestionsAreNamed_data()
    {
        // Each row lists the question numbers to skip and the exact message expected once the last
        // open one is answered.
        QTest::addColumn<QList<int>>("skipped");
        QTest::addColumn<QString>("message");
        QTest::newRow("two at the start")
            << QList<int>{1, 2}
            << QStringLiteral("Информация|Остались без ответа вопросы 1, 2. Ответьте на них, "
                              "чтобы завершить тестирование.");
        QTest::newRow("one in the middle")
            << QList<int>{5}
            << QStringLiteral("Информация|Остался без ответа вопрос 5. Ответьте на него, чтобы "
                              "завершить тестирование.");
        QTest::newRow("three apart")
            << QList<int>{2, 7, 11}
            << QStringLiteral("Информация|Остались без ответа вопросы 2, 7, 11. Ответьте на них, "
                              "чтобы завершить тестирование.");
    }
    void skippedQuestionsAreNamed()
    {
        QFETCH(QList<int>, skipped);
        QFETCH(QString, message);
        m_global->testingConditions.skipping = true;
        TestingForm form;
        form.setTest(30);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        TestingProcess* process = form.currentProcess();
        const int count = process->stepCount();
        // The listed questions are skipped with the Next button, the others answered rightly
        // through keys; for {2, 7, 11} that answers 1, 3 to 6, 8 to 10 and every one after 11.
        for (int n = 1; n <= count; ++n) {
            QCOMPARE(process->stepNo(), n);
            if (skipped.contains(n)) {
                QVERIFY(form.nextButton()->isVisible());
                QTest::mouseClick(form.nextButton(), Qt::LeftButton);
            } else {
                QVERIFY(answerWithKeys(form, process->currentStep()->mask));
            }
        }
        // The last open question answered: the skipped ones are named, the first is shown.
        QCOMPARE(shownMessages(), QStringList{message});
        // After the message the process shows the first skipped question and keeps running.
        QCOMPARE(process->stepNo(), skipped.first());
        QCOMPARE(process->status(), psRunning);

        // On to an answered question: its choice is fixed.
        while (process->currentStep()->status != ssCompleted)
            QTest::mouseClick(form.nextButton(), Qt::LeftButton);
        const ProcessStep* answered = process->currentStep();
        QVERIFY(form.navigator()->waitLoaded());
        // The page must show the stored choice, every option disabled and the fixed-note element,
        // for example "1 fixed note".
        const QString fixed = QString::number(answered->choice) + QStringLiteral(" fixed note");
        QCOMPARE(pageChoice(form), fixed);
        // other is a different option in 1..3, as in answerAll; both a digit key and a click on
        // its label are tried.
        const int other = answered->choice % 3 + 1;
        QTest::keyClick(form.navigator()->navigator()->focusProxy(), Qt::Key(Qt::Key_0 + other));
        QVERIFY(clickElement(form.navigator(), QStringLiteral("label[for=C%1]").arg(other)));
        // A fixed wait, since nothing should change; the page and the form must still hold the
        // stored choice, which equals the right option.
        QTest::qWait(300);
        QCOMPARE(pageChoice(form), fixed);
        QCOMPARE(form.getChoice(), answered->choice);
        QCOMPARE(answered->choice, answered->mask);

        // Back to the skipped ones: each answered leads to the next, the last ends the attempt.
        while (process->stepNo() > skipped.first())
            QTest::mouseClick(form.prevButton(), Qt::LeftButton);
        // Answering each skipped question moves to the next skipped one in order; answering the
        // last ends the attempt.
        for (int n : skipped) {
            QCOMPARE(process->stepNo(), n);
            QVERIFY(answerWithKeys(form, process->currentStep()->mask));
        }
        QTRY_VERIFY(!form.isVisible());
        // Ending adds no message: the only one is the naming message from before.
        QCOMPARE(shownMessages().size(), 1);
        QCOMPARE(m_results.size(), 1);
        // A catalogue test shows no certificate page even at 100%.
        QVERIFY2(m_results.first().startsWith(QStringLiteral("Результаты,Анализ|100% (зачет)")),
                 qPrintable(m_results.first()));
    }

    void testPassed()
    {
        TestingForm form;
        form.setTest(30);
        form.show();
        QVERIFY(form.navigator()->waitLoaded());
        QVERIFY(!form.goNextButton()->isEnabled()); // nothing checked yet
        // 9 is not an option of the page, so the choice stays 0; the wait gives the page time to
        // react before the check.
        form.selectOption(9);                       // no such option: nothing checked
        QTest::qWait(200);
        QCOMPARE(form.getChoice(), 0);
        answerAll(form, true);
        // The attempt passed, so the window closed with OK after one result view was recorded.
        QVERIFY(form.closedWithOk());
        QCOMPARE(m_results.size(), 1);
        QVERIFY(m_results.first().startsWith(QStringLiteral(
            "Результаты,Анализ|100% (зачет)"))); // no certificate for a catalogue test
        QVERIFY(m_results.first().endsWith(QStringLiteral("Просмотр результата тестирования")));
        // The history is in the catalogue's details.
        MainTestingForm catalogue;
        catalogue.show();
        const QString history = catalogue.detailLines().join(QLatin1Char('\n'));
        QVERIFY2(
            history.contains(QStringLiteral("Результат тестирования: Вы уже 1 раз(-а) проходили "
                                            "этот тест. Наилучший результат 100% получен ") +
                             shortDate(QDate::currentDate())),
            qPrintable(history));
    }

    // The result view saves the history for an organisation: xAPI statements or CSV.
    void resultViewExports()
    {
        // The attempt log is deleted so the exported history holds only this attempt.
        QFile::remove(attemptLogFileName());
        TestingForm form;
        form.setTest(30);
        form.show();
        answerAll(form, true);
        // The same exportHistory call writes JSON statements for the .json name and CSV for the
        // .csv name.
        QVERIFY(resultWindow());
        const QString json = workDir() + QStringLiteral("/history.json");
        resultWindow()->exportHistory(json);
        const QJsonArray statements = QJsonDocument::fromJson(TestSupport::readFile(json)).array();
        // One passed attempt gives one statement carrying the passed verb, the test name and the
        // package title as the first context extension value.
        QCOMPARE(statements.size(), 1);
        const QJsonObject statement = statements[0].toObject();
        QCOMPARE(statement[QLatin1String("verb")].toObject()[QLatin1String("id")].toString(),
                 QStringLiteral("http://adlnet.gov/expapi/verbs/passed"));
        QCOMPARE(statement[QLatin1String("object")]
                     .toObject()[QLatin1String("definition")]
                     .toObject()[QLatin1String("name")]
                     .toObject()[QLatin1String("ru-RU")]
                     .toString(),
                 QStringLiteral("Кассир"));
        QCOMPARE(statement[QLatin1String("context")]
                     .toObject()[QLatin1String("extensions")]
                     .toObject()
                     .begin()
                     .value()
                     .toString(),
                 QStringLiteral("course")); // the package's title
        const QString csv = workDir() + QStringLiteral("/history.csv");
        resultWindow()->exportHistory(csv);
        // A header, then test 30, course 0, one attempt, best 100 with three decimals and today's
        // date in quotes.
        QCOMPARE(TestSupport::readFile(csv),
                 QByteArray("test,course,count,best,date\n30,0,1,100.000,\"") +
                     shortDate(QDate::currentDate()).toUtf8() + "\"\n");
    }

    void testFailedUntilAttemptsAreUsed()
    {
        // Two attempts allowed, both answered wrongly.
        m_global->testingConditions.attempts = 2;
        TestingForm form;
        form.setTest(30);
        form.show();
        answerAll(form, false);
        // After the first failed attempt a second starts in the same window, with the counter at 1
        // and the first answer cleared.
        QVERIFY(form.isVisible()); // a second attempt
        QCOMPARE(form.currentProcess()->attempts, 1);
        QCOMPARE(form.currentProcess()->stepAt(0)->choice, 0);
        answerAll(form, false);
        QVERIFY(!form.isVisible());
        QVERIFY(form.closedWithOk());
        // Each attempt shows a result view, so two lines; the last has a recommendations page and
        // 0%.
        QCOMPARE(m_results.size(), 2);
        QVERIFY2(m_results.last().startsWith(
                     QStringLiteral("Результаты,Анализ,Рекомендации|0% (незачет)")),
                 qPrintable(m_results.last()));
        QCOMPARE(shownMessages().last(),
                 QStringLiteral("Результат|Исчерпаны все попытки, но тестирование не пройдено"));
        // Both failed attempts are stored for test 30.
        QCOMPARE(loadTestResult(30, 0).count, 2);
    }

    void timeOutWithAnUnansweredQuestion()
    {
        // A time limit is set so a deadline is tracked; the slot then moves it into the past
        // instead of waiting.
        m_global->testingConditions.timeLimit = 1;
        TestingForm form;
        form.setTest(30);
        form.show();
        QVERIFY(form.navigator()->waitLoaded());
        // Only the first question is answered, rightly; the second is still open when time runs
        // out.
        form.selectOption(form.currentProcess()->currentStep()->mask);
        QTRY_VERIFY(form.getChoice() != 0);
        form.answer();
        QTRY_COMPARE(form.currentProcess()->stepNo(), 2);
        QVERIFY(form.navigator()->waitLoaded());
        // TTL is in days like nowDays(), so 1.0 / 86400 is one second: the deadline passed one
        // second ago.
        form.currentProcess()->TTL = nowDays() - 1.0 / 86400; // the deadline has passed
        // One tick notices the passed deadline, warns, ends the attempt and records it.
        form.tick();
        QCOMPARE(shownMessages().value(0),
                 QStringLiteral("Предупреждение|Истекло время, отведенное для прохождения теста!"));
        QCOMPARE(m_results.size(), 1);
        // The reason value and the score appear together; with one right answer the score is 8%
        // and failing.
        QVERIFY2(m_results.first().contains(
                     QStringLiteral("превышение отведенного времени;8% (незачет)")),
                 qPrintable(m_results.first()));
        QCOMPARE(loadTestResult(30, 0).count, 1);
        // Attempts remain under the defaults set in init, so a new attempt runs in the same
        // window.
        QVERIFY(form.isVisible()); // attempts remain: a new one runs
        QCOMPARE(form.currentProcess()->status(), psRunning);
    }

    void closingAsksAndDoesNotRecord()
    {
        // Closing a running test asks first: mrNo keeps the window, mrYes closes it without OK and
        // stores no attempt.
        TestingForm form;
        form.setTest(30);
        form.show();
        queueAnswer(mrNo);
        form.close();
        QVERIFY(form.isVisible());
        queueAnswer(mrYes);
        form.close();
        QVERIFY(!form.isVisible());
        QVERIFY(!form.closedWithOk());
        QCOMPARE(loadTestResult(30, 0).count, 0);
    }

    // In a window of 1270 pixels the theme names get the width and the numbers what they need.
    void analysisColumns()
    {
        // The process runs without a window; odd-indexed questions get the right option, even ones
        // option 1, which is right only where the mask is 1.
        auto process = TestingProcess::create(*m_global, 40);
        process->start();
        for (int i = 0; i < process->stepCount(); ++i)
            process->answer(*process->stepAt(i), i % 2 ? process->stepAt(i)->mask : 1);
        process->stop(psCompleted);
        ViewTestingResultForm view;
        view.fill(*process);
        view.resize(1270, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTreeWidget* table = view.analysis();
        QVERIFY(table->topLevelItemCount() > 0);
        // The analysis tree sits in a tab and is made current so that it is shown and laid out.
        view.findChild<QTabWidget*>()->setCurrentWidget(table);
        QTRY_VERIFY(table->isVisible());
        const int names = table->columnWidth(0);
        const int numbers = table->columnWidth(1) + table->columnWidth(2);
        // The name column must be more than twice the two number columns together, and the three
        // together must fill the viewport to within one pixel.
        QVERIFY2(names > 2 * numbers,
                 qPrintable(QStringLiteral("%1 / %2").arg(names).arg(numbers)));
        QVERIFY(names + numbers >= table->viewport()->width() - 1);
        // Every value in column 1 must fit its column width in the table's font.
        for (int i = 0; i < table->topLevelItemCount(); ++i)
            QVERIFY(table->fontMetrics().horizontalAdvance(table->topLevelItem(i)->text(1)) <=
                    table->columnWidth(1));
    }

    void certificateMail()
    {
        // All questions answered rightly on course 40, so the result view offers the certificate
        // page.
        auto process = TestingProcess::create(*m_global, 40);
        process->start();
        for (int i = 0; i < process->stepCount(); ++i)
            process->answer(*process->stepAt(i), process->stepAt(i)->mask);
        process->stop(psCompleted);
        ViewTestingResultForm view;
        view.fill(*process);
        QVERIFY(view.visiblePages().contains(QStringLiteral("Сертификат")));
        // The send button stays disabled until the seven fields are filled.
        QVERIFY(!view.sendButton()->isEnabled());
        const QStringList values = {"Иванова", "Анна",   "Петровна",        "+7 900 000-00-00",
                                    "Москва",  "101000", "ул. Мясницкая, 1"};
        const QStringList names = {"edLName", "edFName",      "edPName", "edPhone",
                                   "edCity",  "edPostalCode", "edAddr"};
        // names and values pair up by index: edLName gets the first value, edFName the second, and
        // so on.
        for (int i = 0; i < names.size(); ++i)
            view.edit(names[i])->setText(values[i]);
        QVERIFY(view.sendButton()->isEnabled());
        view.sendButton()->click();
        // Sending records one desktop request; its first four characters are dropped and the rest
        // is parsed as a mailto link.
        QCOMPARE(desktopRequests().size(), 1);
        const QUrl mail(desktopRequests().first().mid(4));
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), QStringLiteral("sertifikat@kestrin-agency.example"));
        const QUrlQuery query(mail);
        QCOMPARE(
            QUrl::fromPercentEncoding(
                query.queryItemValue(QStringLiteral("subject"), QUrl::FullyEncoded).toLatin1()),
            QStringLiteral("Запрос на сертификат"));
        const QString body = QUrl::fromPercentEncoding(
            query.queryItemValue(QStringLiteral("body"), QUrl::FullyEncoded).toLatin1());
        QVERIFY(body.contains(QStringLiteral("на имя Иванова Анна Петровна")));
        // The key sits between a run of ten [ and a run of ten ]; +10 skips the opening run.
        // Without that run indexOf gives -1 and from becomes 9.
        const qsizetype from = body.indexOf(QLatin1String("[[[[[[[[[[")) + 10;
        const QString key = body.mid(from, body.indexOf(QLatin1String("]]]]]]]]]]")) - from);
        // The deciphered key must equal the certificate data built from the same fields and
        // process, its lines joined with CRLF.
        const QString data = decipherText(key.toLatin1(), ContentKeys::certificate(), 11);
        QCOMPARE(data, certificateKeyData(view.fields(), *process).join(QStringLiteral("\r\n")));

        // No mail program: the learner may copy the request instead.
        DesktopServices::setHandler([](const QString&) { return false; });
        queueAnswer(mrYes);
        view.sendButton()->click();
        GuiTestSupport::prepareRun();
        // Two messages: the send error first, then the notice that the request text was copied to
        // the clipboard.
        QCOMPARE(shownMessages().size(), 2);
        QVERIFY(shownMessages().first().startsWith(
            QStringLiteral("Error|Error while trying to send email")));
        QVERIFY(QApplication::clipboard()->text().contains(
            QStringLiteral("на имя Иванова Анна Петровна")));
        // ... and is told that it is there.
        QVERIFY(shownMessages().last().contains(
            QStringLiteral("Текст запроса скопирован в буфер обмена")));
    }
};

// The generated moc file is included at the end because TestLearning is a Q_OBJECT class declared
// in this source file rather than in a header.
ZARVIC_GUI_TEST_MAIN(TestLearning)
#include "tst_learning.moc"
