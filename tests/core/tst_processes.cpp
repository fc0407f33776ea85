/*
 * Tests the learning processes: the bare Process step list and its cursor, the TrainingProcess
 * built from a course in an opened Content package, the HTML pages built for its steps, and how a
 * TestingProcess is assembled, run and graded. initTestCase opens one packed course fixture into a
 * shared Content and seeds Random. init puts the exam method, hints, testing conditions and scale
 * back before every test, so each test may change them freely. Step sequences are compared through
 * stepTypes, which renders each step as its type name and section id.
 */
#include "TestSupport.h"
#include "core/base/Random.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace zarvic::core;

using namespace TestSupport;

class TestProcesses : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Opened once in initTestCase and shared by every test. Tests change its exam method and
    // conditions, and init restores them, so a change made in one test does not carry into the
    // next.
    std::unique_ptr<Content> m_global;

    // Renders each step as its type name and section id, for example stQuestion:401. A whole step
    // sequence then compares as one list, and a failure prints that sequence.
    QStringList stepTypes(const Process& p)
    {
        QStringList types;
        for (int i = 0; i < p.stepCount(); ++i)
            types.append(stepTypeName(p.stepAt(i)->stepType) + QLatin1Char(':') +
                         QString::number(p.stepAt(i)->sectionId));
        return types;
    }

private slots:
    void initTestCase()
    {
        usePrivateTemp(m_dir.path());
        m_global = std::make_unique<Content>();
        // Packs the course fixture under the temporary folder and opens it; every test reads this
        // one package.
        m_global->open(packFixture(QStringLiteral("course"), m_dir.path()));
        // A fixed seed makes the shuffles drawn later repeat from run to run.
        Random::seed(1);
    }

    void init()
    {
        m_global->examMethod = etCourse;
        m_global->trainingConditions.hints = true;
        // Zero time limit, zero question count and zero attempt count. testingPageLimits shows
        // that these lines are then left out of the testing page; there 30, 10 and 2 fill the same
        // three places.
        m_global->testingConditions = TestingConditions{0, 0, 0, true, false};
        // A two-grade scale with 50 as the pass mark; rounding switches to the five-grade form {5,
        // 50, 63, 88}.
        m_global->scale = Scale{2, 50, 0, 0};
    }

    void baseProcess()
    {
        Process p;
        QCOMPARE(p.stepCount(), 0);
        QCOMPARE(p.stepNo(), 0);
        // On an empty process both moves do nothing, leaving no current step and position -1.
        p.firstStep();
        p.lastStep();
        QVERIFY(!p.currentStep());
        QCOMPARE(p.position(), -1);
        ProcessStep* a = p.addStep();
        p.addStep();
        ProcessStep* c = p.addStep();
        QVERIFY(p.canMoveNext()); // no current step: the first counts as next
        QVERIFY(!p.canMovePrev());
        // With no current step, nextStep lands on the first step, and prevStep on the first step
        // stays there.
        p.nextStep();
        QCOMPARE(p.currentStep(), a);
        p.prevStep();
        QCOMPARE(p.currentStep(), a);
        // lastStep then nextStep stays on the last step. stepNo counts from 1, so the third step
        // gives 3, and stepAt past the end gives null.
        p.lastStep();
        p.nextStep();
        QCOMPARE(p.currentStep(), c);
        QVERIFY(!p.canMoveNext());
        QCOMPARE(p.stepNo(), 3);
        QVERIFY(!p.stepAt(3));
        ProcessStep stranger;
        // A step that is not in the list can be set as current, but it has no position: -1, and
        // stepNo 0.
        p.setCurrentStep(&stranger);
        QCOMPARE(p.position(), -1);
        QCOMPARE(p.stepNo(), 0);
        // renewSteps drops every step and the current one.
        p.renewSteps();
        QVERIFY(!p.currentStep());
        QCOMPARE(p.stepCount(), 0);
    }

    void trainingSteps()
    {
        TrainingProcess p(*m_global, 40);
        QCOMPARE(p.courseName(), QStringLiteral("Кассовые операции"));
        QCOMPARE(p.courseCode(), QStringLiteral("1.40"));
        // Course 40 gives a course intro in section -1, then for each theme an intro, its two
        // questions, a props step and an outro. The testing step in section -2 comes last, and it
        // exists only because init sets a course exam.
        QCOMPARE(stepTypes(p),
                 QStringList({"stIntro:-1", "stIntro:401", "stQuestion:401", "stQuestion:401",
                              "stProps:401", "stOutro:401", "stIntro:402", "stQuestion:402",
                              "stQuestion:402", "stProps:402", "stOutro:402", "stTesting:-2"}));
        // Index 2 is the empty theme 403, which has no steps, and index 3 is the testing section;
        // an index past the end gives id -1.
        QCOMPARE(p.sectionCount(), 4);
        QCOMPARE(p.sectionName(3), QStringLiteral("Тестирование"));
        QCOMPARE(p.sectionId(2), 403);
        QCOMPARE(p.sectionId(4), -1);
        p.firstStep();
        // currentSection names the section of the current step, here that of the intro and then
        // that of the testing step.
        QCOMPARE(p.currentSection(), QStringLiteral("Вводное слово"));
        p.lastStep();
        QCOMPARE(p.currentSection(), QStringLiteral("Тестирование"));
        // Adding a section id that is already there keeps the name it had.
        p.addSection(401, QStringLiteral("другое имя"));
        QCOMPARE(p.sectionNameById(401), QStringLiteral("Прием наличных"));

        // Index 2 is the first question of theme 401.
        const ProcessStep* q1 = p.stepAt(2);
        QCOMPARE(q1->content,
                 QStringLiteral("Слайд 1<br>вторая строка")); // plain text gets line breaks
        QCOMPARE(q1->hint, QStringLiteral("Подсказка 1"));
        QCOMPARE(q1->solution, QStringLiteral("Решение 1"));
        QVERIFY(q1->addon.contains(QStringLiteral("Положение о кассовых операциях")));
        QCOMPARE(p.stepAt(3)->solution, QString()); // only tags and blanks
        // Content that is already HTML is kept as it is, with no line breaks added.
        QCOMPARE(p.stepAt(5)->content, QStringLiteral("<p>Итог 1</p>"));
    }

    void noTestStepWithoutExam_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("none") << int(etNone);
        QTest::newRow("verbal") << int(etVerbal);
    }
    // Without a course exam the testing step is not added, so 12 steps become 11 and section -2
    // has no name.
    void noTestStepWithoutExam()
    {
        QFETCH(int, method);
        m_global->examMethod = ExamType(method);
        TrainingProcess p(*m_global, 40);
        QCOMPARE(p.stepCount(), 11);
        QCOMPARE(p.sectionNameById(-2), QString());
    }

    void imagesAndLinks()
    {
        const QString images = m_global->imagesDir;
        // The fixture file is spelled Pic.GIF while the markup asks for pic.gif and PIC.gif, so
        // the match must ignore case.
        QVERIFY(QFileInfo::exists(images + QStringLiteral("/Image/sub/Pic.GIF")));
        const QString html =
            prepareStepHtml(QStringLiteral("<img src=\"file:_IMG_/sub/pic.gif\"><IMG "
                                           "SRC=\"file:///C:\\Temp\\_IMG_\\sub\\PIC.gif?x#y\">"
                                           "<img src=\"http://example.org/a.gif\"><a "
                                           "href=\"file://C:\\a.pdf\">a</a> _img_/x.gif"),
                            images);
        const QString url =
            QStringLiteral("file://") + images + QStringLiteral("/Image/sub/Pic.GIF");
        // The tag name keeps its own case (IMG), while the rewritten attribute is written as src.
        QCOMPARE(html, QStringLiteral("<img src=\"") + url + QStringLiteral("\"><IMG src=\"") +
                           url +
                           QStringLiteral("\"><img src=\"http://example.org/a.gif\"><a "
                                          "href=\"localfile://C:\\a.pdf\">a</a> ") +
                           images + QStringLiteral("/Image/x.gif"));
    }

    void stepPages()
    {
        TrainingProcess p(*m_global, 40);
        p.setCurrentStep(p.stepAt(2));
        // Building the page of the current step also marks that step completed.
        QString page = buildStepPage(p);
        QCOMPARE(p.stepAt(2)->status, ssCompleted);
        QVERIFY(page.contains(QLatin1String("<html")) && page.contains(QLatin1String("</html>")));
        QVERIFY(page.contains(QStringLiteral("Слайд 1<br>вторая строка")));
        QVERIFY(page.contains(QStringLiteral("Подсказка 1")));
        QVERIFY(page.contains(QStringLiteral("Источники")));
        // The title joins the course name with the step title 4.1 in brackets.
        QVERIFY(page.contains(QStringLiteral("<title>Кассовые операции[4.1]</title>")));

        // The hints setting is read from the shared Content each time a page is built, so turning
        // it off changes the next page of the same process.
        m_global->trainingConditions.hints = false;
        page = buildStepPage(p);
        QVERIFY(!page.contains(QStringLiteral("Подсказка 1")));
        p.setCurrentStep(p.stepAt(3)); // a question without act references
        QVERIFY(!buildStepPage(p).contains(QStringLiteral("Источники")));

        // Step 1 is the intro of theme 401; its image and its document link come out rewritten as
        // in imagesAndLinks.
        p.setCurrentStep(p.stepAt(1));
        page = buildStepPage(p);
        QVERIFY(page.contains(QStringLiteral("file://") + m_global->imagesDir +
                              QStringLiteral("/Image/sub/Pic.GIF")));
        QVERIFY(page.contains(QLatin1String("localfile://C:\\docs\\a.pdf")));

        p.setCurrentStep(p.stepAt(2));
        const QString solution = buildSolutionPage(p);
        QVERIFY(solution.contains(QStringLiteral("Решение 1")));
    }

    void testingPageLimits()
    {
        TrainingProcess p(*m_global, 40);
        // The last step is the testing step; with the zero limits set by init, none of the three
        // limit lines appears.
        p.lastStep();
        QString page = buildStepPage(p);
        QVERIFY(!page.contains(QStringLiteral("Ограничение времени")));
        QVERIFY(!page.contains(QStringLiteral("Количество вопросов")));
        QVERIFY(!page.contains(QStringLiteral("Количество попыток")));
        // Every theme of the course is listed, the empty one included, one per item with CR LF
        // between items.
        QVERIFY(page.contains(QStringLiteral(
            "<li>Прием наличных</li>\r\n<li>Выдача наличных</li>\r\n<li>Пустая тема</li>")));
        // These conditions are set after the process was built and still show, so they are read
        // when the page is built.
        m_global->testingConditions = TestingConditions{30, 10, 2, true, false};
        page = buildStepPage(p);
        QVERIFY(page.contains(QStringLiteral("Ограничение времени, минуты: 30<br>")));
        QVERIFY(page.contains(QStringLiteral("Количество вопросов: 10<br>")));
        QVERIFY(page.contains(QStringLiteral("Количество попыток: 2<br>")));
    }

    void courseTestAssembly()
    {
        // create builds a test from the course's own questions, so isTest is false, unlike a test
        // from createTest.
        auto t = TestingProcess::create(*m_global, 40);
        QVERIFY(!t->isTest);
        QCOMPARE(t->stepCount(), 3);    // question 13 has no answer options
        QCOMPARE(t->sectionCount(), 2); // the empty theme adds no section
        QCOMPARE(t->stepAt(0)->contentId, 1);
        QCOMPARE(t->stepAt(0)->title, QStringLiteral("4.1"));
        // mask holds the right answer: answering with it scores, as attemptsAndScoring shows.
        QCOMPARE(t->stepAt(0)->mask, 2);
        QCOMPARE(t->stepAt(0)->fillRule, fr1ofN);
    }

    void catalogueTestAssembly_data()
    {
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("random");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("contentOrder");
        // questions 0 takes every question, and a count above the 12 available is cut to 12. Only
        // the row with neither a limit nor random order keeps content order in every round.
        QTest::newRow("all in order") << 0 << false << 12 << true;
        QTest::newRow("random order") << 0 << true << 12 << false;
        QTest::newRow("5 of 12") << 5 << false << 5 << false;
        QTest::newRow("20 of 12") << 20 << false << 12 << false;
    }
    void catalogueTestAssembly()
    {
        QFETCH(int, questions);
        QFETCH(bool, random);
        QFETCH(int, steps);
        QFETCH(bool, contentOrder);
        m_global->testingConditions.questions = questions;
        m_global->testingConditions.Random = random;
        QSet<QString> orders;
        // Ten rounds are drawn and their id orders collected. A fixed order gives one string; a
        // random or partial draw must give more than one.
        for (int round = 0; round < 10; ++round) {
            auto t = TestingProcess::createTest(*m_global, 30);
            QVERIFY(t->isTest);
            QCOMPARE(t->stepCount(), steps);
            QCOMPARE(t->sectionCount(), 3); // also the section whose question has no options
            QStringList ids;
            QSet<int> unique;
            for (int i = 0; i < t->stepCount(); ++i) {
                ids.append(QString::number(t->stepAt(i)->contentId));
                unique.insert(t->stepAt(i)->contentId);
            }
            // No question is taken twice.
            QCOMPARE(unique.size(), steps);
            orders.insert(ids.join(QLatin1Char(',')));
        }
        if (contentOrder)
            QCOMPARE(orders, QSet<QString>{QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12")});
        else
            QVERIFY(orders.size() > 1);
    }

    void attemptsAndScoring()
    {
        auto t = TestingProcess::createTest(*m_global, 30);
        // Before start no step is answered and canStop is false; it turns true below once every
        // step is answered.
        QVERIFY(!t->canStop());
        t->start();
        QCOMPARE(t->status(), psRunning);
        QCOMPARE(t->currentStep(), t->stepAt(0));
        // TTL and started count in days. Times 24 gives 4 hours when no time limit is set; with
        // the 90 minutes set below, times 1440 gives 90.
        QVERIFY(qAbs((t->TTL - t->started) * 24 - 4.0) < 1e-6); // no limit: four hours
        for (int i = 0; i < 3; ++i)
            t->answer(*t->stepAt(i), t->stepAt(i)->mask);
        // A choice other than the mask counts as wrong and scores nothing.
        t->answer(*t->stepAt(3), t->stepAt(3)->mask + 1);
        t->stop(psTimedOut);
        // Each of the 12 questions weighs 100. Three right give 300 of 1200, a rate of 25, which
        // is below the pass mark of 50.
        QCOMPARE(t->result, 300);
        QCOMPARE(t->maximum, 1200);
        QCOMPARE(t->rate, 25.0f);
        QCOMPARE(t->grade, gtNotPassed);
        QCOMPARE(t->attempts, 1);
        t->stop(psCompleted); // already stopped: nothing changes
        QCOMPARE(t->attempts, 1);
        QCOMPARE(t->status(), psTimedOut);

        // The time limit is read at start, so the second attempt gets 90 minutes.
        m_global->testingConditions.timeLimit = 90;
        t->start();
        // start clears the choices left by the earlier attempt.
        QCOMPARE(t->stepAt(0)->choice, 0);
        QVERIFY(qAbs((t->TTL - t->started) * 1440 - 90.0) < 1e-6);
        for (int i = 0; i < t->stepCount(); ++i)
            t->answer(*t->stepAt(i), t->stepAt(i)->mask);
        QVERIFY(t->canStop());
        t->stop(psCompleted);
        // Each stop of a running attempt adds one attempt.
        QCOMPARE(t->attempts, 2);
        QCOMPARE(t->rate, 100.0f);
        QVERIFY(t->passed());
    }

    void rounding_data()
    {
        // The rate is rounded half to even before grading: 62.5 gives 62, 87.5 gives 88 and 49.5
        // gives 50.
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("basis");
        QTest::addColumn<int>("grade");
        // 2 of 3 is 66.67 and grades as 67: good (63..87).
        QTest::newRow("66.67") << 2 << 3 << 5 << int(gtGood);
        // 5 of 8 is 62.5, graded as 62: weak below good 63; 7 of 8 is 87.5, graded as 88:
        // excellent.
        QTest::newRow("62.5") << 5 << 8 << 5 << int(gtWeak);
        QTest::newRow("87.5") << 7 << 8 << 5 << int(gtExcellent);
        // 99 of 200 is 49.5, graded as 50: passed with poor 50.
        QTest::newRow("49.5") << 99 << 200 << 2 << int(gtPassed);
    }
    void rounding()
    {
        QFETCH(int, right);
        QFETCH(int, total);
        QFETCH(int, basis);
        QFETCH(int, grade);
        // With basis 5 a rate of 62 grades as weak, 63 and up as good, and 88 and up as excellent;
        // basis 2 only splits at 50.
        m_global->scale = basis == 5 ? Scale{5, 50, 63, 88} : Scale{2, 50, 0, 0};
        auto t = TestingProcess::createTest(*m_global, 12345); // no such test: steps added by hand
        // Every hand-made step has mask 1, and the first `right` steps are answered with 1, so the
        // rate is right / total × 100.
        for (int i = 0; i < total; ++i) {
            ProcessStep* s = t->addStep();
            s->mask = 1;
        }
        t->start();
        for (int i = 0; i < right; ++i)
            t->answer(*t->stepAt(i), 1);
        t->stop(psCompleted);
        QCOMPARE(int(t->grade), grade);
    }

    void emptyTestCanStop()
    {
        // A test id that does not exist gives no steps. canStop is then true at once, and the rate
        // of the empty attempt is 0.
        auto t = TestingProcess::createTest(*m_global, 12345);
        QCOMPARE(t->stepCount(), 0);
        QVERIFY(t->canStop());
        t->start();
        t->stop(psCompleted);
        QCOMPARE(t->rate, 0.0f);
    }
};

// Creates the application object without a GUI and runs every private slot, calling init before
// each.
QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
