/*
 * Lists the courses in a catalogue and describes the chosen one: the exam conditions, the notes
 * and number of questions, the update date, the learner's earlier results and the course's topics.
 * beginProcess() runs the training for a course and then rebuilds the description, so a new
 * attempt shows up in the history.
 */
#include "gui/training/MainTrainingForm.h"

#include "core/base/Variants.h"
#include "core/learning/TestResults.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/training/TrainingForm.h"

namespace zarvic::gui {
using namespace zarvic::core;

MainTrainingForm::MainTrainingForm(QWidget* parent)
    : CatalogueForm(tr("Выберите курс"), tr("Сведения о курсе"), parent)
{
    setObjectName(QStringLiteral("MainTrainingForm"));
    setWindowTitle(tr("Обучение"));
    if (g_content)
        readScene(g_content->courses);
}

void MainTrainingForm::readDetails(int courseId)
{
    // The first node of the course tree is the course itself; without it no details are added.
    const std::unique_ptr<LiveTree> tree = g_content->getCourse(courseId);
    LiveTreeNode* course = tree->getFirst();
    if (!course)
        return;
    const ExamType method = g_content->examMethod;
    // Conditions appear only for an oral exam or a test on the course questions; the test also
    // shows the pass threshold, scale.poor, as a percentage.
    if (method == etVerbal || method == etCourse) {
        addDetailGroup(tr("Условия обучения"), dkConditions);
        if (method == etVerbal) {
            addDetailItem(tr("По итогам обучения") + QStringLiteral(": ") + tr("собеседование"));
        } else {
            addDetailItem(tr("По итогам обучения") + QStringLiteral(": ") +
                          tr("тестирование по вопросам курса"));
            addDetailItem(tr("Порог прохождения") + QStringLiteral(": ") +
                          QString::number(g_content->scale.poor) + QLatin1Char('%'));
        }
    }
    int questions = 0;
    // Counts question nodes anywhere in the course tree, not only among the course's direct
    // children.
    for (LiveTreeNode* node = tree->getFirst(); node; node = node->getNext())
        questions += node->tag() == tagQuestion ? 1 : 0;
    const QString notes = course->data().asString(QStringLiteral("NOTES"));
    if (questions > 0 || !notes.isEmpty())
        addDetailGroup(tr("Описание курса"), dkInfo);
    if (!notes.isEmpty())
        addDetailItem(notes);
    if (questions > 0)
        addDetailItem(tr("Количество вопросов обучения: %1").arg(questions));
    const int since = g_content->config.asInteger(QStringLiteral("SINCE"));
    // SINCE is a day count turned into a date; zero or a negative value hides the line.
    if (since > 0)
        addDetailItem(tr("Дата актуализации: %1").arg(shortDate(daysToDateTime(since).date())));
    const TestResult result = loadTestResult(0, courseId);
    // Shown only after at least one attempt. The best result is rounded half to even, so 72.5
    // shows as 72.
    if (result.count > 0)
        addDetailItem(tr("Результат обучения:") + QLatin1Char(' ') +
                      tr("Вы уже %1 раз(-а) проходили тестрование по этому курсу. Наилучший "
                         "результат %2% получен %3")
                          .arg(result.count)
                          .arg(Variants::roundHalfEven(double(result.best)))
                          .arg(result.date));
    addDetailGroup(tr("Темы обучения"), dkStructure);
    // Topics are the course's direct children, in tree order.
    for (int i = 0; i < course->childrenCount(); ++i)
        addDetailItem(course->children(i)->text());
}

void MainTrainingForm::beginProcess(int courseId)
{
    runTraining(courseId);
    refreshDetails(); // the history may have a new attempt
}

} // namespace zarvic::gui
