#pragma once

#include "core/learning/TrainingProcess.h"

#include <QList>
#include <memory>

namespace zarvic::core {

class LiveTreeNode;
struct JournalContents;
struct JournalStart;

// One attempt at a test: the question steps, the clock, the scores and the grade. Built from a
// catalogue test (createTest) or as the final test of a course (create).
class TestingProcess : public TrainingProcess
{
public:
    // The final test of course `courseId`: the training questions of its themes.
    static std::unique_ptr<TestingProcess> create(Content& global, int courseId);
    // A catalogue test: the questions of its sections.
    static std::unique_ptr<TestingProcess> createTest(Content& global, int testId);

    // The attempt a journal holds: the journaled questions of `global` in the journaled order,
    // the journaled answers given (nothing else), the start and the deadline of the journal (the
    // clock ran on while no program did) and the attempts finished before it. Null, with `why`
    // set to the reason, when `global` does not hold the test or its questions as journaled.
    static std::unique_ptr<TestingProcess> resume(Content& global, const JournalContents& journal,
                                                  QString* why = nullptr);
    // What the journal keeps of the running attempt's start.
    JournalStart journalStart() const;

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
    // The same, with the attempt ending at `moment` (day number) instead of now: an attempt
    // whose deadline passed while no program ran ends at its deadline.
    void stop(ProcessStatus status, double moment);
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
    // Every question of the course or test in content order, none left out or shuffled.
    static std::unique_ptr<TestingProcess> assembleCourse(Content& global, int courseId);
    static std::unique_ptr<TestingProcess> assembleTest(Content& global, int testId);
    void takeQuestion(const LiveTreeNode* question, int section);
    void selectQuestions();
};

} // namespace zarvic::core
