#include "core/learning/TestingProcess.h"

#include "core/base/Random.h"
#include "core/base/Variants.h"
#include "core/package/Content.h"
#include "core/text/AnswerOptions.h"
#include "core/text/TextUtils.h"

#include <algorithm>
#include <cmath>

namespace zarvic::core {

TestingProcess::TestingProcess(Content& global, int id) : TrainingProcess(global, id, true) {}

std::unique_ptr<TestingProcess> TestingProcess::create(Content& global, int courseId)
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
    p->selectQuestions();
    return p;
}

std::unique_ptr<TestingProcess> TestingProcess::createTest(Content& global, int testId)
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
    p->selectQuestions();
    return p;
}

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
    if (c.Random || c.questions > 0) {
        for (size_t i = m_steps.size(); i > 1; --i)
            std::swap(m_steps[i - 1], m_steps[Random::below(std::uint32_t(i))]);
    }
    if (c.questions > 0 && m_steps.size() > size_t(c.questions))
        m_steps.resize(size_t(c.questions));
}

void TestingProcess::start()
{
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
    step.choice = choice;
    step.result = getScore(choice, step);
    step.status = ssCompleted;
}

void TestingProcess::stop(ProcessStatus status)
{
    if (m_status == psCompleted || m_status == psTimedOut || m_status == psTerminated)
        return;
    m_status = status;
    const double now = nowDays();
    duration = int(std::floor(std::max(0.0, (now - started) * 86400.0) + 1e-6));
    ++attempts;
    finished = now;
    result = 0;
    for (const auto& step : m_steps)
        result += step->result;
    maximum = 100 * int(m_steps.size());
    rate = maximum == 0 ? 0.0f : float(double(result) * 100.0 / double(maximum));
    grade = gradeOf(int(Variants::roundHalfEven(double(rate))), m_global.scale);
}

bool TestingProcess::passed() const
{
    return grade == gtPassed || grade == gtWeak || grade == gtGood || grade == gtExcellent;
}

} // namespace zarvic::core
