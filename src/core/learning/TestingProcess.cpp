#include "core/learning/TestingProcess.h"

#include "core/base/Random.h"
#include "core/base/Variants.h"
#include "core/package/Content.h"
#include "core/text/AnswerOptions.h"
#include "core/text/TextUtils.h"

#include <cmath>

TestingProcess::TestingProcess(Content& global, int id) : TrainingProcess(global, id, true) {}

std::unique_ptr<TestingProcess> TestingProcess::create(Content& global, int courseId)
{
    std::unique_ptr<TestingProcess> p(new TestingProcess(global, courseId));
    const std::unique_ptr<LiveTree> tree = global.getCourse(courseId);
    if (LiveTreeNode* course = tree->find(tagItem, courseId)) {
        p->FCourseName = course->text();
        p->FCourseCode = course->data().asString(QStringLiteral("OID"));
        for (int i = 0; i < course->childrenCount(); ++i) {
            LiveTreeNode* theme = course->children(i);
            if (theme->tag() != tagTheme)
                continue;
            LiveTreeNode* list = theme->find(tagThemeQuestions, theme->id());
            if (!list || list->childrenCount() == 0)
                continue;
            p->addSection(theme->id().toInt(), theme->text());
            for (int k = 0; k < list->childrenCount(); ++k)
                p->takeQuestion(list->children(k), theme->id().toInt());
        }
    }
    p->selectQuestions();
    return p;
}

std::unique_ptr<TestingProcess> TestingProcess::createTest(Content& global, int testId)
{
    std::unique_ptr<TestingProcess> p(new TestingProcess(global, testId));
    p->IsTest = true;
    const std::unique_ptr<LiveTree> tree = global.getTest(testId);
    if (LiveTreeNode* test = tree->find(tagItem, testId)) {
        p->FCourseName = test->text();
        p->FCourseCode = test->data().asString(QStringLiteral("OID"));
        for (int i = 0; i < test->childrenCount(); ++i) {
            LiveTreeNode* section = test->children(i);
            if (section->tag() != tagTheme)
                continue;
            p->addSection(section->id().toInt(), section->text());
            for (int k = 0; k < section->childrenCount(); ++k)
                p->takeQuestion(section->children(k), section->id().toInt());
        }
    }
    p->selectQuestions();
    return p;
}

void TestingProcess::takeQuestion(const LiveTreeNode* question, int section)
{
    const QString text = question->data().asString(QStringLiteral("QUESTION"));
    if (countOptions(text) == 0)
        return;
    ProcessStep* step = addStep();
    step->FStepType = stQuestion;
    step->FContentId = question->id().toInt();
    step->FSectionId = section;
    step->FTitle = question->text();
    step->FContent = text;
    step->FFillRule = fr1ofN;
    step->FMask = question->data().asInteger(QStringLiteral("ANSWER"));
}

void TestingProcess::selectQuestions()
{
    const TestingConditions& c = m_global.testingConditions;
    if (c.Random || c.Questions > 0) {
        for (size_t i = FSteps.size(); i > 1; --i)
            std::swap(FSteps[i - 1], FSteps[Random::below(std::uint32_t(i))]);
    }
    if (c.Questions > 0 && FSteps.size() > size_t(c.Questions))
        FSteps.resize(size_t(c.Questions));
}

void TestingProcess::start()
{
    for (auto& step : FSteps) {
        step->FStatus = ssReady;
        step->FResult = 0;
        step->FChoice = 0;
    }
    FStarted = nowDays();
    FStatus = psRunning;
    Grade = gtNone;
    firstStep();
    const int limit = m_global.testingConditions.TimeLimit;
    TTL = FStarted + (limit > 0 ? double(limit) / 1440.0 : 4.0 / 24.0);
}

bool TestingProcess::canStop() const
{
    for (const auto& step : FSteps) {
        if (step->FStatus != ssCompleted)
            return false;
    }
    return true;
}

int TestingProcess::getScore(int choice, const ProcessStep& step) const
{
    return choice == step.FMask ? 100 : 0;
}

void TestingProcess::answer(ProcessStep& step, int choice)
{
    step.FChoice = choice;
    step.FResult = getScore(choice, step);
    step.FStatus = ssCompleted;
}

void TestingProcess::stop(ProcessStatus status)
{
    if (FStatus == psCompleted || FStatus == psTimedOut || FStatus == psTerminated)
        return;
    FStatus = status;
    const double now = nowDays();
    Duration = int(std::floor(std::max(0.0, (now - FStarted) * 86400.0) + 1e-6));
    ++Attempts;
    FFinished = now;
    FResult = 0;
    for (const auto& step : FSteps)
        FResult += step->FResult;
    FMaximum = 100 * int(FSteps.size());
    FRate = FMaximum == 0 ? 0.0f : float(double(FResult) * 100.0 / double(FMaximum));
    Grade = gradeOf(int(Variants::roundHalfEven(double(FRate))), m_global.scale);
}

bool TestingProcess::passed() const
{
    return Grade == gtPassed || Grade == gtWeak || Grade == gtGood || Grade == gtExcellent;
}
