/*
 * Builds and runs one test attempt on top of the TrainingProcess step list. create and createTest
 * assemble every question of a course or catalogue test in content order, then selectQuestions
 * shuffles and cuts them according to the testing conditions. start resets the steps and opens the
 * clock, answer scores each choice, and stop totals the scores into result, rate and grade.
 * journalStart and resume let an attempt outlive the program: resume assembles the questions again
 * from content, puts them in the journaled order, checks each is unchanged and replays the
 * journaled answers. Times are day numbers held as doubles, converted to epoch milliseconds for
 * the journal.
 */
#include "core/learning/TestingProcess.h"

#include "core/base/Random.h"
#include "core/base/Variants.h"
#include "core/learning/AttemptJournal.h"
#include "core/package/Content.h"
#include "core/text/AnswerOptions.h"
#include "core/text/TextUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace zarvic::core {
namespace {
// Converts a day number to epoch milliseconds for the journal; fromMSecs does the reverse.
qint64 toMSecs(double days)
{
    return daysToDateTime(days).toMSecsSinceEpoch();
}

double fromMSecs(qint64 ms)
{
    return dateTimeToDays(QDateTime::fromMSecsSinceEpoch(ms));
}

QString tr(const char* text)
{
    return QCoreApplication::translate("TestingProcess", text);
}
} // namespace

// The bool argument selects the TrainingProcess constructor that builds no steps; the assemble
// functions add them afterwards.
TestingProcess::TestingProcess(Content& global, int id) : TrainingProcess(global, id, true) {}

std::unique_ptr<TestingProcess> TestingProcess::create(Content& global, int courseId)
{
    std::unique_ptr<TestingProcess> p = assembleCourse(global, courseId);
    p->selectQuestions();
    return p;
}

std::unique_ptr<TestingProcess> TestingProcess::createTest(Content& global, int testId)
{
    std::unique_ptr<TestingProcess> p = assembleTest(global, testId);
    p->selectQuestions();
    return p;
}

// A theme becomes a section only when its question list has children, and children that are not
// themes are skipped. A missing course node leaves a process with no name and no steps, which
// resume reports as missing from the content.
std::unique_ptr<TestingProcess> TestingProcess::assembleCourse(Content& global, int courseId)
{
    std::unique_ptr<TestingProcess> p(new TestingProcess(global, courseId));
    const std::unique_ptr<LiveTree> tree = global.getCourse(courseId);
    if (LiveTreeNode* course = tree->find(tagItem, courseId)) {
        p->m_courseName = course->text();
        p->m_courseCode = course->data().asString(QStringLiteral("OID"));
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
    return p;
}

// Unlike a course, every theme child of a test becomes a section, even one without questions, and
// each of its children is taken as a question.
std::unique_ptr<TestingProcess> TestingProcess::assembleTest(Content& global, int testId)
{
    std::unique_ptr<TestingProcess> p(new TestingProcess(global, testId));
    p->isTest = true;
    const std::unique_ptr<LiveTree> tree = global.getTest(testId);
    if (LiveTreeNode* test = tree->find(tagItem, testId)) {
        p->m_courseName = test->text();
        p->m_courseCode = test->data().asString(QStringLiteral("OID"));
        for (int i = 0; i < test->childrenCount(); ++i) {
            LiveTreeNode* section = test->children(i);
            if (section->tag() != tagTheme)
                continue;
            p->addSection(section->id().toInt(), section->text());
            for (int k = 0; k < section->childrenCount(); ++k)
                p->takeQuestion(section->children(k), section->id().toInt());
        }
    }
    return p;
}

// A question with no options gives no step. The content stays raw text (addTextStep would convert
// it to HTML), and mask holds the number of the right option, which getScore compares against.
void TestingProcess::takeQuestion(const LiveTreeNode* question, int section)
{
    const QString text = question->data().asString(QStringLiteral("QUESTION"));
    if (countOptions(text) == 0)
        return;
    ProcessStep* step = addStep();
    step->stepType = stQuestion;
    step->contentId = question->id().toInt();
    step->sectionId = section;
    step->title = question->text();
    step->content = text;
    step->fillRule = fr1ofN;
    step->mask = question->data().asInteger(QStringLiteral("ANSWER"));
}

void TestingProcess::selectQuestions()
{
    const TestingConditions& c = m_global.testingConditions;
    // A backwards Fisher–Yates shuffle that swaps slot i-1 with a slot drawn by Random::below(i).
    // A question count alone also shuffles, so a cut test is a random subset in random order.
    // Example: 30 questions with questions = 10 keep the first 10 after shuffling.
    if (c.Random || c.questions > 0) {
        for (size_t i = m_steps.size(); i > 1; --i)
            std::swap(m_steps[i - 1], m_steps[Random::below(std::uint32_t(i))]);
    }
    if (c.questions > 0 && m_steps.size() > size_t(c.questions))
        m_steps.resize(size_t(c.questions));
}

void TestingProcess::start()
{
    // Every step's choice and score from an earlier attempt are cleared. attempts is kept, since
    // stop counts each finished attempt.
    for (auto& step : m_steps) {
        step->status = ssReady;
        step->result = 0;
        step->choice = 0;
    }
    started = nowDays();
    m_status = psRunning;
    grade = gtNone;
    firstStep();
    const int limit = m_global.testingConditions.timeLimit;
    // TTL is a day number: limit / 1440 turns minutes into days, and 4 / 24 is the 4-hour deadline
    // used without a limit.
    TTL = started + (limit > 0 ? double(limit) / 1440.0 : 4.0 / 24.0);
}

bool TestingProcess::canStop() const
{
    for (const auto& step : m_steps) {
        if (step->status != ssCompleted)
            return false;
    }
    return true;
}

QList<int> TestingProcess::openStepNumbers() const
{
    QList<int> numbers;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        if (m_steps[i]->status != ssCompleted)
            numbers.append(int(i) + 1);
    }
    return numbers;
}

ProcessStep* TestingProcess::nextOpenStep() const
{
    // m_position -1 (no step current) starts the search at 0. The search looks only forward and
    // does not wrap to earlier steps.
    for (size_t i = size_t(std::max(0, m_position + 1)); i < m_steps.size(); ++i) {
        if (m_steps[i]->status != ssCompleted)
            return m_steps[i].get();
    }
    return nullptr;
}

int TestingProcess::getScore(int choice, const ProcessStep& step) const
{
    return choice == step.mask ? 100 : 0;
}

void TestingProcess::answer(ProcessStep& step, int choice)
{
    // A second call overwrites the first answer; resume keeps only the first answer by skipping
    // completed steps itself.
    step.choice = choice;
    step.result = getScore(choice, step);
    step.status = ssCompleted;
}

void TestingProcess::stop(ProcessStatus status)
{
    stop(status, nowDays());
}

void TestingProcess::stop(ProcessStatus status, double now)
{
    // Returning once ended keeps a second stop from counting an extra attempt or moving finished.
    if (m_status == psCompleted || m_status == psTimedOut || m_status == psTerminated)
        return;
    m_status = status;
    // Uses the same floor and 1e-6 as the clock line, so the shown duration matches the last time
    // text.
    duration = int(std::floor(std::max(0.0, (now - started) * 86400.0) + 1e-6));
    ++attempts;
    finished = now;
    result = 0;
    for (const auto& step : m_steps)
        result += step->result;
    maximum = 100 * int(m_steps.size());
    // Scores are 0 or 100 per step. Example: 7 right of 12 gives 700 * 100 / 1200 = 58.33, and the
    // grade is taken for 58. With no steps the rate is 0 rather than a division by zero.
    rate = maximum == 0 ? 0.0f : float(double(result) * 100.0 / double(maximum));
    grade = gradeOf(int(Variants::roundHalfEven(double(rate))), m_global.scale);
}

bool TestingProcess::passed() const
{
    return grade == gtPassed || grade == gtWeak || grade == gtGood || grade == gtExcellent;
}

JournalStart TestingProcess::journalStart() const
{
    JournalStart start;
    // Exactly one of testId and courseId is nonzero, the rule resume checks.
    start.testId = isTest ? m_courseID : 0;
    start.courseId = isTest ? 0 : m_courseID;
    start.code = m_courseCode;
    start.name = m_courseName;
    start.started = toMSecs(started);
    start.deadline = toMSecs(TTL);
    start.attempts = attempts;
    for (const auto& step : m_steps)
        start.questions.append(
            {step->contentId, step->sectionId, questionCheck(step->content, step->mask)});
    return start;
}

std::unique_ptr<TestingProcess> TestingProcess::resume(Content& global,
                                                       const JournalContents& journal, QString* why)
{
    const JournalStart& start = journal.start;
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return std::unique_ptr<TestingProcess>();
    };
    // The journal must name exactly one of a test and a course; both zero or both set is rejected.
    if ((start.testId == 0) == (start.courseId == 0))
        return fail(tr("в журнале не указан тест"));
    std::unique_ptr<TestingProcess> p = start.testId != 0 ? assembleTest(global, start.testId)
                                                          : assembleCourse(global, start.courseId);
    if (p->m_courseName.isEmpty() && p->m_steps.empty())
        return fail(tr("в содержимом нет этого теста"));
    // The journaled order over the questions the content holds now, each question checked.
    QHash<QPair<int, int>, size_t> byIds;
    // If two steps share a (question, section) pair, insert keeps the later index.
    for (size_t i = 0; i < p->m_steps.size(); ++i)
        byIds.insert({p->m_steps[i]->contentId, p->m_steps[i]->sectionId}, i);
    std::vector<std::unique_ptr<ProcessStep>> ordered;
    for (const JournalQuestion& q : start.questions) {
        const auto it = byIds.constFind({q.question, q.section});
        // A question journaled twice fails on its second use, because the first move left its slot
        // null.
        if (it == byIds.cend() || !p->m_steps[*it])
            return fail(tr("в содержимом нет вопроса %1 этого теста").arg(q.question));
        std::unique_ptr<ProcessStep>& step = p->m_steps[*it];
        if (questionCheck(step->content, step->mask) != q.check)
            return fail(tr("вопрос %1 в содержимом изменился").arg(q.question));
        ordered.push_back(std::move(step));
    }
    if (ordered.empty())
        return fail(tr("в журнале нет вопросов"));
    // Steps the journal does not list are dropped here, so the attempt has exactly the journaled
    // questions.
    p->m_steps = std::move(ordered);
    for (auto& step : p->m_steps) {
        step->status = ssReady;
        step->result = 0;
        step->choice = 0;
    }
    int last = -1;
    for (const JournalAnswer& a : journal.answers) {
        ProcessStep* step = p->stepAt(a.step);
        if (step->status == ssCompleted)
            continue; // a step keeps its first answer
        p->answer(*step, a.choice);
        last = a.step;
    }
    p->started = fromMSecs(start.started);
    p->TTL = fromMSecs(start.deadline);
    p->attempts = start.attempts;
    p->m_status = psRunning;
    p->grade = gtNone;
    // On at the first unanswered question after the last answer, else the first unanswered.
    ProcessStep* current = nullptr;
    // The search runs forward from the last replayed answer, then wraps to the start; with no
    // answers, last is -1 and it starts at step 0.
    for (int i = last + 1; i < p->stepCount() && !current; ++i)
        if (p->stepAt(i)->status != ssCompleted)
            current = p->stepAt(i);
    for (int i = 0; i <= last && !current; ++i)
        if (p->stepAt(i)->status != ssCompleted)
            current = p->stepAt(i);
    // When every step is answered, the last step becomes current; the empty-journal check above
    // ensures that step exists.
    p->setCurrentStep(current ? current : p->stepAt(p->stepCount() - 1));
    return p;
}
} // namespace zarvic::core
