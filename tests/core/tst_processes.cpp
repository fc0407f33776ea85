#include "TestSupport.h"
#include "core/base/Random.h"
#include "core/learning/TestingProcess.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

class TestProcesses : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Content> m_global;

    QStringList stepTypes(const Process& p)
    {
        QStringList types;
        for (int i = 0; i < p.StepCount(); ++i)
            types.append(StepTypeName(p.StepAt(i)->FStepType) + QLatin1Char(':') +
                         QString::number(p.StepAt(i)->FSectionId));
        return types;
    }

private slots:
    void initTestCase()
    {
        usePrivateTemp(m_dir.path());
        m_global = std::make_unique<Content>();
        m_global->Open(packFixture(QStringLiteral("course"), m_dir.path()));
        Random::seed(1);
    }

    void init()
    {
        m_global->ExamMethod = etCourse;
        m_global->trainingConditions.Hints = true;
        m_global->testingConditions = TestingConditions{0, 0, 0, true, false};
        m_global->scale = Scale{2, 50, 0, 0};
    }

    void baseProcess()
    {
        Process p;
        QCOMPARE(p.StepCount(), 0);
        QCOMPARE(p.StepNo(), 0);
        p.FirstStep();
        p.LastStep();
        QVERIFY(!p.CurrentStep());
        QCOMPARE(p.Position(), -1);
        ProcessStep* a = p.AddStep();
        p.AddStep();
        ProcessStep* c = p.AddStep();
        QVERIFY(p.CanMoveNext()); // no current step: the first counts as next
        QVERIFY(!p.CanMovePrev());
        p.NextStep();
        QCOMPARE(p.CurrentStep(), a);
        p.PrevStep();
        QCOMPARE(p.CurrentStep(), a);
        p.LastStep();
        p.NextStep();
        QCOMPARE(p.CurrentStep(), c);
        QVERIFY(!p.CanMoveNext());
        QCOMPARE(p.StepNo(), 3);
        QVERIFY(!p.StepAt(3));
        ProcessStep stranger;
        p.SetCurrentStep(&stranger);
        QCOMPARE(p.Position(), -1);
        QCOMPARE(p.StepNo(), 0);
        p.RenewSteps();
        QVERIFY(!p.CurrentStep());
        QCOMPARE(p.StepCount(), 0);
    }

    void trainingSteps()
    {
        TrainingProcess p(*m_global, 40);
        QCOMPARE(p.CourseName(), QStringLiteral("Кассовые операции"));
        QCOMPARE(p.CourseCode(), QStringLiteral("1.40"));
        QCOMPARE(stepTypes(p),
                 QStringList({"stIntro:-1", "stIntro:401", "stQuestion:401", "stQuestion:401",
                              "stProps:401", "stOutro:401", "stIntro:402", "stQuestion:402",
                              "stQuestion:402", "stProps:402", "stOutro:402", "stTesting:-2"}));
        QCOMPARE(p.SectionCount(), 4);
        QCOMPARE(p.SectionName(3), QStringLiteral("Тестирование"));
        QCOMPARE(p.SectionId(2), 403);
        QCOMPARE(p.SectionId(4), -1);
        p.FirstStep();
        QCOMPARE(p.CurrentSection(), QStringLiteral("Вводное слово"));
        p.LastStep();
        QCOMPARE(p.CurrentSection(), QStringLiteral("Тестирование"));
        p.AddSection(401, QStringLiteral("другое имя"));
        QCOMPARE(p.SectionNameById(401), QStringLiteral("Прием наличных"));

        const ProcessStep* q1 = p.StepAt(2);
        QCOMPARE(q1->FContent,
                 QStringLiteral("Слайд 1<br>вторая строка")); // plain text gets line breaks
        QCOMPARE(q1->FHint, QStringLiteral("Подсказка 1"));
        QCOMPARE(q1->FSolution, QStringLiteral("Решение 1"));
        QVERIFY(q1->FAddon.contains(QStringLiteral("Положение о кассовых операциях")));
        QCOMPARE(p.StepAt(3)->FSolution, QString()); // only tags and blanks
        QCOMPARE(p.StepAt(5)->FContent, QStringLiteral("<p>Итог 1</p>"));
    }

    void noTestStepWithoutExam_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("none") << int(etNone);
        QTest::newRow("verbal") << int(etVerbal);
    }
    void noTestStepWithoutExam()
    {
        QFETCH(int, method);
        m_global->ExamMethod = ExamType(method);
        TrainingProcess p(*m_global, 40);
        QCOMPARE(p.StepCount(), 11);
        QCOMPARE(p.SectionNameById(-2), QString());
    }

    void imagesAndLinks()
    {
        const QString images = m_global->ImagesDir;
        QVERIFY(QFileInfo::exists(images + QStringLiteral("/Image/sub/Pic.GIF")));
        const QString html =
            PrepareStepHtml(QStringLiteral("<img src=\"file:_IMG_/sub/pic.gif\"><IMG "
                                           "SRC=\"file:///C:\\Temp\\_IMG_\\sub\\PIC.gif?x#y\">"
                                           "<img src=\"http://example.org/a.gif\"><a "
                                           "href=\"file://C:\\a.pdf\">a</a> _img_/x.gif"),
                            images);
        const QString url =
            QStringLiteral("file://") + images + QStringLiteral("/Image/sub/Pic.GIF");
        QCOMPARE(html, QStringLiteral("<img src=\"") + url + QStringLiteral("\"><IMG src=\"") +
                           url +
                           QStringLiteral("\"><img src=\"http://example.org/a.gif\"><a "
                                          "href=\"localfile://C:\\a.pdf\">a</a> ") +
                           images + QStringLiteral("/Image/x.gif"));
    }

    void stepPages()
    {
        TrainingProcess p(*m_global, 40);
        p.SetCurrentStep(p.StepAt(2));
        QString page = BuildStepPage(p);
        QCOMPARE(p.StepAt(2)->FStatus, ssCompleted);
        QVERIFY(page.contains(QLatin1String("<html")) && page.contains(QLatin1String("</html>")));
        QVERIFY(page.contains(QStringLiteral("Слайд 1<br>вторая строка")));
        QVERIFY(page.contains(QStringLiteral("Подсказка 1")));
        QVERIFY(page.contains(QStringLiteral("Источники")));
        QVERIFY(page.contains(QStringLiteral("<title>Кассовые операции[4.1]</title>")));

        m_global->trainingConditions.Hints = false;
        page = BuildStepPage(p);
        QVERIFY(!page.contains(QStringLiteral("Подсказка 1")));
        p.SetCurrentStep(p.StepAt(3)); // a question without act references
        QVERIFY(!BuildStepPage(p).contains(QStringLiteral("Источники")));

        p.SetCurrentStep(p.StepAt(1));
        page = BuildStepPage(p);
        QVERIFY(page.contains(QStringLiteral("file://") + m_global->ImagesDir +
                              QStringLiteral("/Image/sub/Pic.GIF")));
        QVERIFY(page.contains(QLatin1String("localfile://C:\\docs\\a.pdf")));

        p.SetCurrentStep(p.StepAt(2));
        const QString solution = BuildSolutionPage(p);
        QVERIFY(solution.contains(QStringLiteral("Решение 1")));
    }

    void testingPageLimits()
    {
        TrainingProcess p(*m_global, 40);
        p.LastStep();
        QString page = BuildStepPage(p);
        QVERIFY(!page.contains(QStringLiteral("Ограничение времени")));
        QVERIFY(!page.contains(QStringLiteral("Количество вопросов")));
        QVERIFY(!page.contains(QStringLiteral("Количество попыток")));
        QVERIFY(page.contains(QStringLiteral(
            "<li>Прием наличных</li>\r\n<li>Выдача наличных</li>\r\n<li>Пустая тема</li>")));
        m_global->testingConditions = TestingConditions{30, 10, 2, true, false};
        page = BuildStepPage(p);
        QVERIFY(page.contains(QStringLiteral("Ограничение времени, минуты: 30<br>")));
        QVERIFY(page.contains(QStringLiteral("Количество вопросов: 10<br>")));
        QVERIFY(page.contains(QStringLiteral("Количество попыток: 2<br>")));
    }

    void courseTestAssembly()
    {
        auto t = TestingProcess::Create(*m_global, 40);
        QVERIFY(!t->IsTest);
        QCOMPARE(t->StepCount(), 3);    // question 13 has no answer options
        QCOMPARE(t->SectionCount(), 2); // the empty theme adds no section
        QCOMPARE(t->StepAt(0)->FContentId, 1);
        QCOMPARE(t->StepAt(0)->FTitle, QStringLiteral("4.1"));
        QCOMPARE(t->StepAt(0)->FMask, 2);
        QCOMPARE(t->StepAt(0)->FFillRule, fr1ofN);
    }

    void catalogueTestAssembly_data()
    {
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("random");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("contentOrder");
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
        m_global->testingConditions.Questions = questions;
        m_global->testingConditions.Random = random;
        QSet<QString> orders;
        for (int round = 0; round < 10; ++round) {
            auto t = TestingProcess::CreateTest(*m_global, 30);
            QVERIFY(t->IsTest);
            QCOMPARE(t->StepCount(), steps);
            QCOMPARE(t->SectionCount(), 3); // also the section whose question has no options
            QStringList ids;
            QSet<int> unique;
            for (int i = 0; i < t->StepCount(); ++i) {
                ids.append(QString::number(t->StepAt(i)->FContentId));
                unique.insert(t->StepAt(i)->FContentId);
            }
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
        auto t = TestingProcess::CreateTest(*m_global, 30);
        QVERIFY(!t->CanStop());
        t->Start();
        QCOMPARE(t->Status(), psRunning);
        QCOMPARE(t->CurrentStep(), t->StepAt(0));
        QVERIFY(qAbs((t->TTL - t->FStarted) * 24 - 4.0) < 1e-6); // no limit: four hours
        for (int i = 0; i < 3; ++i)
            t->Answer(*t->StepAt(i), t->StepAt(i)->FMask);
        t->Answer(*t->StepAt(3), t->StepAt(3)->FMask + 1);
        t->Stop(psTimedOut);
        QCOMPARE(t->FResult, 300);
        QCOMPARE(t->FMaximum, 1200);
        QCOMPARE(t->FRate, 25.0f);
        QCOMPARE(t->Grade, gtNotPassed);
        QCOMPARE(t->Attempts, 1);
        t->Stop(psCompleted); // already stopped: nothing changes
        QCOMPARE(t->Attempts, 1);
        QCOMPARE(t->Status(), psTimedOut);

        m_global->testingConditions.TimeLimit = 90;
        t->Start();
        QCOMPARE(t->StepAt(0)->FChoice, 0);
        QVERIFY(qAbs((t->TTL - t->FStarted) * 1440 - 90.0) < 1e-6);
        for (int i = 0; i < t->StepCount(); ++i)
            t->Answer(*t->StepAt(i), t->StepAt(i)->FMask);
        QVERIFY(t->CanStop());
        t->Stop(psCompleted);
        QCOMPARE(t->Attempts, 2);
        QCOMPARE(t->FRate, 100.0f);
        QVERIFY(t->Passed());
    }

    void rounding_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("basis");
        QTest::addColumn<int>("grade");
        // 2 of 3 is 66.67 and grades as 67: good (63..87).
        QTest::newRow("66.67") << 2 << 3 << 5 << int(gtGood);
        // 5 of 8 is 62.5, graded as 62: weak below Good 63; 7 of 8 is 87.5, graded as 88:
        // excellent.
        QTest::newRow("62.5") << 5 << 8 << 5 << int(gtWeak);
        QTest::newRow("87.5") << 7 << 8 << 5 << int(gtExcellent);
        // 99 of 200 is 49.5, graded as 50: passed with Poor 50.
        QTest::newRow("49.5") << 99 << 200 << 2 << int(gtPassed);
    }
    void rounding()
    {
        QFETCH(int, right);
        QFETCH(int, total);
        QFETCH(int, basis);
        QFETCH(int, grade);
        m_global->scale = basis == 5 ? Scale{5, 50, 63, 88} : Scale{2, 50, 0, 0};
        auto t = TestingProcess::CreateTest(*m_global, 12345); // no such test: steps added by hand
        for (int i = 0; i < total; ++i) {
            ProcessStep* s = t->AddStep();
            s->FMask = 1;
        }
        t->Start();
        for (int i = 0; i < right; ++i)
            t->Answer(*t->StepAt(i), 1);
        t->Stop(psCompleted);
        QCOMPARE(int(t->Grade), grade);
    }

    void emptyTestCanStop()
    {
        auto t = TestingProcess::CreateTest(*m_global, 12345);
        QCOMPARE(t->StepCount(), 0);
        QVERIFY(t->CanStop());
        t->Start();
        t->Stop(psCompleted);
        QCOMPARE(t->FRate, 0.0f);
    }
};

QTEST_GUILESS_MAIN(TestProcesses)
#include "tst_processes.moc"
