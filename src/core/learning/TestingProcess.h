#pragma once

#include "core/learning/TrainingProcess.h"

#include <QList>
#include <memory>

namespace zarvic::core {

class LiveTreeNode;

// One attempt at a test: the question steps, the clock, the scores and the grade. Built from a
// catalogue test (createTest) or as the final test of a course (create).
class TestingProcess : public TrainingProcess
{
public:
    // The final test of course `courseId`: the training questions of its themes.
    static std::unique_ptr<TestingProcess> create(Content& global, int courseId);
    // A catalogue test: the questions of its sections.
    static std::unique_ptr<TestingProcess> createTest(Content& global, int testId);

    // Begins an attempt over the same questions in the same order: every step unanswered, the
    // clock started, the deadline timeLimit minutes away (4 hours without a limit).
    void start();
    // True when every step is completed (also with no steps).
    bool canStop() const override;
    // The one-based numbers of the steps not completed yet, in order.
    QList<int> openStepNumbers() const;
    // The first step after the current one that is not completed; null when there is none.
    ProcessStep* nextOpenStep() const;
    // 100 when `choice` is the step's right option, else 0.
    int getScore(int choice, const ProcessStep& step) const;
    // Records the learner's choice on a step: score and completed status.
    void answer(ProcessStep& step, int choice);
    // Ends the attempt with `status` (psCompleted or psTimedOut) and computes result, rate and
    // grade. Does nothing when the attempt has already ended.
    void stop(ProcessStatus status);
    // True when the grade of the last attempt counts as passed: passed, weak, good or excellent
    // (the one rule for every page and window that says so).
    bool passed() const;

    double TTL = 0.0;
    GradeType grade = gtNone;
    int duration = 0;
    int attempts = 0;
    bool isTest = false;

private:
    TestingProcess(Content& global, int id);
    void takeQuestion(const LiveTreeNode* question, int section);
    void selectQuestions();
};

} // namespace zarvic::core
