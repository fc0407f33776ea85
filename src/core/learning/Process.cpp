/*
 * Implements the step list and cursor of Process. Steps are owned through unique_ptrs in m_steps,
 * and m_currentStep and m_position must agree. Every cursor move goes through setCurrentStep,
 * which recomputes the position with the linear search in indexOf. Navigation clamps at both ends
 * rather than wrapping.
 */
#include "core/learning/Process.h"

namespace zarvic::core {

QString stepTypeName(StepType type)
{
    static const char* const names[] = {"stEmpty",       "stIntro",     "stQuestion",  "stSlide",
                                        "stProps",       "stOutro",     "stIndicator", "stTesting",
                                        "stExamination", "stConclusion"};
    // A type past the end of the table yields its number as text.
    return type < std::size(names) ? QLatin1String(names[type]) : QString::number(int(type));
}

int Process::indexOf(const ProcessStep* step) const
{
    if (!step)
        return -1;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        if (m_steps[i].get() == step)
            return int(i);
    }
    return -1;
}

void Process::setCurrentStep(ProcessStep* step)
{
    m_currentStep = step;
    m_position = indexOf(step);
}

void Process::renewSteps()
{
    m_steps.clear();
    m_currentStep = nullptr;
    m_position = -1;
}

void Process::firstStep()
{
    setCurrentStep(m_steps.empty() ? nullptr : m_steps.front().get());
}

void Process::lastStep()
{
    setCurrentStep(m_steps.empty() ? nullptr : m_steps.back().get());
}

void Process::nextStep()
{
    if (m_steps.empty())
        return;
    int n = indexOf(m_currentStep);
    // With no current step the move goes to index 0; otherwise it goes to n+1, clamped to the last
    // index. With 3 steps at index 2: 3 becomes 2.
    n = n < 0 ? 0 : n + 1;
    n = std::min(n, int(m_steps.size()) - 1);
    setCurrentStep(m_steps[size_t(n)].get());
}

void Process::prevStep()
{
    const int n = indexOf(m_currentStep);
    if (n < 0)
        return;
    // At index 0 the step stays at 0.
    setCurrentStep(m_steps[size_t(n > 0 ? n - 1 : n)].get());
}

bool Process::canMoveNext() const
{
    // For an empty list, m_position -1 >= -1 gives false.
    if (m_position >= int(m_steps.size()) - 1)
        return false;
    return canMove(m_steps[size_t(m_position + 1)].get());
}

bool Process::canMovePrev() const
{
    if (m_position <= 0)
        return false;
    return canMove(m_steps[size_t(m_position - 1)].get());
}

bool Process::canMove(const ProcessStep* step) const
{
    return indexOf(step) >= 0;
}

ProcessStep* Process::addStep()
{
    m_steps.push_back(std::make_unique<ProcessStep>());
    return m_steps.back().get();
}

ProcessStep* Process::stepAt(int index) const
{
    // A negative index also yields null.
    return index >= 0 && size_t(index) < m_steps.size() ? m_steps[size_t(index)].get() : nullptr;
}

} // namespace zarvic::core
