#pragma once

#include "core/learning/ProcessStep.h"
#include "core/package/ContentTypes.h"

#include <memory>
#include <vector>

// An activity as an ordered list of steps with one current step. The process owns its steps;
// the current step is one of them or none.
class Process
{
public:
    Process() = default;
    virtual ~Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    ProcessStep* CurrentStep() const { return FCurrentStep; }
    // Sets the current step and its position (-1 when null or not one of this process's steps).
    virtual void SetCurrentStep(ProcessStep* step);
    // Drops every step and starts an empty list; the current step becomes none.
    virtual void RenewSteps();
    // Copies the identification, period, result, scale, grade and status fields of `other`; the
    // receiver ends with no steps and no current step.
    virtual void Assign(const Process& other);
    virtual void FirstStep();
    virtual void LastStep();
    // The step after the current one (the first when there is none); stays on the last step.
    virtual void NextStep();
    // The step before the current one; stays on the first step. Needs a current step.
    virtual void PrevStep();
    virtual bool CanMoveNext() const;
    virtual bool CanMovePrev() const;
    // The step is given and is one of this process's steps.
    virtual bool CanMove(const ProcessStep* step) const;
    virtual bool CanStop() const { return true; }

    // Appends a new default step and returns it (owned by the process).
    ProcessStep* AddStep();
    // The step at a zero-based index; null at or past the end. `index` must not be negative.
    ProcessStep* StepAt(int index) const;
    int StepCount() const { return int(FSteps.size()); }
    // One-based number of the current step; 0 when there is none.
    int StepNo() const { return FPosition + 1; }
    int Position() const { return FPosition; }
    int IndexOf(const ProcessStep* step) const;

    ProcessStatus Status() const { return FStatus; }
    void SetStatus(ProcessStatus status) { FStatus = status; }

    int FPersId = 0;
    int FGroupId = 0;
    int FActionId = 0;
    QString FGroupName;
    QString FActionName;
    QString FTutorName;
    double FAfter = 0.0;
    double FBefore = 0.0;
    double FStarted = 0.0;
    double FFinished = 0.0;
    int FResult = 0;
    int FMaximum = 0;
    float FRate = 0.0f;
    QString FConclusion;
    ExamType FExam = etNone;
    Scale FScale;
    GradeType FGrade = gtNone;

protected:
    ProcessStatus FStatus = psNone;
    std::vector<std::unique_ptr<ProcessStep>> FSteps;
    ProcessStep* FCurrentStep = nullptr;
    int FPosition = -1;
};
