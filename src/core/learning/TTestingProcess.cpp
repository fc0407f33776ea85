/*
 * Builds and runs one test attempt. Create gathers questions from a course's themes, and
 * CreateTest gathers them from a test's sections. Both turn each question node that has answer
 * options into a question step, then selectQuestions shuffles and trims the list by the testing
 * conditions. Start resets the steps, stamps the start time and deadline, and moves to the first
 * step. Answer scores each step all-or-nothing, and Stop totals the scores once into duration,
 * rate and grade. Times are in days, hence the factors 1440 and 86400.
 */
#include "core/learning/TTestingProcess.h"

#include "core/base/Random.h"
#include "core/base/Variants.h"
#include "core/package/TGlobal.h"
#include "core/text/AnswerOptions.h"
#include "core/text/TextUtils.h"

#include <cmath>

TTestingProcess::TTestingProcess(TGlobal& global, int id) : TTrainingProcess(global, id, true) {}

std::unique_ptr<TTestingProcess> TTestingProcess::Create(TGlobal& global, int courseId)
{
    std::unique_ptr<TTestingProcess> p(new TTestingProcess(global, courseId));
    const std::unique_ptr<TLiveTree> tree = global.GetCourse(courseId);
    // When the course item is not found, the process stays without steps.
    if (TLiveTreeNode* course = tree->Find(tagItem, courseId)) {
        p->FCourseName = course->Text();
        p->FCourseCode = course->Data().AsString(QStringLiteral("OID"));
        for (int i = 0; i < course->ChildrenCount(); ++i) {
            TLiveTreeNode* theme = course->Children(i);
            if (theme->Tag() != tagTheme)
                continue;
            // A theme without a question list, or with an empty one, adds no section.
            TLiveTreeNode* list = theme->Find(tagThemeQuestions, theme->Id());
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

std::unique_ptr<TTestingProcess> TTestingProcess::CreateTest(TGlobal& global, int testId)
{
    std::unique_ptr<TTestingProcess> p(new TTestingProcess(global, testId));
    p->IsTest = true;
    const std::unique_ptr<TLiveTree> tree = global.GetTest(testId);
    if (TLiveTreeNode* test = tree->Find(tagItem, testId)) {
        p->FCourseName = test->Text();
        p->FCourseCode = test->Data().AsString(QStringLiteral("OID"));
        for (int i = 0; i < test->ChildrenCount(); ++i) {
            TLiveTreeNode* section = test->Children(i);
            if (section->Tag() != tagTheme)
                continue;
            // Unlike Create, every theme-tagged section is added, even when none of its questions
            // become steps.
            p->AddSection(section->Id().toInt(), section->Text());
            for (int k = 0; k < section->ChildrenCount(); ++k)
                p->takeQuestion(section->Children(k), section->Id().toInt());
        }
    }
    p->selectQuestions();
    return p;
}

void TTestingProcess::takeQuestion(const TLiveTreeNode* question, int section)
{
    const QString text = question->Data().AsString(QStringLiteral("QUESTION"));
    // A question whose text has no answer options is dropped.
    if (CountOptions(text) == 0)
        return;
    TProcessStep* step = AddStep();
    step->FStepType = stQuestion;
    step->FContentId = question->Id().toInt();
    step->FSectionId = section;
    step->FTitle = question->Text();
    step->FContent = text;
    step->FFillRule = fr1ofN;
    // The mask is the correct answer; GetScore compares the whole choice against it.
    step->FMask = question->Data().AsInteger(QStringLiteral("ANSWER"));
}

void TTestingProcess::selectQuestions()
{
    const TTestingConditions& c = m_global.TestingConditions;
    if (c.Random || c.Questions > 0) {
        // A shuffle walking from the end, swapping each slot with a randomly chosen one at or
        // before it. It also runs when only a question count is set, so the kept subset is random.
        for (size_t i = FSteps.size(); i > 1; --i)
            std::swap(FSteps[i - 1], FSteps[Random::below(std::uint32_t(i))]);
    }
    // After the shuffle, only the first Questions steps are kept.
    if (c.Questions > 0 && FSteps.size() > size_t(c.Questions))
        FSteps.resize(size_t(c.Questions));
}

void TTestingProcess::Start()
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
    const int limit = m_global.TestingConditions.TimeLimit;
    // The limit is in minutes, converted to days: 30 gives 30/1440. Without a limit the deadline
    // is 4 hours ahead (4/24 day).
    TTL = FStarted + (limit > 0 ? double(limit) / 1440.0 : 4.0 / 24.0);
}

bool TTestingProcess::CanStop() const
{
    for (const auto& step : FSteps) {
        if (step->FStatus != ssCompleted)
            return false;
    }
    return true;
}

int TTestingProcess::GetScore(int choice, const TProcessStep& step) const
{
    return choice == step.FMask ? 100 : 0;
}

void TTestingProcess::Answer(TProcessStep& step, int choice)
{
    step.FChoice = choice;
    step.FResult = GetScore(choice, step);
    step.FStatus = ssCompleted;
}

void TTestingProcess::Stop(TProcessStatus status)
{
    // A finished attempt is stopped only once, so its figures and the Attempts count are not
    // changed again.
    if (FStatus == psCompleted || FStatus == psTimedOut || FStatus == psTerminated)
        return;
    FStatus = status;
    const double now = NowDays();
    // Days become seconds, with a negative span clamped to 0. The 1e-6 keeps a span that is
    // exactly 90 s, but represented just under it in days, from flooring to 89.
    Duration = int(std::floor(std::max(0.0, (now - FStarted) * 86400.0) + 1e-6));
    ++Attempts;
    FFinished = now;
    FResult = 0;
    for (const auto& step : FSteps)
        FResult += step->FResult;
    FMaximum = 100 * int(FSteps.size());
    // Three of four questions right gives 300 of 400, so the rate is 75.
    FRate = FMaximum == 0 ? 0.0f : float(double(FResult) * 100.0 / double(FMaximum));
    // The rate is rounded half to even before grading: 62.5 becomes 62.
    Grade = GradeOf(int(Variants::roundHalfEven(double(FRate))), m_global.Scale);
}

bool TTestingProcess::Passed() const
{
    return Grade == gtPassed || Grade == gtWeak || Grade == gtGood || Grade == gtExcellent;
}
