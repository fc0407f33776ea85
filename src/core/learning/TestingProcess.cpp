#include "core/learning/TestingProcess.h"

#include "core/base/Random.h"
#include "core/base/Variants.h"
#include "core/package/Content.h"
#include "core/text/AnswerOptions.h"
#include "core/text/TextUtils.h"

#include <cmath>

TestingProcess::TestingProcess(Content& global, int id) : TrainingProcess(global, id, true) {}

std::unique_ptr<TestingProcess> TestingProcess::Create(Content& global, int courseId)
{
    std::unique_ptr<TestingProcess> p(new TestingProcess(global, courseId));
    const std::unique_ptr<LiveTree> tree = global.GetCourse(courseId);
    if (LiveTreeNode* course = tree->Find(tagItem, courseId)) {
        p->FCourseName = course->Text();
        p->FCourseCode = course->Data().AsString(QStringLiteral("OID"));
        for (int i = 0; i < course->ChildrenCount(); ++i) {
            LiveTreeNode* theme = course->Children(i);
            if (theme->Tag() != tagTheme)
                continue;
            LiveTreeNode* list = theme->Find(tagThemeQuestions, theme->Id());
            if (!list || list->ChildrenCount() == 0)
                continue;
            p->AddSection(theme->Id().toInt(), theme->Text());
            for (int k = 0; k < list->ChildrenCount(); ++k)
                p->takeQuestion(list->Children(k), theme->Id().toInt());
        }
    }
    p->selectQuestions();
    return p;
}

std::unique_ptr<TestingProcess> TestingProcess::CreateTest(Content& global, int testId)
{
    std::unique_ptr<TestingProcess> p(new TestingProcess(global, testId));
    p->IsTest = true;
    const std::unique_ptr<LiveTree> tree = global.GetTest(testId);
    if (LiveTreeNode* test = tree->Find(tagItem, testId)) {
        p->FCourseName = test->Text();
        p->FCourseCode = test->Data().AsString(QStringLiteral("OID"));
        for (int i = 0; i < test->ChildrenCount(); ++i) {
            LiveTreeNode* section = test->Children(i);
            if (section->Tag() != tagTheme)
                continue;
            p->AddSection(section->Id().toInt(), section->Text());
            for (int k = 0; k < section->ChildrenCount(); ++k)
                p->takeQuestion(section->Children(k), section->Id().toInt());
        }
    }
    p->selectQuestions();
    return p;
}

void TestingProcess::takeQuestion(const LiveTreeNode* question, int section)
{
    const QString text = question->Data().AsString(QStringLiteral("QUESTION"));
    if (CountOptions(text) == 0)
        return;
    ProcessStep* step = AddStep();
    step->FStepType = stQuestion;
    step->FContentId = question->Id().toInt();
    step->FSectionId = section;
    step->FTitle = question->Text();
    step->FContent = text;
    step->FFillRule = fr1ofN;
    step->FMask = question->Data().AsInteger(QStringLiteral("ANSWER"));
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

void TestingProcess::Start()
{
    for (auto& step : FSteps) {
        step->FStatus = ssReady;
        step->FResult = 0;
        step->FChoice = 0;
    }
    FStarted = NowDays();
    FStatus = psRunning;
    Grade = gtNone;
    FirstStep();
    const int limit = m_global.testingConditions.TimeLimit;
    TTL = FStarted + (limit > 0 ? double(limit) / 1440.0 : 4.0 / 24.0);
}

bool TestingProcess::CanStop() const
{
    for (const auto& step : FSteps) {
        if (step->FStatus != ssCompleted)
            return false;
    }
    return true;
}

int TestingProcess::GetScore(int choice, const ProcessStep& step) const
{
    return choice == step.FMask ? 100 : 0;
}

void TestingProcess::Answer(ProcessStep& step, int choice)
{
    step.FChoice = choice;
    step.FResult = GetScore(choice, step);
    step.FStatus = ssCompleted;
}

void TestingProcess::Stop(ProcessStatus status)
{
    if (FStatus == psCompleted || FStatus == psTimedOut || FStatus == psTerminated)
        return;
    FStatus = status;
    const double now = NowDays();
    Duration = int(std::floor(std::max(0.0, (now - FStarted) * 86400.0) + 1e-6));
    ++Attempts;
    FFinished = now;
    FResult = 0;
    for (const auto& step : FSteps)
        FResult += step->FResult;
    FMaximum = 100 * int(FSteps.size());
    FRate = FMaximum == 0 ? 0.0f : float(double(FResult) * 100.0 / double(FMaximum));
    Grade = GradeOf(int(Variants::roundHalfEven(double(FRate))), m_global.scale);
}

bool TestingProcess::Passed() const
{
    return Grade == gtPassed || Grade == gtWeak || Grade == gtGood || Grade == gtExcellent;
}
