#include "core/learning/Process.h"

QString stepTypeName(StepType type)
{
    static const char* const names[] = {"stEmpty",       "stIntro",     "stQuestion",  "stSlide",
                                        "stProps",       "stOutro",     "stIndicator", "stTesting",
                                        "stExamination", "stConclusion"};
    return type < std::size(names) ? QLatin1String(names[type]) : QString::number(int(type));
}

int Process::indexOf(const ProcessStep* step) const
{
    if (!step)
        return -1;
    for (size_t i = 0; i < FSteps.size(); ++i) {
        if (FSteps[i].get() == step)
            return int(i);
    }
    return -1;
}

void Process::setCurrentStep(ProcessStep* step)
{
    FCurrentStep = step;
    FPosition = indexOf(step);
}

void Process::renewSteps()
{
    FSteps.clear();
    FCurrentStep = nullptr;
    FPosition = -1;
}

void Process::assign(const Process& other)
{
    FPersId = other.FPersId;
    FGroupId = other.FGroupId;
    FActionId = other.FActionId;
    FGroupName = other.FGroupName;
    FActionName = other.FActionName;
    FTutorName = other.FTutorName;
    FAfter = other.FAfter;
    FBefore = other.FBefore;
    FStarted = other.FStarted;
    FFinished = other.FFinished;
    FResult = other.FResult;
    FMaximum = other.FMaximum;
    FRate = other.FRate;
    FConclusion = other.FConclusion;
    FExam = other.FExam;
    FScale = other.FScale;
    FGrade = other.FGrade;
    FStatus = other.FStatus;
    renewSteps();
}

void Process::firstStep()
{
    setCurrentStep(FSteps.empty() ? nullptr : FSteps.front().get());
}

void Process::lastStep()
{
    setCurrentStep(FSteps.empty() ? nullptr : FSteps.back().get());
}

void Process::nextStep()
{
    if (FSteps.empty())
        return;
    int n = indexOf(FCurrentStep);
    n = n < 0 ? 0 : n + 1;
    n = std::min(n, int(FSteps.size()) - 1);
    setCurrentStep(FSteps[size_t(n)].get());
}

void Process::prevStep()
{
    const int n = indexOf(FCurrentStep);
    if (n < 0)
        return;
    setCurrentStep(FSteps[size_t(n > 0 ? n - 1 : n)].get());
}

bool Process::canMoveNext() const
{
    if (FPosition >= int(FSteps.size()) - 1)
        return false;
    return canMove(FSteps[size_t(FPosition + 1)].get());
}

bool Process::canMovePrev() const
{
    if (FPosition <= 0)
        return false;
    return canMove(FSteps[size_t(FPosition - 1)].get());
}

bool Process::canMove(const ProcessStep* step) const
{
    return indexOf(step) >= 0;
}

ProcessStep* Process::addStep()
{
    FSteps.push_back(std::make_unique<ProcessStep>());
    return FSteps.back().get();
}

ProcessStep* Process::stepAt(int index) const
{
    return index >= 0 && size_t(index) < FSteps.size() ? FSteps[size_t(index)].get() : nullptr;
}
