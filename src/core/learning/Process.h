#pragma once

#include "core/learning/ProcessStep.h"
#include "core/package/ContentTypes.h"

#include <memory>
#include <vector>

namespace zarvic::core {

// An activity as an ordered list of steps with one current step. The process owns its steps;
// the current step is one of them or none.
class Process
{
public:
    Process() = default;
    virtual ~Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    ProcessStep* currentStep() const { return m_currentStep; }
    // Sets the current step and its position (-1 when null or not one of this process's steps).
    virtual void setCurrentStep(ProcessStep* step);
    // Drops every step and starts an empty list; the current step becomes none.
    virtual void renewSteps();
    virtual void firstStep();
    virtual void lastStep();
    // The step after the current one (the first when there is none); stays on the last step.
    virtual void nextStep();
    // The step before the current one; stays on the first step. Needs a current step.
    virtual void prevStep();
    virtual bool canMoveNext() const;
    virtual bool canMovePrev() const;
    // The step is given and is one of this process's steps.
    virtual bool canMove(const ProcessStep* step) const;
    virtual bool canStop() const { return true; }

    // Appends a new default step and returns it (owned by the process).
    ProcessStep* addStep();
    // The step at a zero-based index; null at or past the end. `index` must not be negative.
    ProcessStep* stepAt(int index) const;
    int stepCount() const { return int(m_steps.size()); }
    // One-based number of the current step; 0 when there is none.
    int stepNo() const { return m_position + 1; }
    int position() const { return m_position; }
    int indexOf(const ProcessStep* step) const;

    ProcessStatus status() const { return m_status; }
    void setStatus(ProcessStatus status) { m_status = status; }

    double after = 0.0;
    double before = 0.0;
    double started = 0.0;
    double finished = 0.0;
    int result = 0;
    int maximum = 0;
    float rate = 0.0f;
    QString conclusion;
    ExamType exam = etNone;
    Scale scale;
    GradeType grade = gtNone;

protected:
    ProcessStatus m_status = psNone;
    std::vector<std::unique_ptr<ProcessStep>> m_steps;
    ProcessStep* m_currentStep = nullptr;
    int m_position = -1;
};

} // namespace zarvic::core
