/*
 * Fills the catalogue's details panel for a course from the global content and starts the modal
 * training of a course. ReadDetails walks the course's tree to count question nodes and list its
 * topics, and adds the exam conditions, notes, revision date and past test results. BeginProcess
 * runs the training and then refreshes the details.
 */
#include "gui/training/TMainTrainingForm.h"

#include "core/base/Variants.h"
#include "core/learning/TestResults.h"
#include "core/package/TGlobal.h"
#include "core/text/TextUtils.h"
#include "gui/training/TTrainingForm.h"

TMainTrainingForm::TMainTrainingForm(QWidget* parent)
    : TCatalogueForm(tr("Выберите курс"), tr("Сведения о курсе"), parent)
{
    setObjectName(QStringLiteral("MainTrainingForm"));
    setWindowTitle(tr("Обучение"));
    // Skipped when Global is null.
    if (Global)
        ReadScene(*Global->GetTraining());
}

void TMainTrainingForm::ReadDetails(int courseId)
{
    const std::unique_ptr<TLiveTree> tree = Global->GetCourse(courseId);
    TLiveTreeNode* course = tree->GetFirst();
    // A course with an empty tree gets no details at all.
    if (!course)
        return;
    // Expects Global to be set.
    const TExamType method = Global->ExamMethod;
    // The conditions group appears only for verbal and course exams; the pass threshold Scale.Poor
    // is shown only for course exams, as a percentage.
    if (method == etVerbal || method == etCourse) {
        AddDetailGroup(tr("Условия обучения"), dkConditions);
        if (method == etVerbal) {
            AddDetailItem(tr("По итогам обучения") + QStringLiteral(": ") + tr("собеседование"));
        } else {
            AddDetailItem(tr("По итогам обучения") + QStringLiteral(": ") +
                          tr("тестирование по вопросам курса"));
            AddDetailItem(tr("Порог прохождения") + QStringLiteral(": ") +
                          QString::number(Global->Scale.Poor) + QLatin1Char('%'));
        }
    }
    int questions = 0;
    // Counts question nodes among all nodes reached through GetNext from the first, not just the
    // course's direct children.
    for (TLiveTreeNode* node = tree->GetFirst(); node; node = node->GetNext())
        questions += node->Tag() == tagQuestion ? 1 : 0;
    const QString notes = course->Data().AsString(QStringLiteral("NOTES"));
    // The description group is added only when it will get at least one item; notes come before
    // the question count.
    if (questions > 0 || !notes.isEmpty())
        AddDetailGroup(tr("Описание курса"), dkInfo);
    if (!notes.isEmpty())
        AddDetailItem(notes);
    if (questions > 0)
        AddDetailItem(tr("Количество вопросов обучения: %1").arg(questions));
    const int since = Global->Config.AsInteger(QStringLiteral("SINCE"));
    // SINCE holds a day count that is turned into a date; zero or less hides the line.
    if (since > 0)
        AddDetailItem(tr("Дата актуализации: %1").arg(ShortDate(DaysToDateTime(since).date())));
    const TTestResult result = LoadTestResult(0, courseId);
    if (result.count > 0)
        AddDetailItem(tr("Результат обучения:") + QLatin1Char(' ') +
                      tr("Вы уже %1 раз(-а) проходили тестрование по этому курсу. Наилучший "
                         "результат %2% получен %3")
                          .arg(result.count)
                          .arg(Variants::roundHalfEven(double(result.best)))
                          .arg(result.date));
    // Always added; lists the text of each direct child of the course node.
    AddDetailGroup(tr("Темы обучения"), dkStructure);
    for (int i = 0; i < course->ChildrenCount(); ++i)
        AddDetailItem(course->Children(i)->Text());
}

void TMainTrainingForm::BeginProcess(int courseId)
{
    RunTraining(courseId);
    refreshDetails(); // the history may have a new attempt
}
