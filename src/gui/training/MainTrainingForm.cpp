#include "gui/training/MainTrainingForm.h"

#include "core/base/Variants.h"
#include "core/learning/TestResults.h"
#include "core/package/Content.h"
#include "core/text/TextUtils.h"
#include "gui/training/TrainingForm.h"

MainTrainingForm::MainTrainingForm(QWidget* parent)
    : CatalogueForm(tr("Выберите курс"), tr("Сведения о курсе"), parent)
{
    setObjectName(QStringLiteral("MainTrainingForm"));
    setWindowTitle(tr("Обучение"));
    if (g_content)
        ReadScene(*g_content->GetTraining());
}

void MainTrainingForm::ReadDetails(int courseId)
{
    const std::unique_ptr<LiveTree> tree = g_content->GetCourse(courseId);
    LiveTreeNode* course = tree->GetFirst();
    if (!course)
        return;
    const ExamType method = g_content->ExamMethod;
    if (method == etVerbal || method == etCourse) {
        AddDetailGroup(tr("Условия обучения"), dkConditions);
        if (method == etVerbal) {
            AddDetailItem(tr("По итогам обучения") + QStringLiteral(": ") + tr("собеседование"));
        } else {
            AddDetailItem(tr("По итогам обучения") + QStringLiteral(": ") +
                          tr("тестирование по вопросам курса"));
            AddDetailItem(tr("Порог прохождения") + QStringLiteral(": ") +
                          QString::number(g_content->scale.Poor) + QLatin1Char('%'));
        }
    }
    int questions = 0;
    for (LiveTreeNode* node = tree->GetFirst(); node; node = node->GetNext())
        questions += node->Tag() == tagQuestion ? 1 : 0;
    const QString notes = course->Data().AsString(QStringLiteral("NOTES"));
    if (questions > 0 || !notes.isEmpty())
        AddDetailGroup(tr("Описание курса"), dkInfo);
    if (!notes.isEmpty())
        AddDetailItem(notes);
    if (questions > 0)
        AddDetailItem(tr("Количество вопросов обучения: %1").arg(questions));
    const int since = g_content->config.AsInteger(QStringLiteral("SINCE"));
    if (since > 0)
        AddDetailItem(tr("Дата актуализации: %1").arg(ShortDate(DaysToDateTime(since).date())));
    const TestResult result = LoadTestResult(0, courseId);
    if (result.count > 0)
        AddDetailItem(tr("Результат обучения:") + QLatin1Char(' ') +
                      tr("Вы уже %1 раз(-а) проходили тестрование по этому курсу. Наилучший "
                         "результат %2% получен %3")
                          .arg(result.count)
                          .arg(Variants::roundHalfEven(double(result.best)))
                          .arg(result.date));
    AddDetailGroup(tr("Темы обучения"), dkStructure);
    for (int i = 0; i < course->ChildrenCount(); ++i)
        AddDetailItem(course->Children(i)->Text());
}

void MainTrainingForm::BeginProcess(int courseId)
{
    RunTraining(courseId);
    refreshDetails(); // the history may have a new attempt
}
